/*
 * Reads and writes whole text files as lists of lines. Reading opens the file in binary mode and
 * strips a trailing CR from each line itself. Writing builds the complete CR LF image in memory
 * and hands it to replaceFile in one call.
 */
#include "util/text_file.h"

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "util/files.h"
#include "util/paths.h"

namespace stridula {

std::optional<std::vector<std::string>> readTextLines(const std::string& path) {
  std::ifstream f(toNativeSeparators(path), std::ios::binary);
  if (!f) return std::nullopt;
  std::vector<std::string> lines;
  std::string line;
  while (std::getline(f, line)) {
    // Binary mode keeps the CR of a CR LF line, so it is dropped here; a lone CR elsewhere in a
    // line stays.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    line.clear();
  }
  return lines;
}

bool writeTextLines(const std::string& path, const std::vector<std::string>& lines) {
  std::vector<std::uint8_t> bytes;
  for (const auto& l : lines) {
    bytes.insert(bytes.end(), l.begin(), l.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
  }
  return replaceFile(path, bytes);
}

bool writeTextLines(const std::string& path, const std::string& header, std::int64_t count,
                    const std::function<std::string(std::int64_t)>& line) {
  std::vector<std::uint8_t> bytes;
  const auto append = [&](const std::string& l) {
    bytes.insert(bytes.end(), l.begin(), l.end());
    bytes.push_back('\r');
    bytes.push_back('\n');
  };
  append(header);
  for (std::int64_t i = 0; i < count; ++i) append(line(i));
  return replaceFile(path, bytes);
}

std::int64_t countTextLines(const std::string& path) {
  std::ifstream f(toNativeSeparators(path), std::ios::binary);
  if (!f) return -1;
  std::int64_t n = 0;
  char buf[1 << 16];
  // Starting at '\n' makes an empty file count 0 lines; "a\nb" counts 2 and "a\n" counts 1, as
  // readTextLines would return.
  char last = '\n';
  while (f.read(buf, sizeof buf) || f.gcount() > 0) {
    const auto got = f.gcount();
    for (std::streamsize i = 0; i < got; ++i)
      if (buf[i] == '\n') ++n;
    last = buf[got - 1];
  }
  if (last != '\n') ++n;  // a last line without a line break
  return n;
}

}  // namespace stridula
