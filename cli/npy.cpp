#include "npy.h"

#include <algorithm>
#include <bit>

#include "core/le.h"

namespace stridula::cli {

bool NpyWriter::open(const std::string& path, std::int64_t columns, std::int64_t rows) {
  std::string dict = "{'descr': '<f4', 'fortran_order': False, 'shape': (" + std::to_string(columns) + ", " +
                     std::to_string(rows) + "), }";
  // Magic (6) + version (2) + length (2) + dict, padded with blanks to a
  // multiple of 64 and ended by a line feed.
  const std::size_t unpadded = 10 + dict.size() + 1;
  dict.append((64 - unpadded % 64) % 64, ' ');
  dict.push_back('\n');
  f_.open(path, std::ios::binary | std::ios::trunc);
  if (!f_) return false;
  std::uint8_t head[10] = {0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0, 0, 0};
  le::putU16(head, 8, static_cast<std::uint16_t>(dict.size()));
  f_.write(reinterpret_cast<const char*>(head), 10);
  f_.write(dict.data(), static_cast<std::streamsize>(dict.size()));
  expected_ = static_cast<std::uint64_t>(columns) * static_cast<std::uint64_t>(rows);
  written_ = 0;
  return static_cast<bool>(f_);
}

bool NpyWriter::append(const float* values, std::size_t count) {
  // On a little-endian machine the values go out as they are, in writes of
  // at most 4 MiB; elsewhere each block is converted first.
  constexpr std::size_t kBlockValues = (std::size_t{4} << 20) / 4;
  for (std::size_t at = 0; at < count && f_; at += kBlockValues) {
    const std::size_t n = std::min(kBlockValues, count - at);
    if constexpr (std::endian::native == std::endian::little) {
      f_.write(reinterpret_cast<const char*>(values + at), static_cast<std::streamsize>(n * 4));
    } else {
      block_.resize(n * 4);
      for (std::size_t k = 0; k < n; ++k) le::putF32(block_, 4 * k, values[at + k]);
      f_.write(reinterpret_cast<const char*>(block_.data()), static_cast<std::streamsize>(block_.size()));
    }
  }
  written_ += count;
  return static_cast<bool>(f_);
}

bool NpyWriter::close() {
  f_.close();
  return static_cast<bool>(f_) && written_ == expected_;
}

bool writeNpy(const std::string& path, const TSINGLEAA& m) {
  const std::size_t rows = m.empty() ? 0 : m.rows();
  NpyWriter w;
  if (!w.open(path, static_cast<std::int64_t>(m.size()), static_cast<std::int64_t>(rows))) return false;
  w.append(m.data(), m.size() * rows);
  return w.close();
}

}  // namespace stridula::cli
