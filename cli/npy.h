#pragma once
// NumPy ".npy" (format 1.0) writer for matrices: little-endian float32, shape
// [columns, rows], C order.
#include <string>

#include "core/records.h"

namespace stridula::cli {

// False when the file cannot be written.
bool writeNpy(const std::string& path, const TSINGLEAA& m);

}  // namespace stridula::cli
