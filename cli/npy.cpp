#include "npy.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <fstream>

#include "core/le.h"

namespace stridula::cli {

bool writeNpy(const std::string& path, const TSINGLEAA& m) {
  const std::size_t rows = m.empty() ? 0 : m.rows();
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
  // The matrix is stored column after column, as the file wants it: on a
  // little-endian machine its bytes go out as they are, in writes of about
  // 4 MiB; elsewhere each block is converted first.
  constexpr std::size_t kBlockValues = (std::size_t{4} << 20) / 4;
  const std::size_t values = m.size() * rows;
  std::vector<std::uint8_t> block;
  for (std::size_t at = 0; at < values; at += kBlockValues) {
    const std::size_t count = std::min(kBlockValues, values - at);
    if constexpr (std::endian::native == std::endian::little) {
      f.write(reinterpret_cast<const char*>(m.data() + at), static_cast<std::streamsize>(count * 4));
    } else {
      block.resize(count * 4);
      for (std::size_t k = 0; k < count; ++k) le::putF32(block, 4 * k, m.data()[at + k]);
      f.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(block.size()));
    }
  }
  f.close();
  return static_cast<bool>(f);
}

}  // namespace stridula::cli
