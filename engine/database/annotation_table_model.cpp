/*
 * Holds one CSV annotation table in memory and performs the list window's operations on it.
 * OPENSRLIST fills columns and rows, captioning each row with its line index so that file order
 * can be rebuilt by sorting column 0 numerically. Sorting, filtering and deleting only reorder or
 * move AnnotationRow values; APPLYFILTER parks rejected rows in filteredOut, and RESETFILTER
 * brings them back and re-sorts using sortColumn and sorted.
 */
#include "database/annotation_table_model.h"

#include <algorithm>

#include "core/instances.h"
#include "database/annotation_tables.h"
#include "state/app_state.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "util/text_file.h"
#include "util/wildcard.h"

namespace stridula {
namespace {

// These are indices into AnnotationRow::fields; list columns are one higher because column 0 shows
// the caption, so numeric list columns 4..8 are fields 3..7.
constexpr std::size_t kClassifierField = 2;
constexpr std::size_t kSoundfileField = 0;
constexpr std::size_t kSimilarityField = 3;
constexpr int kFirstNumericColumn = 4;
constexpr int kLastNumericColumn = 8;

// A line with fewer fields reads as empty text at the missing positions instead of indexing past
// the end.
std::string fieldOf(const AnnotationRow& row, std::size_t i) { return i < row.fields.size() ? row.fields[i] : ""; }

// Text of the sort key of a row: the caption for column 0, else a field.
std::string sortText(const AnnotationRow& row, int column) {
  return column == 0 ? row.caption : fieldOf(row, static_cast<std::size_t>(column - 1));
}

bool numericColumn(int column) {
  return column == 0 || (column >= kFirstNumericColumn && column <= kLastNumericColumn);
}

// Captions are read as integers (caption "12" gives 12.0) and other columns as reals; nullopt when
// the text does not parse.
std::optional<double> sortNumber(const AnnotationRow& row, int column) {
  const std::string text = sortText(row, column);
  if (column == 0) {
    const auto v = parseInteger(text);
    return v ? std::optional<double>(static_cast<double>(*v)) : std::nullopt;
  }
  return parseReal(text);
}

bool endsWithExtension(const std::string& name, const char* ext) { return lowerExtension(name) == ext; }

std::string rowWhere(const AnnotationTable& table, std::size_t row) {
  return table.path + ", row " + table.rows[row].caption;
}

}  // namespace

void INITDB(AnnotationTable& table) {
  table.path.clear();
  table.lines.clear();
  table.columns.clear();
  table.rows.clear();
  table.filteredOut.clear();
  table.sorted = false;
}

std::string countText(const AnnotationTable& table) { return "Count = " + std::to_string(table.rows.size()); }

bool OPENSRLIST(UI& ui, const std::string& path, AnnotationTable& table) {
  // This is checked before INITDB, so a wrong extension or a missing file leaves the current table
  // as it was.
  if (lowerExtension(path) != ".csv" || !FILEEXISTS(path)) return false;
  INITDB(table);
  auto lines = readTextLines(path);
  if (!lines || lines->size() < 2) {
    EEE(ui, "Empty Table!");
    INITDB(table);
    return false;
  }
  table.path = path;
  table.lines = std::move(*lines);
  table.columns.push_back("Nr.");
  for (std::string& caption : splitTableLine(table.lines.front())) table.columns.push_back(std::move(caption));
  table.rows.reserve(table.lines.size() - 1);
  // The caption is the index of the line in lines, with the header at 0, so the first data line
  // gets "1".
  for (std::size_t i = 1; i < table.lines.size(); ++i)
    table.rows.push_back(AnnotationRow{std::to_string(i), splitTableLine(table.lines[i]), false});
  return true;
}

std::optional<TTINST> GETCURRENTINSTANCE(const AnnotationTable& table, std::size_t row, std::string* error) {
  if (row >= table.rows.size()) return std::nullopt;
  TTINST t;
  INITTINST(t);
  std::string e;
  if (!fieldsToTInst(table.rows[row].fields, t, e)) {
    if (error) *error = e;
    return std::nullopt;
  }
  return t;
}

std::optional<TPINST> GETCURRENTPINSTANCE(const AnnotationTable& table, std::size_t row, std::string* error) {
  if (row >= table.rows.size()) return std::nullopt;
  TPINST p;
  std::string e;
  if (!fieldsToPInst(table.rows[row].fields, p, e)) {
    if (error) *error = e;
    return std::nullopt;
  }
  return p;
}

bool EXTRACTTISR(UI& ui, const AnnotationTable& table, TISQ& out) {
  out.clear();
  TISQ read;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    if (!endsWithExtension(fieldOf(table.rows[i], kClassifierField), ".trm")) continue;
    std::string error;
    auto t = GETCURRENTINSTANCE(table, i, &error);
    if (!t) {
      ui.message(K2S("wf") + " " + rowWhere(table, i) + ": " + error);
      return false;
    }
    // Pads so this row's instance lands at index i: with .trm rows 0 and 3, two zero entries fill
    // indices 1 and 2 before the push at 3. Rows after the last match add nothing.
    read.resize(i, zeroTInst());
    read.push_back(std::move(*t));
  }
  // out is assigned only after every row has been read, so a failure returns with out left empty.
  out = std::move(read);
  return true;
}

bool EXTRACTPISR(UI& ui, const AnnotationTable& table, TPISET& out) {
  out.clear();
  TPISET read;
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    if (!endsWithExtension(fieldOf(table.rows[i], kClassifierField), ".prd")) continue;
    std::string error;
    auto p = GETCURRENTPINSTANCE(table, i, &error);
    if (!p) {
      ui.message(K2S("wf") + " " + rowWhere(table, i) + ": " + error);
      return false;
    }
    read.resize(i);
    read.push_back(std::move(*p));
  }
  out = std::move(read);
  return true;
}

std::string MYCSVHEADER(const AnnotationTable& table) {
  std::string s;
  // Starts at 1 to leave out the "Nr." caption column, which has no field in the rows.
  for (std::size_t i = 1; i < table.columns.size(); ++i) {
    if (i > 1) s += ',';
    s += '"' + table.columns[i] + '"';
  }
  return s;
}

std::string MYCSV(const AnnotationRow& row) {
  std::string s;
  for (std::size_t i = 0; i < row.fields.size(); ++i) {
    if (i > 0) s += ',';
    s += '"' + row.fields[i] + '"';
  }
  return s;
}

bool SAVEDBTCOPY(AppState& st, const std::string& fullPath, const AnnotationTable& table) {
  std::vector<std::string> lines{MYCSVHEADER(table)};
  lines.reserve(table.rows.size() + 1);
  // Only rows in the list are written; filteredOut rows are not.
  for (const AnnotationRow& row : table.rows) lines.push_back(MYCSV(row));
  if (!writeTextLines(fullPath, lines)) {
    st.ui().message("Cannot write " + fullPath);
    return false;
  }
  if (st.hooks.refreshTree) st.hooks.refreshTree(3);
  return true;
}

int SRLVCOMPARE(const AnnotationRow& a, const AnnotationRow& b, int column, bool descending) {
  int r = 0;
  if (numericColumn(column)) {
    const auto x = sortNumber(a, column);
    const auto y = sortNumber(b, column);
    // When either side fails to parse, r stays 0 and the rows compare as equal.
    if (x && y) r = *x < *y ? -1 : (*y < *x ? 1 : 0);
  } else {
    const int c = sortText(a, column).compare(sortText(b, column));
    r = c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  return descending ? -r : r;
}

bool SORTSRLV(UI& ui, AnnotationTable& table, int column, bool descending) {
  // Each row's key is read once, then the rows are ordered by their keys as
  // SRLVCOMPARE orders them (stable: equal keys keep their order).
  const std::size_t n = table.rows.size();
  // A permutation of indices is sorted against precomputed keys, so each key is parsed once and
  // rows move only after every key has been read.
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  if (numericColumn(column)) {
    std::vector<double> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
      const auto v = sortNumber(table.rows[i], column);
      // Returns before any row has moved, leaving the list in its previous order.
      if (!v) {
        ui.message(K2S("wf") + " " + rowWhere(table, i) + ": not a number: \"" + sortText(table.rows[i], column) +
                   "\"");
        return false;
      }
      keys[i] = *v;
    }
    // Descending swaps the comparison operands instead of reversing the result, so rows with equal
    // keys keep their relative order in both directions.
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return descending ? keys[b] < keys[a] : keys[a] < keys[b]; });
  } else {
    std::vector<std::string> keys(n);
    for (std::size_t i = 0; i < n; ++i) keys[i] = sortText(table.rows[i], column);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return descending ? keys[b] < keys[a] : keys[a] < keys[b]; });
  }
  std::vector<AnnotationRow> sorted;
  sorted.reserve(n);
  for (std::size_t i : order) sorted.push_back(std::move(table.rows[i]));
  table.rows = std::move(sorted);
  return true;
}

bool SRLVCOLUMNCLICK(UI& ui, AnnotationTable& table, int column) {
  // Sorted ascending by column 4, a click on 4 gives descending, while a click on 2 gives
  // ascending by 2.
  const bool descending = column == table.sortColumn ? !table.sortDescending : false;
  if (!SORTSRLV(ui, table, column, descending)) return false;
  table.sortColumn = column;
  table.sortDescending = descending;
  table.sorted = true;
  return true;
}

void DELSELECTEDRECS(AnnotationTable& table) {
  std::erase_if(table.rows, [](const AnnotationRow& r) { return r.selected; });
}

bool APPLYFILTER(UI& ui, AnnotationTable& table, const AnnotationFilter& filter) {
  // Both filter texts are parsed before any row is examined, so a bad filter text returns with
  // rows unchanged.
  std::optional<double> simAbove;
  if (!filter.simAbove.empty()) {
    simAbove = parseReal(filter.simAbove);
    if (!simAbove) {
      ui.message("Not a number: " + filter.simAbove);
      return false;
    }
  }
  std::optional<std::int64_t> firstN;
  if (filter.firstN != "*") {
    firstN = parseInteger(filter.firstN);
    if (!firstN) {
      ui.message("Not a number: " + filter.firstN);
      return false;
    }
  }

  // Results go to a separate keep vector and rows move only after every test, so an error midway,
  // including a StridulaError from COMPAREWILDSTRING, leaves the list intact.
  std::vector<bool> keep(table.rows.size(), false);
  try {
    for (std::size_t i = 0; i < table.rows.size(); ++i) {
      const AnnotationRow& row = table.rows[i];
      bool pass =
          filter.wavLike.empty() || COMPAREWILDSTRING("*" + filter.wavLike + "*", fieldOf(row, kSoundfileField));
      pass = pass && (filter.classLike.empty() ||
                      COMPAREWILDSTRING("*" + filter.classLike + "*", fieldOf(row, kClassifierField)));
      if (pass && simAbove) {
        const auto sim = parseReal(fieldOf(row, kSimilarityField));
        if (!sim) {
          ui.message(K2S("wf") + " " + rowWhere(table, i) + ": not a number: \"" + fieldOf(row, kSimilarityField) +
                     "\"");
          return false;
        }
        // With the default simAbove "0", a row whose Similarity is 0 or negative is dropped.
        pass = *sim > *simAbove;
      }
      // firstN counts positions in the current list, not passing rows: with "5" only rows 0..4 can
      // pass.
      if (firstN && static_cast<std::int64_t>(i) >= *firstN) pass = false;
      keep[i] = pass;
    }
  } catch (const StridulaError& e) {
    ui.error(e.what());
    return false;
  }
  std::vector<AnnotationRow> kept;
  kept.reserve(table.rows.size());
  for (std::size_t i = 0; i < table.rows.size(); ++i) {
    // filteredOut is appended to, so rows removed by successive filters accumulate until
    // RESETFILTER.
    table.rows[i].selected = false;
    (keep[i] ? kept : table.filteredOut).push_back(std::move(table.rows[i]));
  }
  table.rows = std::move(kept);
  return true;
}

void RESETFILTER(AnnotationTable& table) {
  // With nothing filtered out, the list, its order and its selection stay as they are.
  if (table.filteredOut.empty()) return;
  for (AnnotationRow& r : table.filteredOut) table.rows.push_back(std::move(r));
  table.filteredOut.clear();
  for (AnnotationRow& r : table.rows) r.selected = false;
  // The captions are line numbers: file order first, then the header
  // click's sort over it; when a returning row's field cannot be read as a
  // number for it, file order.
  NullUI quiet;
  // NullUI keeps sort failures silent; a failed SORTSRLV leaves the order from the step before.
  SORTSRLV(quiet, table, 0, false);
  if (table.sorted) SORTSRLV(quiet, table, table.sortColumn, table.sortDescending);
}

}  // namespace stridula
