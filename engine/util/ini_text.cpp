/*
 * Reads and writes INI-style text held as an ordered list of named sections, each an ordered list
 * of key/value pairs. parse splits the text into logical lines and decodes section names and keys
 * with unescapedKey and values with unescapedValue, storing each pair through set. toText goes the
 * other way through escapedKey and escapedValue. Keys before any header go to "General". A
 * repeated section or key is kept once, at its first position, with the last value.
 */
#include "util/ini_text.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace stridula {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(const std::string& s) {
  std::size_t a = 0, b = s.size();
  while (a < b && isBlank(s[a])) ++a;
  while (b > a && isBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Encodes one code point as UTF-8 in one to three bytes; every caller passes at most 0xFFFF, so no
// four-byte form is needed.
void appendUtf8(std::string& out, std::uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// One logical line: physical lines joined where a backslash ends one outside
// quotes; a line ends at an unquoted ";" (a comment follows).
std::vector<std::string> logicalLines(const std::string& text) {
  std::vector<std::string> lines;
  std::string cur;
  bool quoted = false, comment = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r' || c == '\n') {
      // A backslash ending a line joins the next physical line, carrying the quote state over; a
      // CRLF pair counts as one break.
      if (!cur.empty() && cur.back() == '\\' && !comment) {
        // a continuation: drop the backslash and the line break
        cur.pop_back();
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        continue;
      }
      lines.push_back(cur);
      cur.clear();
      quoted = comment = false;
      continue;
    }
    if (comment) continue;
    // An escape pair is copied whole and undecoded, so an escaped quote does not toggle quoting
    // and an escaped ';' does not start a comment; unescapedValue decodes it later.
    if (c == '\\' && i + 1 < text.size() && text[i + 1] != '\r' && text[i + 1] != '\n') {
      cur += c;
      cur += text[++i];
      continue;
    }
    if (c == '"') quoted = !quoted;
    if (c == ';' && !quoted) {
      comment = true;
      continue;
    }
    cur += c;
  }
  if (!cur.empty()) lines.push_back(cur);
  return lines;
}

// Trims first, then drops every unescaped quote, so " a " yields a with its surrounding blanks
// kept; backslash escapes follow the C set.
std::string unescapedValue(const std::string& raw) {
  const std::string s = trimmed(raw);
  std::string out;
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '"') {
      quoted = !quoted;
      continue;
    }
    if (c != '\\' || i + 1 >= s.size()) {
      out += c;
      continue;
    }
    const char e = s[++i];
    switch (e) {
      case 'a':
        out += '\a';
        break;
      case 'b':
        out += '\b';
        break;
      case 'f':
        out += '\f';
        break;
      case 'n':
        out += '\n';
        break;
      case 'r':
        out += '\r';
        break;
      case 't':
        out += '\t';
        break;
      case 'v':
        out += '\v';
        break;
      case 'x': {
        // every hex digit that follows belongs to the escape (one UTF-16 unit)
        std::uint32_t cp = 0;
        // Example: \x41 gives 0x41 ('A'); \x1F600 keeps only the low 16 bits, 0xF600.
        while (i + 1 < s.size() && hexDigit(s[i + 1]) >= 0)
          cp = ((cp << 4) | static_cast<std::uint32_t>(hexDigit(s[++i]))) & 0xFFFF;
        appendUtf8(out, cp);
        break;
      }
      default:
        // An octal escape takes every octal digit that follows, e.g. \101 gives 65 ('A').
        if (e >= '0' && e <= '7') {
          std::uint32_t cp = static_cast<std::uint32_t>(e - '0');
          while (i + 1 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '7')
            cp = ((cp << 3) | static_cast<std::uint32_t>(s[++i] - '0')) & 0xFFFF;
          appendUtf8(out, cp);
        } else {
          out += e;  // \" \\ \' \? and any other: the character itself
        }
    }
  }
  // "@" leads typed values; a text starting with "@" is stored as "@@"
  if (out.rfind("@@", 0) == 0) out.erase(0, 1);
  return out;
}

// A backslash becomes '/', %XX a code point below 0x100 and %UXXXX one of four hex digits, each
// appended as UTF-8. A '%' without such digits stays as it is. Example: a\b%20c gives a/b c.
std::string unescapedKey(const std::string& raw) {
  const std::string s = trimmed(raw);
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\\') {
      out += '/';
    } else if (c == '%' && i + 2 < s.size() && hexDigit(s[i + 1]) >= 0 && hexDigit(s[i + 2]) >= 0) {
      appendUtf8(out, static_cast<std::uint32_t>(hexDigit(s[i + 1]) * 16 + hexDigit(s[i + 2])));
      i += 2;
    } else if (c == '%' && i + 5 < s.size() && s[i + 1] == 'U' &&
               std::all_of(s.begin() + static_cast<std::ptrdiff_t>(i) + 2,
                           s.begin() + static_cast<std::ptrdiff_t>(i) + 6, [](char h) { return hexDigit(h) >= 0; })) {
      std::uint32_t cp = 0;
      for (std::size_t k = i + 2; k < i + 6; ++k) cp = cp * 16 + static_cast<std::uint32_t>(hexDigit(s[k]));
      appendUtf8(out, cp);
      i += 5;
    } else {
      out += c;
    }
  }
  return out;
}

// Writes '/' as a backslash and each byte other than ASCII letters, digits, '_', '-' and '.' as
// %XX in upper-case hex, so a/b c becomes a\b%20c.
std::string escapedKey(const std::string& key) {
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  for (const char ch : key) {
    const auto c = static_cast<unsigned char>(ch);
    if (ch == '/') {
      out += '\\';
    } else if ((c < 0x80 && std::isalnum(c)) || ch == '_' || ch == '-' || ch == '.') {
      out += ch;
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::string escapedValue(const std::string& v) {
  static const char* hex = "0123456789abcdef";
  // A leading '@' is doubled to "@@", which unescapedValue strips back to one.
  std::string out = !v.empty() && v[0] == '@' ? "@" : "";
  // Values with blanks at either end, or containing ';', ',' or '=', are wrapped in quotes; the
  // quotes keep logicalLines from starting a comment at ';', and trimmed from dropping the end
  // blanks.
  bool quote = !v.empty() && (isBlank(v.front()) || isBlank(v.back()));
  bool afterHexEscape = false;
  for (std::size_t i = 0; i < v.size(); ++i) {
    const auto c = static_cast<unsigned char>(v[i]);
    if (c == ';' || c == ',' || c == '=') quote = true;
    // a hex digit right after a \x escape would be read as part of it
    if (afterHexEscape && hexDigit(v[i]) >= 0) {
      // Example: byte 0x01 followed by '2' is written \x01\x32.
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
      continue;
    }
    afterHexEscape = false;
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Other control characters and DEL become two-digit lower-case \x escapes; bytes from 0x80
        // up are copied raw.
        if (c < 0x20 || c == 0x7F) {
          out += "\\x";
          out += hex[c >> 4];
          out += hex[c & 15];
          afterHexEscape = true;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return quote ? "\"" + out + "\"" : out;
}

}  // namespace

IniText IniText::parse(const std::string& text) {
  IniText ini;
  std::string section = "General";
  for (const std::string& raw : logicalLines(text)) {
    const std::string line = trimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    if (line[0] == '[') {
      const auto close = line.find(']');
      // A header without ']' takes the rest of the line as its name; reopening an existing section
      // continues it instead of adding a second one.
      section = unescapedKey(line.substr(1, close == std::string::npos ? std::string::npos : close - 1));
      if (!ini.find(section)) ini.sections_.push_back({section, {}});
      continue;
    }
    // the first "=" outside quotes and escapes separates key and value
    std::size_t eq = std::string::npos;
    // A backslash skips the next character, so an escaped '=' stays part of the key; lines with no
    // '=' or an empty key are then ignored.
    for (std::size_t i = 0; i < line.size() && eq == std::string::npos; ++i) {
      if (line[i] == '\\')
        ++i;
      else if (line[i] == '=')
        eq = i;
    }
    if (eq == std::string::npos) continue;
    const std::string key = unescapedKey(line.substr(0, eq));
    if (key.empty()) continue;
    ini.set(section, key, unescapedValue(line.substr(eq + 1)));
  }
  return ini;
}

// Sections are written in stored order, separated by a blank line, each with its header even when
// it has no entries.
std::string IniText::toText() const {
  std::string out;
  for (const auto& [name, entries] : sections_) {
    if (!out.empty()) out += "\n";
    out += "[" + escapedKey(name) + "]\n";
    for (const auto& [k, v] : entries) out += escapedKey(k) + "=" + escapedValue(v) + "\n";
  }
  return out;
}

std::vector<std::string> IniText::sections() const {
  std::vector<std::string> names;
  for (const auto& s : sections_) names.push_back(s.first);
  return names;
}

// An unknown section yields a shared static empty list, so callers get a valid reference and no
// section is created.
const IniText::Entries& IniText::entries(const std::string& section) const {
  static const Entries none;
  for (const auto& s : sections_)
    if (s.first == section) return s.second;
  return none;
}

std::optional<std::string> IniText::value(const std::string& section, const std::string& key) const {
  for (const auto& [k, v] : entries(section))
    if (k == key) return v;
  return std::nullopt;
}

IniText::Entries* IniText::find(const std::string& section) {
  for (auto& s : sections_)
    if (s.first == section) return &s.second;
  return nullptr;
}

// Appends the section when it is missing; an existing key keeps its position and only its value
// changes, while a new key goes at the end.
void IniText::set(const std::string& section, const std::string& key, const std::string& value) {
  Entries* e = find(section);
  if (!e) {
    sections_.push_back({section, {}});
    e = &sections_.back().second;
  }
  for (auto& [k, v] : *e)
    if (k == key) {
      v = value;
      return;
    }
  e->emplace_back(key, value);
}

// Removes every section of that name together with its entries.
void IniText::removeSection(const std::string& section) {
  std::erase_if(sections_, [&](const auto& s) { return s.first == section; });
}

}  // namespace stridula
