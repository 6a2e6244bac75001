#pragma once
// The model behind the annotations window's list: one open table, its lines as
// read, its columns and its rows, and the operations the window performs on
// them (open, read rows back as instances, sort, filter, delete, save a copy).
// No widgets: a GUI adapter shows `columns` and `rows` and maps the user's
// selection onto AnnotationRow::selected. All of it runs on the thread that
// drives commands.
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula {

class AppState;
class UI;

struct AnnotationRow {
  std::string caption;              // 1-based line number of the row in the file ("Nr.")
  std::vector<std::string> fields;  // the line's fields in order (Soundfile first)
  bool selected = false;
};

struct AnnotationTable {
  std::string path;                  // SRLISTPATH: full path of the open table; empty when none
  std::vector<std::string> lines;    // SRLIST: the lines as read, header first
  std::vector<std::string> columns;  // "Nr." then the header fields
  std::vector<AnnotationRow> rows;   // in the list's current order
  // Rows the filters removed from the list, kept until the filter is reset
  // or another table is opened; neither shown, sorted, deleted nor saved.
  std::vector<AnnotationRow> filteredOut;
  int sortColumn = 0;           // RSORTCOLUMN
  bool sortDescending = false;  // RSORTDESCENDING
  // The rows stand in the order of the last header click (sortColumn,
  // sortDescending); false: in file order, as opened.
  bool sorted = false;
};

// Filter bar texts; the initial texts are the window's.
struct AnnotationFilter {
  std::string wavLike = "*";    // "Wavefile like:"
  std::string classLike = "*";  // "Classifier like:"
  std::string simAbove = "0";   // "Distance above:"
  std::string firstN = "*";     // "First n Items:"
};

// Empties the table: no path, lines, columns or rows (filtered out ones
// included), rows in file order; the sort column and direction are kept.
void INITDB(AnnotationTable& table);
// "Count = " + number of rows.
std::string countText(const AnnotationTable& table);

// Opens a table: only a path whose lower-cased extension is ".csv" and that
// exists (else false and the table unchanged). The table is reset, then path
// and lines are kept; with fewer than two lines "Empty Table!" is shown, the
// table reset again and the result is false. Otherwise the columns are "Nr."
// and the header fields, and every further line is a row captioned with its
// line number (1, 2, ...).
bool OPENSRLIST(UI& ui, const std::string& path, AnnotationTable& table);

// A row back into an instance: INITTINST, then the row's fields 0..7 (and the
// constituents from field 8 for a predicate row). nullopt for a row index out
// of range or a field that is not a number (described in *error when given).
std::optional<TTINST> GETCURRENTINSTANCE(const AnnotationTable& table, std::size_t row, std::string* error = nullptr);
std::optional<TPINST> GETCURRENTPINSTANCE(const AnnotationTable& table, std::size_t row, std::string* error = nullptr);

// All rows whose Classifier ends in ".trm" (any letter case) as instances,
// keeping row indices: out has as many entries as rows up to the last such row,
// and every other row leaves an all-zero instance (zeroTInst) at its index.
// A field that is not a number: message naming the table and row, out emptied,
// false.
bool EXTRACTTISR(UI& ui, const AnnotationTable& table, TISQ& out);
// The same for ".prd" rows; other rows leave a default TPINST.
bool EXTRACTPISR(UI& ui, const AnnotationTable& table, TPISET& out);

// Header of a copy: every caption but "Nr." in double quotes, joined by commas
// without blanks.
std::string MYCSVHEADER(const AnnotationTable& table);
// One row of a copy: every field in double quotes, the similarity too.
std::string MYCSV(const AnnotationRow& row);
// Writes header and all rows, in list order, to an absolute path (folders
// created, the file replaced), then hooks.refreshTree(3). False with a message
// when it cannot be written.
bool SAVEDBTCOPY(AppState& st, const std::string& fullPath, const AnnotationTable& table);

// Three-way comparison of two rows by a column (<0, 0, >0): column 0 the
// captions as integers; columns 1..3 (Soundfile, Channel, Classifier) the texts
// byte by byte; columns 4..8 the fields as reals; further columns (the
// constituent text) byte by byte. Negated when descending. A number that does
// not read compares as equal to anything; SORTSRLV checks numbers first.
int SRLVCOMPARE(const AnnotationRow& a, const AnnotationRow& b, int column, bool descending);
// Sorts the rows by a column (stable: equal rows keep their order). When a
// numeric column holds a field that is not a number: message, rows unchanged,
// false.
bool SORTSRLV(UI& ui, AnnotationTable& table, int column, bool descending);
// A click on a column header: the current sort column flips the direction,
// another column becomes the sort column ascending; then SORTSRLV. When the
// sort cannot be made, the sort column and direction stay as they were.
bool SRLVCOLUMNCLICK(UI& ui, AnnotationTable& table, int column);

// Removes the selected rows.
void DELSELECTEDRECS(AnnotationTable& table);

// Keeps the rows that pass the filter and removes the others (from the list,
// not from the file). Row i (0-based, current order) passes when: its
// Soundfile matches "*" + wavLike + "*" (an empty text passes); then its
// Classifier matches "*" + classLike + "*"; then its Similarity is greater
// than simAbove (an empty text passes); and, when firstN is not "*", i is below
// firstN. The selection ends empty. A Similarity, simAbove or firstN that is
// not a number, or a pattern with too many '*': message, rows unchanged, false.
// The removed rows are kept in filteredOut.
bool APPLYFILTER(UI& ui, AnnotationTable& table, const AnnotationFilter& filter);

// "Reset Filter": the rows the filters removed return to the list (rows
// deleted by hand stay deleted). The list is then in file order, sorted
// again (stable) by the last header click when the list was sorted by one
// (in file order when a returning row's field is not a number for that
// sort). The selection ends empty.
void RESETFILTER(AnnotationTable& table);

}  // namespace stridula
