#pragma once
// NumPy ".npy" (format 1.0) writer for matrices: little-endian float32, shape
// [columns, rows], C order.
#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula::cli {

// Writes one array whose shape is known before its values: the header first,
// then the values column after column as they come, in large writes.
class NpyWriter {
 public:
  // False when the file cannot be created.
  bool open(const std::string& path, std::int64_t columns, std::int64_t rows);
  // Appends `count` values (whole columns or not); false after a failed write.
  bool append(const float* values, std::size_t count);
  // False when a write failed or the values written do not fill the shape.
  bool close();

 private:
  std::ofstream f_;
  std::uint64_t expected_ = 0, written_ = 0;
  std::vector<std::uint8_t> block_;
};

// The whole matrix at once; false when the file cannot be written.
bool writeNpy(const std::string& path, const TSINGLEAA& m);

}  // namespace stridula::cli
