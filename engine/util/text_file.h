#pragma once
// Line-oriented text files of the system (tables, key lists, settings): 8-bit
// text, every line (the last included) written with CR LF; either CR LF or LF
// read, a final line break does not make an extra empty line.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace stridula {

// nullopt when the file cannot be opened.
std::optional<std::vector<std::string>> readTextLines(const std::string& path);
// Creates missing folders; replaces the file. False when it cannot be written.
bool writeTextLines(const std::string& path, const std::vector<std::string>& lines);
// The same for a header line and `count` lines made one at a time by
// line(i), i = 0 .. count - 1 (long tables without a list of their lines).
bool writeTextLines(const std::string& path, const std::string& header, std::int64_t count,
                    const std::function<std::string(std::int64_t)>& line);
// Number of lines as readTextLines counts them, without keeping them; -1 when
// the file cannot be opened.
std::int64_t countTextLines(const std::string& path);

}  // namespace stridula
