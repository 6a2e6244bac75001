/*
 * Reads and writes the CSV annotation tables: rows of terminal instances, and rows of predicate
 * instances that carry their constituents packed into one '#'-terminated text field. Writers check
 * every name in the rows before building any line, then pass the header and rows to writeTextLines
 * and call the refresh hook if one is set. Readers split each line with splitTableLine and compare
 * the split first line with the split header. Each row then goes through readCommonFields, which
 * parses the numbers and validates the names, channel, similarity and box; the first failing row
 * ends the read and leaves the output empty.
 */
#include "database/annotation_tables.h"

#include <cmath>
#include <limits>
#include <optional>

#include "core/record_checks.h"
#include "core/record_layout.h"
#include "state/app_state.h"
#include "state/dialog_presets.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "util/text_file.h"

namespace stridula {
namespace {

constexpr char Q = '"';

std::string quoted(const std::string& s) { return Q + s + Q; }

// Accepts only text that parseInteger reads and whose value fits in 32 bits; "3000000000" parses
// but is above the int32 maximum, so it fails. out is written only on success.
bool readInt(const std::string& text, std::int32_t& out, std::string& error) {
  const auto v = parseInteger(text);
  if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max()) {
    error = "not an integer: \"" + text + "\"";
    return false;
  }
  out = static_cast<std::int32_t>(*v);
  return true;
}

bool readReal(const std::string& text, double& out, std::string& error) {
  const auto v = parseReal(text);
  if (!v) {
    error = "not a number: \"" + text + "\"";
    return false;
  }
  out = *v;
  return true;
}

// What the fields of a row give must be usable: names inside their folders, a
// channel number, a finite similarity and a box within the limits.
bool instanceFieldsUsable(const std::string& wave, std::int32_t cch, const std::string& classifier, double sim,
                          const TICOO& coo, std::string& error) {
  // The names are checked before the numbers, so a row with both a bad name and a bad channel
  // reports the name.
  for (const std::string* n : {&wave, &classifier}) {
    if (leavesFolder(*n)) {
      error = "Name not valid: " + *n;
      return false;
    }
  }
  // Only one problem is stored. boxProblem is asked only when the channel and similarity pass, and
  // its empty result for a good box is what makes the return true.
  if (cch < 0 || cch > layout::kMaxChannels)
    error = "channel " + std::to_string(cch) + " out of range";
  else if (!std::isfinite(sim))
    error = "similarity not a finite number";
  else
    error = boxProblem(coo);
  return error.empty();
}

// Reads the eight common fields into the members of either instance kind.
bool readCommonFields(const std::vector<std::string>& f, std::string& wave, std::int32_t& cch, std::string& classifier,
                      double& sim, TICOO& coo, std::string& error) {
  if (f.size() < 8) {
    error = "eight fields expected, " + std::to_string(f.size()) + " found";
    return false;
  }
  wave = f[0];
  classifier = f[2];
  // The && chain stops at the first bad field, so error describes only that field; members
  // assigned before it keep their new values.
  return readInt(f[1], cch, error) && readReal(f[3], sim, error) && readInt(f[4], coo.T1, error) &&
         readInt(f[5], coo.DT, error) && readReal(f[6], coo.FTOP, error) && readReal(f[7], coo.DF, error) &&
         instanceFieldsUsable(wave, cch, classifier, sim, coo, error);
}

void reportEscape(UI& ui, std::size_t row, const std::string& name) {
  // row is a 0-based list index, shown to the user counted from 1.
  ui.message("Name not valid: " + name + " (row " + std::to_string(row + 1) + ")");
}

// Checks the folder and the table name; the absolute path on success.
std::optional<std::string> tablePath(AppState& st, const std::string& folder, const std::string& name) {
  if (folder.empty()) {
    st.ui().message("No project open.");
    return std::nullopt;
  }
  if (!isContainedName(name)) {
    st.ui().message("Name not valid: " + name);
    return std::nullopt;
  }
  return joinPath(folder, name);
}

bool writeTable(AppState& st, const std::string& path, const std::vector<std::string>& lines) {
  if (!writeTextLines(path, lines)) {
    st.ui().message("Cannot write " + path);
    return false;
  }
  // The hook runs only after a successful write and only if it is set.
  if (st.hooks.refreshTree) st.hooks.refreshTree(3);
  return true;
}

void reportBadLine(UI& ui, const std::string& path, std::size_t lineIndex, const std::string& error) {
  ui.message(K2S("wf") + " " + path + ", line " + std::to_string(lineIndex + 1) + ": " + error);
}

}  // namespace

// With no project open the annotations folder is empty and every choice is refused. relativeName
// gives an empty name for a file outside that folder; otherwise it is joined back onto the folder
// to form the returned path. The overwrite question is asked before the folder check.
std::optional<std::string> chooseTablePath(AppState& st, const std::string& proposed) {
  UI& ui = st.ui();
  const auto chosen = ui.chooseFile(SETSD(st, "DB", proposed));
  if (!chosen) return std::nullopt;
  if (FILEEXISTS(*chosen) && !QQQ(ui, "ovr")) return std::nullopt;
  const std::string annotations =
      st.GPR.PRJDIR.empty() ? std::string() : withTrailingSeparator(st.GPR.PRJDIR.str()) + "Annotations/";
  const std::string rel = annotations.empty() ? std::string() : relativeName(annotations, *chosen);
  if (rel.empty()) {
    ui.message("Name not valid: " + *chosen);
    return std::nullopt;
  }
  return joinPath(annotations, rel);
}

// The readers compare split fields against this line, so changing any name here makes existing
// tables fail the header check.
std::string TISRROWHEADER() {
  return "\"Soundfile\",\"Channel\",\"Classifier\",\"Similarity\",\"Left Smp\",\"Width Smp\",\"Top Hz\",\"Height Hz\"";
}

// splitTableLine skips the blank after the comma, so the split header has nine fields.
std::string PISRROWHEADER() { return TISRROWHEADER() + ", \"Constituents\""; }

std::string COO2STR(const TICOO& c) {
  return quoted(std::to_string(c.T1)) + ',' + quoted(std::to_string(c.DT)) + ',' + quoted(formatReal(c.FTOP)) + ',' +
         quoted(formatReal(c.DF));
}

std::string TISRROW(const TTINST& t) {
  return quoted(t.WAVE) + ',' + quoted(std::to_string(t.CCH)) + ',' + quoted(t.TRMNAME) + ',' + formatReal(t.SIM) +
         ',' + COO2STR(t.ICOO);
}

std::string PISRROW(const TPINST& p) {
  return quoted(p.WAVE) + ',' + quoted(std::to_string(p.CCH)) + ',' + quoted(p.PRDNAME) + ',' + formatReal(p.SIM) +
         ',' + COO2STR(p.ICOO) + ',' + quoted(ISQ2BLOBSTRING(p.PISQ));
}

// Every code other than 0, 1 and 2 becomes "vm9", which STR2VMODE reads back as 3, so a mode of 7
// returns as 3.
std::string VMODE2STR(int mode) {
  switch (mode) {
    case 0:
      return "vm0";
    case 1:
      return "vm1";
    case 2:
      return "vm2";
    default:
      return "vm9";
  }
}

int STR2VMODE(const std::string& text) {
  if (text == "vm1") return 1;
  if (text == "vm2") return 2;
  if (text == "vm9") return 3;
  return 0;
}

// Each instance adds ten '#'-terminated fields, with no other separator between instances, so two
// instances give twenty fields. PCI members other than TRELATIVE and VMODE are not written.
std::string ISQ2BLOBSTRING(const TISQ& isq) {
  std::string s;
  for (const TTINST& t : isq) {
    for (const std::string& field : {t.WAVE, std::to_string(t.CCH), t.TRMNAME, formatReal(t.SIM),
                                     std::to_string(t.ICOO.T1), std::to_string(t.ICOO.DT), formatReal(t.ICOO.FTOP),
                                     formatReal(t.ICOO.DF), std::to_string(t.PCI.TRELATIVE), VMODE2STR(t.PCI.VMODE)}) {
      s += field;
      s += '#';
    }
  }
  return s;
}

// Collects characters up to the next '#' or the end, then steps pos past the terminator. When pos
// + 1 reaches the size, nothing is read and pos stays, which ends the loop in decodeConstituents.
std::string NEXTSUBSTRING(const std::string& text, std::size_t& pos) {
  std::string field;
  if (pos + 1 >= text.size()) return field;
  while (pos < text.size() && text[pos] != '#') field += text[pos++];
  ++pos;
  return field;
}

// Starts from TTINST's default and sets PCI.VISIBLE, OP and NOM explicitly to false and zero.
TTINST zeroTInst() {
  TTINST t;
  t.PCI.VISIBLE = false;
  t.PCI.OP = 0;
  t.PCI.NOM = 0;
  return t;
}

bool decodeConstituents(const std::string& text, TISQ& out, std::string& error) {
  // out is cleared at the start and again on failure, so the caller never keeps part of a
  // sequence.
  out.clear();
  std::size_t pos = 0;
  while (pos + 1 < text.size()) {
    TTINST t = zeroTInst();
    t.WAVE = NEXTSUBSTRING(text, pos);
    // Once ok is false, && skips the remaining reads and the check below returns, so error holds
    // the first failing field.
    bool ok = readInt(NEXTSUBSTRING(text, pos), t.CCH, error);
    t.TRMNAME = NEXTSUBSTRING(text, pos);
    ok = ok && readReal(NEXTSUBSTRING(text, pos), t.SIM, error);
    ok = ok && readInt(NEXTSUBSTRING(text, pos), t.ICOO.T1, error);
    ok = ok && readInt(NEXTSUBSTRING(text, pos), t.ICOO.DT, error);
    ok = ok && readReal(NEXTSUBSTRING(text, pos), t.ICOO.FTOP, error);
    ok = ok && readReal(NEXTSUBSTRING(text, pos), t.ICOO.DF, error);
    ok = ok && readInt(NEXTSUBSTRING(text, pos), t.PCI.TRELATIVE, error);
    ok = ok && instanceFieldsUsable(t.WAVE, t.CCH, t.TRMNAME, t.SIM, t.ICOO, error);
    if (!ok) {
      // Constituents are numbered from 1: a failure in the second gives "constituent 2: ...".
      error = "constituent " + std::to_string(out.size() + 1) + ": " + error;
      out.clear();
      return false;
    }
    // The mode is read only after validation and cannot fail; unknown text becomes 0.
    t.PCI.VMODE = STR2VMODE(NEXTSUBSTRING(text, pos));
    out.push_back(std::move(t));
  }
  return true;
}

void BLOBSTRING2ISQ(const std::string& text, TISQ& out) {
  // The error text is dropped; a failure shows only as the empty sequence decodeConstituents
  // leaves.
  std::string error;
  decodeConstituents(text, out, error);
}

std::vector<std::string> splitTableLine(const std::string& line) {
  std::vector<std::string> fields;
  const std::size_t n = line.size();
  // Any byte of code 32 or below (blank, tab, CR included) counts as a blank; the unsigned cast
  // keeps bytes above 127 from comparing as negative.
  auto low = [&](std::size_t i) { return static_cast<unsigned char>(line[i]) <= 32; };
  std::size_t i = 0;
  while (i < n && low(i)) ++i;
  // A line of blanks only yields no fields, so such a data row fails the eight-field check.
  if (i == n) return fields;
  for (;;) {
    std::string field;
    if (i < n && line[i] == Q) {
      ++i;
      while (i < n) {
        if (line[i] == Q) {
          // A doubled quote inside a quoted field stands for one quote: "a""b" yields a"b.
          if (i + 1 < n && line[i + 1] == Q) {
            field += Q;
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        field += line[i++];
      }
    } else {
      while (i < n && line[i] != ',' && !low(i)) field += line[i++];
    }
    fields.push_back(std::move(field));
    while (i < n && low(i)) ++i;
    // A comma always opens one more field (empty at the end of the line);
    // text after a closing quote without a comma starts the next field too.
    if (i < n && line[i] == ',') {
      ++i;
      while (i < n && low(i)) ++i;
    } else if (i >= n) {
      break;
    }
  }
  return fields;
}

bool fieldsToTInst(const std::vector<std::string>& fields, TTINST& t, std::string& error) {
  return readCommonFields(fields, t.WAVE, t.CCH, t.TRMNAME, t.SIM, t.ICOO, error);
}

bool fieldsToPInst(const std::vector<std::string>& fields, TPINST& p, std::string& error) {
  // The ninth field is checked only after the eight common ones pass, so a row with too few fields
  // reports the eight-field error.
  if (!readCommonFields(fields, p.WAVE, p.CCH, p.PRDNAME, p.SIM, p.ICOO, error)) return false;
  if (fields.size() < 9) {
    error = "constituent field missing";
    return false;
  }
  // An empty ninth field decodes to an empty constituent list and succeeds.
  return decodeConstituents(fields[8], p.PISQ, error);
}

namespace {

// Writes a terminal-annotation table at a full path; refuses rows whose names
// would leave their folders.
bool writeTisrAt(AppState& st, const std::string& path, const TISQ& tisr) {
  // All names are checked before any line is built, so a refused list writes nothing; the message
  // names only the first offending row.
  for (std::size_t i = 0; i < tisr.size(); ++i) {
    for (const std::string* n : {&tisr[i].WAVE, &tisr[i].TRMNAME}) {
      if (leavesFolder(*n)) {
        reportEscape(st.ui(), i, *n);
        return false;
      }
    }
  }
  std::vector<std::string> lines{TISRROWHEADER()};
  lines.reserve(tisr.size() + 1);
  for (const TTINST& t : tisr) lines.push_back(TISRROW(t));
  return writeTable(st, path, lines);
}

}  // namespace

bool ADDTISR2DB(AppState& st, const std::string& name, const TISQ& tisr) {
  // An empty list returns true before the path is checked, so no message appears even with no
  // project open.
  if (tisr.empty()) return true;
  const auto path = tablePath(st, st.GPR.TISRDIR.str(), name);
  return path && writeTisrAt(st, *path, tisr);
}

namespace {

// As writeTisrAt, but each row's list of names also holds the WAVE and TRMNAME of every
// constituent.
bool writePisrAt(AppState& st, const std::string& path, const TPISET& pisr) {
  for (std::size_t i = 0; i < pisr.size(); ++i) {
    std::vector<const std::string*> names{&pisr[i].WAVE, &pisr[i].PRDNAME};
    for (const TTINST& c : pisr[i].PISQ) {
      names.push_back(&c.WAVE);
      names.push_back(&c.TRMNAME);
    }
    for (const std::string* n : names) {
      if (leavesFolder(*n)) {
        reportEscape(st.ui(), i, *n);
        return false;
      }
    }
  }
  std::vector<std::string> lines{PISRROWHEADER()};
  lines.reserve(pisr.size() + 1);
  for (const TPINST& p : pisr) lines.push_back(PISRROW(p));
  return writeTable(st, path, lines);
}

}  // namespace

bool ADDPISR2DB(AppState& st, const std::string& name, const TPISET& pisr) {
  if (pisr.empty()) return true;
  const auto path = tablePath(st, st.GPR.PISRDIR.str(), name);
  return path && writePisrAt(st, *path, pisr);
}

bool SAVETISRAS(AppState& st, const std::string& proposed, const TISQ& tisr) {
  if (tisr.empty()) return true;
  const auto path = chooseTablePath(st, proposed);
  return path && writeTisrAt(st, *path, tisr);
}

bool SAVEPISRAS(AppState& st, const std::string& proposed, const TPISET& pisr) {
  if (pisr.empty()) return true;
  const auto path = chooseTablePath(st, proposed);
  return path && writePisrAt(st, *path, pisr);
}

bool EXTRACTTISRBYNAME(AppState& st, const std::string& name, TISQ& out) {
  // out is cleared first and assigned only after every row has converted, so any failure leaves it
  // empty.
  out.clear();
  const std::string path = joinPath(st.GPR.TISRDIR.str(), name);
  const auto lines = readTextLines(path);
  if (!lines) return false;
  // Both header lines are compared after splitting, so quoting and blanks between fields do not
  // matter, only the field texts.
  if (lines->empty() || splitTableLine(lines->front()) != splitTableLine(TISRROWHEADER())) {
    st.ui().message("Not a terminal-annotation table: " + name);
    return false;
  }
  TISQ read;
  // Data rows start at index 1; a blank line among them splits into no fields and stops the read.
  for (std::size_t i = 1; i < lines->size(); ++i) {
    TTINST t = zeroTInst();
    std::string error;
    if (!fieldsToTInst(splitTableLine((*lines)[i]), t, error)) {
      reportBadLine(st.ui(), path, i, error);
      return false;
    }
    read.push_back(std::move(t));
  }
  out = std::move(read);
  return true;
}

bool EXTRACTPISRBYNAME(AppState& st, const std::string& name, TPISET& out) {
  out.clear();
  const std::string path = joinPath(st.GPR.PISRDIR.str(), name);
  const auto lines = readTextLines(path);
  if (!lines) return false;
  if (lines->empty() || splitTableLine(lines->front()) != splitTableLine(PISRROWHEADER())) {
    st.ui().message("Not a predicate-annotation table: " + name);
    return false;
  }
  TPISET read;
  for (std::size_t i = 1; i < lines->size(); ++i) {
    TPINST p;
    std::string error;
    if (!fieldsToPInst(splitTableLine((*lines)[i]), p, error)) {
      reportBadLine(st.ui(), path, i, error);
      return false;
    }
    read.push_back(std::move(p));
  }
  out = std::move(read);
  return true;
}

// Counts lines, not parsed rows: each file found adds its line count minus the header line, and a
// count below 1 adds nothing. A name present in both folders is counted from PISRDIR only; a name
// in neither is skipped without a message.
std::int64_t DATASETSCOUNT(AppState& st, const std::vector<std::string>& names) {
  std::int64_t count = 0;
  for (const std::string& name : names) {
    std::string path = joinPath(st.GPR.PISRDIR.str(), name);
    if (!FILEEXISTS(path)) {
      path = joinPath(st.GPR.TISRDIR.str(), name);
      if (!FILEEXISTS(path)) continue;
    }
    const std::int64_t lines = countTextLines(path);
    if (lines >= 1) count += lines - 1;
  }
  return count;
}

}  // namespace stridula
