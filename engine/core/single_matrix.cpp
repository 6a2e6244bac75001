/*
 * Manages the single aligned block behind TSINGLEAA: allocateCells creates it, reserveCells
 * replaces it only when more cells are needed, and assign, resize and copy assignment all shape
 * the matrix through resizeForOverwrite, so capacity_ may exceed columns_ * rows_ and storage is
 * reused. Blocks are freed with std::free, matching aligned_alloc.
 */
#include "core/single_matrix.h"

#include <sys/mman.h>

#include <algorithm>
#include <cassert>
#include <cstdlib>
#include <cstring>
#include <new>

namespace stridula {
namespace {

// Large matrices are aligned to and advised for transparent huge pages: a
// 100 MB matrix then takes some fifty page faults instead of 25,000.
constexpr std::size_t kHugePage = std::size_t{2} << 20;
constexpr std::size_t kAlignment = 64;

// Rounds the size up to a multiple of the alignment, as aligned_alloc requires: 1000 cells are
// 4000 bytes, rounded to 4032.
float* allocateCells(std::size_t cells) {
  const std::size_t bytes = cells * sizeof(float);
  const bool huge = bytes >= kHugePage;
  const std::size_t align = huge ? kHugePage : kAlignment;
  const std::size_t rounded = (bytes + align - 1) / align * align;
  void* p = std::aligned_alloc(align, rounded);
  if (!p) throw std::bad_alloc();
  if (huge) madvise(p, rounded, MADV_HUGEPAGE);
  return static_cast<float*>(p);
}

}  // namespace

TSINGLEAA::TSINGLEAA(std::initializer_list<std::initializer_list<float>> columns) {
  const std::size_t rows = columns.size() ? columns.begin()->size() : 0;
  assign(columns.size(), rows, 0.0f);
  std::size_t c = 0;
  for (const auto& column : columns) {
    assert(column.size() == rows);
    // The length is clamped so that, with the assert compiled out, a shorter column leaves zeros
    // from assign and a longer one is cut.
    std::copy_n(column.begin(), std::min(column.size(), rows), data_ + c++ * rows);
  }
}

TSINGLEAA::~TSINGLEAA() { std::free(data_); }

TSINGLEAA& TSINGLEAA::operator=(const TSINGLEAA& o) {
  // This also avoids a memcpy of the block onto itself.
  if (this == &o) return *this;
  resizeForOverwrite(o.columns_, o.rows_);
  if (o.columns_ * o.rows_ > 0) std::memcpy(data_, o.data_, o.columns_ * o.rows_ * sizeof(float));
  return *this;
}

void TSINGLEAA::reserveCells(std::size_t cells) {
  if (cells <= capacity_) return;
  // The old block is freed before allocating, with data_ and capacity_ zeroed, so a throwing
  // allocateCells leaves nothing for the destructor to free twice.
  std::free(data_);
  data_ = nullptr;
  capacity_ = 0;
  data_ = allocateCells(cells);
  capacity_ = cells;
}

void TSINGLEAA::resizeForOverwrite(std::size_t columns, std::size_t rows) {
  reserveCells(columns * rows);
  columns_ = columns;
  rows_ = rows;
}

void TSINGLEAA::assign(std::size_t columns, std::size_t rows, float value) {
  resizeForOverwrite(columns, rows);
  std::fill(data_, data_ + columns * rows, value);
}

void TSINGLEAA::assign(std::size_t columns, const std::vector<float>& column) {
  resizeForOverwrite(columns, column.size());
  for (std::size_t c = 0; c < columns; ++c) std::copy(column.begin(), column.end(), data_ + c * rows_);
}

void TSINGLEAA::resize(std::size_t columns, std::size_t rows, float value) {
  // Columns are contiguous, so with unchanged rows and enough capacity only the tail needs
  // filling: 3x4 to 5x4 with capacity 20 fills cells 12..19.
  if (rows == rows_ && columns * rows <= capacity_) {
    if (columns > columns_) std::fill(data_ + columns_ * rows_, data_ + columns * rows, value);
    columns_ = columns;
    return;
  }
  TSINGLEAA next(columns, rows, value);
  const std::size_t keepColumns = std::min(columns, columns_), keepRows = std::min(rows, rows_);
  for (std::size_t c = 0; c < keepColumns; ++c) std::copy_n(data_ + c * rows_, keepRows, next.data_ + c * rows);
  swap(next);
}

void TSINGLEAA::release() { TSINGLEAA().swap(*this); }

bool operator==(const TSINGLEAA& a, const TSINGLEAA& b) {
  if (a.columns_ != b.columns_) return false;
  // Matrices with zero columns are equal whatever their row counts.
  if (a.columns_ == 0) return true;
  return a.rows_ == b.rows_ && std::equal(a.data_, a.data_ + a.columns_ * a.rows_, b.data_);
}

}  // namespace stridula
