/*
 * Stores profiles in the project's settings folder: visualization, terminal and predicate profiles
 * as fixed-size binary records, and palettes as seven CRLF text lines. It also lists profiles by
 * extension and saves and loads the project record. Binary writers go through writeSetting, which
 * refuses names leaving the folder and reports write failures. Binary readers chain readSetting
 * into checked, which yields Missing, Unreadable or Read. They decode into a local record, so the
 * caller's record changes only on Read. READPROJECT likewise fills a local record and assigns
 * st.GPR only after the whole record has been read.
 */
#include "files/profiles.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <limits>
#include <optional>
#include <string_view>
#include <system_error>

#include "core/le.h"
#include "core/record_checks.h"
#include "core/record_layout.h"
#include "files/object_files.h"
#include "state/app_state.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"

namespace fs = std::filesystem;

namespace stridula {
namespace {

// Visualization profiles carry a fixed text in ROOT: length byte, the text,
// zeros up to byte 52 of the field and spaces from byte 53 to its end.
constexpr std::size_t kProfileRootSpacesFrom = 53;

// Unlike readSetting, which is silent, every refusal or failure here is reported to the user.
bool writeSetting(AppState& st, const std::string& name, const std::vector<std::uint8_t>& bytes) {
  if (!isContainedName(name)) {
    st.ui().message("Name not valid: " + name);
    return false;
  }
  const std::string path = joinPath(st.GPR.SETDIR.str(), name);
  if (!replaceFile(path, bytes)) {
    st.ui().message("File cannot be written: " + path);
    return false;
  }
  return true;
}

// Reads the first `size` bytes of a settings file, silently; the caller
// changes its record only when they were Read.
ProfileRead readSetting(AppState& st, const std::string& name, std::size_t size, std::vector<std::uint8_t>& bytes) {
  const std::string path = joinPath(st.GPR.SETDIR.str(), name);
  // A file shorter than size is Unreadable. A size of 0 accepts any file, even an empty one.
  if (!FILEEXISTS(path)) return ProfileRead::Missing;
  return readWholeFile(path, bytes) && bytes.size() >= size ? ProfileRead::Read : ProfileRead::Unreadable;
}

// Decodes a profile that was read into `record`; one whose fields fail
// `problem` is Unreadable.
template <typename Record>
ProfileRead checked(ProfileRead r, const std::vector<std::uint8_t>& bytes, Record& record,
                    std::string (*problem)(const Record&)) {
  // Missing and Unreadable pass through without decoding, so record keeps whatever it held.
  if (r != ProfileRead::Read) return r;
  layout::decode(bytes, record);
  // A problem function returns the empty string when the record's fields are acceptable.
  return problem(record).empty() ? ProfileRead::Read : ProfileRead::Unreadable;
}

// Lines of a text file, LF or CRLF line ends.
std::vector<std::string> splitLines(const std::vector<std::uint8_t>& bytes) {
  std::vector<std::string> lines;
  std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // A trailing newline adds no empty last line: "a\nb\n" gives two lines, while "a\n\nb" gives
  // three with an empty middle one.
  while (!text.empty()) {
    const auto nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
    if (nl == std::string_view::npos) break;
    text.remove_prefix(nl + 1);
  }
  return lines;
}

std::optional<std::int32_t> parseInt32(std::string_view s) {
  // Values outside int32 are refused rather than truncated: "3000000000" gives nullopt.
  const auto v = parseInteger(s);
  if (!v || *v < std::numeric_limits<std::int32_t>::min() || *v > std::numeric_limits<std::int32_t>::max())
    return std::nullopt;
  return static_cast<std::int32_t>(*v);
}

// Name matches the mask "*" + suffix (file names compare case-insensitively).
bool endsWithNoCase(std::string_view name, std::string_view suffix) {
  if (name.size() < suffix.size()) return false;
  // Compares only the tail, byte by byte in lower case: ".colp" matches "Warm.COLP".
  return std::equal(suffix.begin(), suffix.end(), name.end() - static_cast<std::ptrdiff_t>(suffix.size()),
                    [](unsigned char a, unsigned char b) { return std::tolower(a) == std::tolower(b); });
}

// The folder fields a project file stores as paths, in record order.
std::array<Str255*, 10> projectPaths(TPROJECT& p) {
  // PRJDIR and PRJFILE come first: SAVEPROJECT treats entries from index 2 on as the folders.
  return {&p.PRJDIR,  &p.PRJFILE, &p.EXPORTDIR, &p.WAVEDIR, &p.MODDIR,
          &p.PREDDIR, &p.CUEDIR,  &p.TISRDIR,   &p.PISRDIR, &p.SETDIR};
}

}  // namespace

// --- profiles -------------------------------------------------------------------

bool WRITECUEP(AppState& st, const std::string& name, const TCH& ch) {
  // The caller's channel keeps its own ROOT; only the written copy carries the profile text.
  TCH copy = ch;
  auto& raw = copy.ROOT.raw;
  const std::size_t n = std::strlen(kProfileRootText);
  std::fill(raw.begin(), raw.end(), std::uint8_t{0});
  raw[0] = static_cast<std::uint8_t>(n);
  std::memcpy(raw.data() + 1, kProfileRootText, n);
  // Bytes 53 to the end of ROOT become spaces, overwriting the zeros written above them.
  std::fill(raw.begin() + kProfileRootSpacesFrom, raw.end(), std::uint8_t{0x20});

  std::vector<std::uint8_t> bytes(layout::kTCHSize);
  layout::encode(copy, bytes);
  return writeSetting(st, name, bytes);
}

ProfileRead READCUEP(AppState& st, const std::string& name, TCH& ch) {
  std::vector<std::uint8_t> bytes;
  TCH read;
  // readSetting demands a full TCH record before channelProblem checks it.
  const ProfileRead r = checked(readSetting(st, name, layout::kTCHSize, bytes), bytes, read, channelProblem);
  if (r == ProfileRead::Read) ch = read;
  return r;
}

std::vector<std::uint8_t> encodeTerminalProfile(const TMH& mh, TerminalLevels levels) {
  std::vector<std::uint8_t> bytes(layout::kTMHSize);
  layout::encode(mh, bytes);
  // FromTheCall appends a 4-byte value 1 after the record; Absolute writes the bare record.
  if (levels == TerminalLevels::FromTheCall) {
    bytes.resize(layout::kTMHSize + 4);
    le::putI32(bytes, layout::kTMHSize, 1);
  }
  return bytes;
}

bool WRITEMODP(AppState& st, const std::string& name, const TMH& mh, TerminalLevels levels) {
  return writeSetting(st, name, encodeTerminalProfile(mh, levels));
}

ProfileRead READMODP(AppState& st, const std::string& name, TMH& mh, TerminalLevels* levels) {
  std::vector<std::uint8_t> bytes;
  TMH read;
  const ProfileRead r = checked(readSetting(st, name, layout::kTMHSize, bytes), bytes, read, terminalProfileProblem);
  if (r != ProfileRead::Read) return r;
  mh = read;
  if (levels) {
    // A file without the extra four bytes, or with any value other than 1 there, reads as
    // Absolute.
    const bool fromCall = bytes.size() >= layout::kTMHSize + 4 && le::getI32(bytes, layout::kTMHSize) == 1;
    *levels = fromCall ? TerminalLevels::FromTheCall : TerminalLevels::Absolute;
  }
  return r;
}

bool WRITEPREDP(AppState& st, const std::string& name, const TPH& ph) {
  std::vector<std::uint8_t> bytes(layout::kTPHSize);
  layout::encode(ph, bytes);
  return writeSetting(st, name, bytes);
}

ProfileRead READPREDP(AppState& st, const std::string& name, TPH& ph) {
  std::vector<std::uint8_t> bytes;
  TPH read;
  const ProfileRead r = checked(readSetting(st, name, layout::kTPHSize, bytes), bytes, read, predicateProfileProblem);
  if (r == ProfileRead::Read) ph = read;
  return r;
}

// --- palettes -------------------------------------------------------------------

bool profileUsable(UI& ui, ProfileRead r, const std::string& name) {
  // Missing counts as usable and is not reported; only Unreadable shows "File read error!".
  if (r == ProfileRead::Unreadable) ui.message(K2S("fre") + " " + name);
  return r != ProfileRead::Unreadable;
}

bool READECP(AppState& st, const std::string& name, TECP& ecp) {
  if (extension(name) != ".colp") return false;
  std::vector<std::uint8_t> bytes;
  // Size 0 lets any existing file through; the line checks below do the validation.
  if (readSetting(st, name, 0, bytes) != ProfileRead::Read) return false;
  const auto lines = splitLines(bytes);
  // The first line is the inversion flag and the next six are the colour values; lines after the
  // seventh are ignored.
  if (lines.size() < 7) return false;

  std::int32_t values[6];
  for (std::size_t k = 0; k < 6; ++k) {
    const auto v = parseInt32(lines[k + 1]);
    if (!v) return false;
    values[k] = *v;
  }
  TECP read;
  // Only an exact "1" means inverted; "0", "true" or anything else reads as not inverted.
  read.INV = lines[0] == "1";
  read.RED1 = values[0];
  read.RED2 = values[1];
  read.GREEN1 = values[2];
  read.GREEN2 = values[3];
  read.BLUE1 = values[4];
  read.BLUE2 = values[5];
  // The palette is assigned only after its values pass paletteProblem.
  if (!paletteProblem(read).empty()) return false;
  ecp = read;
  return true;
}

bool writePaletteFile(const std::string& path, const TECP& ecp) {
  // Writes the same seven-line layout READECP parses, with CRLF line ends.
  std::string text = ecp.INV ? "1\r\n" : "0\r\n";
  for (std::int32_t v : {ecp.RED1, ecp.RED2, ecp.GREEN1, ecp.GREEN2, ecp.BLUE1, ecp.BLUE2})
    text += std::to_string(v) + "\r\n";
  return replaceFile(path, std::vector<std::uint8_t>(text.begin(), text.end()));
}

// --- profile lists --------------------------------------------------------------

std::vector<std::string> GETPROFILES(AppState& st, const std::string& ext) {
  std::vector<std::string> names;
  std::error_code ec;
  const fs::path folder(toNativeSeparators(st.GPR.SETDIR.str()));
  // An iteration error ends the listing early; the names found so far are still returned, sorted.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string file = it->path().filename().string();
    if (!endsWithNoCase(file, ext)) continue;
    // Names are listed without their extension, e.g. "Warm.colp" as "Warm".
    names.push_back(changeExtension(file, ""));
  }
  // std::sort compares bytes, so upper-case names sort before lower-case ones.
  std::sort(names.begin(), names.end());
  return names;
}

// --- project file ---------------------------------------------------------------

bool SAVEPROJECT(AppState& st, const std::string& path) {
  // Works on a copy so st.GPR keeps its folder fields exactly as they are held.
  TPROJECT copy = st.GPR;
  auto paths = projectPaths(copy);
  for (std::size_t k = 2; k < paths.size(); ++k) paths[k]->clearTail();  // the eight folders, not PRJDIR/PRJFILE
  std::vector<std::uint8_t> bytes(layout::kTPROJECTSize);
  layout::encode(copy, bytes);
  if (!replaceFile(path, bytes)) {
    st.ui().message("File cannot be written: " + path);
    return false;
  }
  return true;
}

// Reads into a copy and assigns GPR only when the whole record was there, so a
// short file never leaves a half-overwritten project. Stored paths may carry
// either separator; they are held with native ones.
bool READPROJECT(AppState& st, const std::string& path) {
  if (!FILEEXISTS(path)) {
    std::error_code ec;
    // A path that exists but is not accepted as a file, such as a folder, gets its own message; a
    // truly absent path returns false silently.
    if (fs::exists(toNativeSeparators(path), ec)) st.ui().message(K2S("fre") + " " + path + ": not a file");
    return false;
  }
  std::vector<std::uint8_t> bytes;
  // A file shorter than the full record gets the "npjf" message, and GPR is untouched.
  if (!readWholeFile(path, bytes) || bytes.size() < layout::kTPROJECTSize) {
    EEE(st.ui(), "npjf");
    return false;
  }
  TPROJECT p;
  layout::decode(bytes, p);
  for (Str255* s : projectPaths(p)) {
    // raw[0] is the length byte, so only the stored characters after it are scanned. Each
    // backslash in them becomes a forward slash.
    auto text = s->raw.begin() + 1;
    std::replace(text, text + static_cast<std::ptrdiff_t>(s->size()), std::uint8_t{'\\'}, std::uint8_t{'/'});
  }
  // GPR is replaced in one assignment only after every path has been converted.
  st.GPR = p;
  return true;
}

}  // namespace stridula
