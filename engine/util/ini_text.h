#pragma once
// The text of an INI settings file: "[Section]" lines and "key=value" lines,
// read and written as the desktop application's settings file holds them
// (the format Qt's INI settings write, so files written by earlier versions
// of the application read the same).
//
// Reading: sections and keys keep their order of first appearance; a key met
// again replaces its value. Lines starting with ";" or "#" are comments; text
// after an unquoted ";" ends the line. A value may be quoted ("a, b"), and
// holds the escapes \" \\ \a \b \f \n \r \t \v, \xHHHH and \OOO (code points,
// stored as UTF-8) and a backslash at the end of a line continues it. Keys
// hold %XX and %UXXXX escapes and "\" for "/". Leading and trailing blanks
// of keys and unquoted values are dropped.
// Writing: one blank line between sections; a value is quoted when it holds
// ";", "," or "=" or starts or ends with a blank; '"', "\" and control
// characters are escaped.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace stridula {

class IniText {
 public:
  using Entries = std::vector<std::pair<std::string, std::string>>;

  static IniText parse(const std::string& text);
  std::string toText() const;

  // The section names in order.
  std::vector<std::string> sections() const;
  // The keys and values of a section in order; empty when there is none.
  const Entries& entries(const std::string& section) const;
  std::optional<std::string> value(const std::string& section, const std::string& key) const;

  // Sets a key of a section (both appended when new).
  void set(const std::string& section, const std::string& key, const std::string& value);
  void removeSection(const std::string& section);

 private:
  Entries* find(const std::string& section);
  std::vector<std::pair<std::string, Entries>> sections_;
};

}  // namespace stridula
