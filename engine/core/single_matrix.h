#pragma once
// The spectral matrix type TSINGLEAA (records.h includes it).
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <span>
#include <utility>
#include <vector>

namespace stridula {

// A matrix of single-precision values indexed [column][row]: size() columns
// of rows() values, held in one allocation, column after column (the rows of
// a column are contiguous, 64-byte aligned when rows() is a multiple of 16).
// a[c] is a view of column c (std::span), valid until the matrix is reshaped,
// moved or destroyed; iteration runs over the columns. Copies copy the values.
class TSINGLEAA {
 public:
  using Column = std::span<float>;
  using ConstColumn = std::span<const float>;

  template <class Span, class Base>
  class ColumnIterator {
   public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = Span;
    using difference_type = std::ptrdiff_t;
    using reference = const Span&;
    ColumnIterator() = default;
    ColumnIterator(Base* data, std::size_t rows, std::size_t index) : data_(data), rows_(rows), index_(index) {}
    // The column stays inside the iterator, so `for (auto& c : a)` binds to it.
    const Span& operator*() const {
      column_ = Span(data_ + index_ * rows_, rows_);
      return column_;
    }
    const Span* operator->() const { return &**this; }
    ColumnIterator& operator++() {
      ++index_;
      return *this;
    }
    ColumnIterator operator++(int) {
      ColumnIterator old = *this;
      ++index_;
      return old;
    }
    friend bool operator==(const ColumnIterator& a, const ColumnIterator& b) { return a.index_ == b.index_; }

   private:
    Base* data_ = nullptr;
    std::size_t rows_ = 0, index_ = 0;
    mutable Span column_;
  };
  using iterator = ColumnIterator<Column, float>;
  using const_iterator = ColumnIterator<ConstColumn, const float>;

  TSINGLEAA() = default;
  TSINGLEAA(std::size_t columns, std::size_t rows, float value = 0.0f) { assign(columns, rows, value); }
  // columns copies of one column.
  TSINGLEAA(std::size_t columns, const std::vector<float>& column) { assign(columns, column); }
  // Columns listed in order; they must have the same length.
  TSINGLEAA(std::initializer_list<std::initializer_list<float>> columns);
  TSINGLEAA(const TSINGLEAA& o) { *this = o; }
  TSINGLEAA(TSINGLEAA&& o) noexcept { swap(o); }
  TSINGLEAA& operator=(const TSINGLEAA& o);
  TSINGLEAA& operator=(TSINGLEAA&& o) noexcept {
    TSINGLEAA(std::move(o)).swap(*this);
    return *this;
  }
  ~TSINGLEAA();

  std::size_t size() const { return columns_; }  // columns
  std::size_t rows() const { return rows_; }
  bool empty() const { return columns_ == 0; }
  float* data() { return data_; }
  const float* data() const { return data_; }

  Column operator[](std::size_t c) { return {data_ + c * rows_, rows_}; }
  ConstColumn operator[](std::size_t c) const { return {data_ + c * rows_, rows_}; }
  Column front() { return (*this)[0]; }
  ConstColumn front() const { return (*this)[0]; }
  Column back() { return (*this)[columns_ - 1]; }
  ConstColumn back() const { return (*this)[columns_ - 1]; }
  iterator begin() { return {data_, rows_, 0}; }
  iterator end() { return {data_, rows_, columns_}; }
  const_iterator begin() const { return {data_, rows_, 0}; }
  const_iterator end() const { return {data_, rows_, columns_}; }

  // columns x rows, every cell `value`.
  void assign(std::size_t columns, std::size_t rows, float value);
  // columns copies of one column.
  void assign(std::size_t columns, const std::vector<float>& column);
  // columns x rows; the cells both shapes have keep their values, the others
  // are `value`.
  void resize(std::size_t columns, std::size_t rows, float value = 0.0f);
  // The row count kept.
  void resize(std::size_t columns) { resize(columns, rows_); }
  // columns x rows with unspecified values, for a caller that writes every
  // cell; the storage is reused when it is large enough.
  void resizeForOverwrite(std::size_t columns, std::size_t rows);
  // No columns; the storage is kept for reuse.
  void clear() { columns_ = rows_ = 0; }
  // No columns and no storage.
  void release();
  void swap(TSINGLEAA& o) noexcept {
    std::swap(data_, o.data_);
    std::swap(capacity_, o.capacity_);
    std::swap(columns_, o.columns_);
    std::swap(rows_, o.rows_);
  }
  friend bool operator==(const TSINGLEAA& a, const TSINGLEAA& b);

 private:
  void reserveCells(std::size_t cells);  // contents not kept

  float* data_ = nullptr;
  std::size_t capacity_ = 0;  // cells allocated
  std::size_t columns_ = 0, rows_ = 0;
};

}  // namespace stridula
