#pragma once
// Annotation tables: the CSV files every search result ends up in.
//
// A terminal-annotation table (TISR) holds one row per terminal instance, a
// predicate-annotation table (PISR) one row per predicate instance with its
// constituents packed into a last column. Files are 8-bit text, no byte-order
// mark, every line (the last one too) ending in CR LF; the first line is the
// header. Integers are plain decimal, reals are formatReal (shortest text of at
// most 15 significant digits that reads back to the same double).
//
// Table names passed to the writers and readers are relative to the project's
// terminal-annotation folder GPR.TISRDIR (or predicate-annotation folder
// GPR.PISRDIR) and may hold sub-folders, with either separator.
//
// Reading: a field that is not a number where one is expected stops the read;
// the caller gets nothing (an empty result) and the user a message naming the
// file and the line.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula {

class AppState;

// --- format -------------------------------------------------------------------

// "Soundfile","Channel","Classifier","Similarity","Left Smp","Width Smp","Top Hz","Height Hz"
std::string TISRROWHEADER();
// The terminal header, then `, "Constituents"` (one blank after the comma).
std::string PISRROWHEADER();

// One row: every field in double quotes except the similarity, which is bare.
std::string TISRROW(const TTINST& t);
// The eight fields of the predicate instance, then `,"<constituent text>"`.
std::string PISRROW(const TPINST& p);
// The four box fields T1, DT, FTOP, DF, each in double quotes, joined by commas.
std::string COO2STR(const TICOO& c);

// Constituent text: per instance the ten fields WAVE, CCH, TRMNAME, SIM,
// ICOO.T1, ICOO.DT, ICOO.FTOP, ICOO.DF, PCI.TRELATIVE, mode, each followed by
// "#". Empty for an empty sequence. Names are not escaped: a "#" in a name
// cannot be represented.
std::string ISQ2BLOBSTRING(const TISQ& isq);

// 0 -> "vm0", 1 -> "vm1", 2 -> "vm2", anything else -> "vm9".
std::string VMODE2STR(int mode);
// "vm0".."vm2" -> 0..2; "vm9" -> 3 (the only other mode written); any other text -> 0.
int STR2VMODE(const std::string& text);

// Next "#"-terminated field of a constituent text. pos is a 0-based index into
// text; it moves past the "#". When pos is at or after the last character the
// result is empty and pos stays.
std::string NEXTSUBSTRING(const std::string& text, std::size_t& pos);

// Decodes a constituent text. Decoded instances carry the ten fields; all
// other fields (the rest of PCI included) are zero. A text that is not a valid
// constituent text (a field that is not a number) gives an empty sequence.
void BLOBSTRING2ISQ(const std::string& text, TISQ& out);
// As BLOBSTRING2ISQ; false with a description in `error` when a field is not a
// number or a constituent is not usable (as for rows, below).
bool decodeConstituents(const std::string& text, TISQ& out, std::string& error);

// Splits one table line: comma delimiter, '"' quote character; blanks and
// control characters (code <= 32) between fields are skipped; a quoted field
// runs to the next quote that is not doubled ("" inside stands for one "); a
// bare field runs to the next comma or the next character of code <= 32; two
// adjacent commas give an empty field.
std::vector<std::string> splitTableLine(const std::string& line);

// Fields of one row (as split) to an instance, starting from `t` as given.
// Fields 0..7 are WAVE, CCH, TRMNAME/PRDNAME, SIM, ICOO.T1, ICOO.DT,
// ICOO.FTOP, ICOO.DF; a predicate row adds the constituent text as field 8.
// False with a description in `error` when a field is missing or not a number,
// or when the row is not usable: a name leaving its folder ("Name not valid:
// NAME"), a channel outside 0 .. kMaxChannels, a similarity that is not finite
// or a box outside the limits (boxProblem).
bool fieldsToTInst(const std::vector<std::string>& fields, TTINST& t, std::string& error);
bool fieldsToPInst(const std::vector<std::string>& fields, TPINST& p, std::string& error);

// An instance as decoded from a file: every field zero (PCI.VISIBLE false,
// PCI.OP 0 and PCI.NOM 0 included).
TTINST zeroTInst();

// --- writers ------------------------------------------------------------------

// Writes the header and one row per instance, in list order, to TISRDIR +
// name (folders created, an existing file replaced without a question), then
// calls hooks.refreshTree(3). An empty list writes nothing and returns true.
// Refused (false, message, nothing written): no project folder, a name that is
// empty, absolute or has a ".." segment, or a row whose WAVE or TRMNAME is
// absolute or has a ".." segment.
bool ADDTISR2DB(AppState& st, const std::string& name, const TISQ& tisr);
// The same for predicate instances under PISRDIR; WAVE, PRDNAME and the
// constituents' WAVE and TRMNAME are checked.
bool ADDPISR2DB(AppState& st, const std::string& name, const TPISET& pisr);

// Save dialog (SETSD "DB" with the proposed name, opening in the project's
// "Annotations/" folder); an existing chosen file is replaced only after the
// question "ovr". The chosen file must lie below "Annotations/" (a path
// elsewhere is refused with a message). False when cancelled or refused; an
// empty list writes nothing.
bool SAVETISRAS(AppState& st, const std::string& proposed, const TISQ& tisr);
// The save dialog of tables (it opens in the project's "Annotations/"
// folder, "ovr" before replacing a file): the chosen file's full path, or
// nothing when cancelled or when it lies outside that folder ("Name not
// valid: …").
std::optional<std::string> chooseTablePath(AppState& st, const std::string& proposed);
bool SAVEPISRAS(AppState& st, const std::string& proposed, const TPISET& pisr);

// --- readers ------------------------------------------------------------------

// All data rows of TISRDIR + name, in file order; out is emptied first. A
// header-only file gives no instances. Instances read from a file
// are zeroTInst() with the eight fields set. False when the file is missing,
// does not start with the table's header line ("Not a terminal-annotation
// table: NAME", likewise for predicate tables) or a row is not usable
// (reported with the file and line); nothing is kept then.
bool EXTRACTTISRBYNAME(AppState& st, const std::string& name, TISQ& out);
// The same from PISRDIR with the constituents decoded from field 8.
bool EXTRACTPISRBYNAME(AppState& st, const std::string& name, TPISET& out);

// Data rows over all listed tables: for each name the predicate table
// PISRDIR + name when it exists, else TISRDIR + name when it exists; a file
// adds its line count minus one.
std::int64_t DATASETSCOUNT(AppState& st, const std::vector<std::string>& names);

}  // namespace stridula
