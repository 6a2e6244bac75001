#include "npy.h"

#include <algorithm>
#include <cstdint>
#include <fstream>

#include "core/le.h"

namespace stridula::cli {

bool writeNpy(const std::string& path, const TSINGLEAA& m) {
  const std::size_t rows = m.empty() ? 0 : m[0].size();
  for (const auto& c : m)
    if (c.size() != rows) return false;
  std::string dict = "{'descr': '<f4', 'fortran_order': False, 'shape': (" + std::to_string(m.size()) + ", " +
                     std::to_string(rows) + "), }";
  // Magic (6) + version (2) + length (2) + dict, padded with blanks to a
  // multiple of 64 and ended by a line feed.
  const std::size_t unpadded = 10 + dict.size() + 1;
  dict.append((64 - unpadded % 64) % 64, ' ');
  dict.push_back('\n');
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  if (!f) return false;
  std::uint8_t head[10] = {0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0, 0, 0};
  le::putU16(head, 8, static_cast<std::uint16_t>(dict.size()));
  f.write(reinterpret_cast<const char*>(head), 10);
  f.write(dict.data(), static_cast<std::streamsize>(dict.size()));
  // the columns go out in blocks of about 4 MiB: one write per block, not per column
  const std::size_t columnBytes = rows * 4;
  const std::size_t perBlock = columnBytes ? std::max<std::size_t>(1, (std::size_t{4} << 20) / columnBytes) : 1;
  std::vector<std::uint8_t> block;
  block.reserve(perBlock * columnBytes);
  for (std::size_t x = 0; x < m.size(); ++x) {
    const std::size_t at = block.size();
    block.resize(at + columnBytes);
    for (std::size_t k = 0; k < rows; ++k) le::putF32(block, at + 4 * k, m[x][k]);
    if (block.size() >= perBlock * columnBytes || x + 1 == m.size()) {
      f.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
      block.clear();
    }
  }
  f.close();
  return static_cast<bool>(f);
}

}  // namespace stridula::cli
