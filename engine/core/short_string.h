#pragma once
// Length-prefixed short string of fixed capacity N, as stored inside records:
// N+1 bytes, byte 0 the current length (0..N), then the characters (8-bit).
// The raw bytes are kept as they are, including those after the current
// length, so a record read from a file and written back is byte-identical.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace stridula {

template <std::size_t N>
struct ShortString {
  static_assert(N >= 1 && N <= 255, "short strings hold at most 255 characters");
  static constexpr std::size_t kCapacity = N;
  static constexpr std::size_t kStoredSize = N + 1;

  std::array<std::uint8_t, N + 1> raw{};

  ShortString() = default;
  ShortString(std::string_view s) { assign(s); }  // NOLINT: implicit by design
  ShortString(const char* s) { assign(s); }       // NOLINT

  // Sets the text (truncated to N characters); bytes after it become zero.
  void assign(std::string_view s) {
    const std::size_t n = std::min(s.size(), N);
    raw.fill(0);
    raw[0] = static_cast<std::uint8_t>(n);
    std::memcpy(raw.data() + 1, s.data(), n);
  }
  ShortString& operator=(std::string_view s) {
    assign(s);
    return *this;
  }
  ShortString& operator=(const char* s) {
    assign(s);
    return *this;
  }
  ShortString& operator=(const std::string& s) {
    assign(s);
    return *this;
  }

  std::size_t size() const { return raw[0]; }
  bool empty() const { return raw[0] == 0; }
  std::string str() const { return std::string(reinterpret_cast<const char*>(raw.data() + 1), raw[0]); }
  operator std::string() const { return str(); }  // NOLINT
  std::string_view view() const { return {reinterpret_cast<const char*>(raw.data() + 1), raw[0]}; }

  // Zeroes every byte after the current length.
  void clearTail() { std::fill(raw.begin() + 1 + raw[0], raw.end(), std::uint8_t{0}); }

  friend bool operator==(const ShortString& a, const ShortString& b) { return a.view() == b.view(); }
  friend bool operator==(const ShortString& a, std::string_view b) { return a.view() == b; }
  friend bool operator==(const ShortString& a, const char* b) { return a.view() == std::string_view(b); }
  friend bool operator==(const ShortString& a, const std::string& b) { return a.view() == b; }
};

using Str255 = ShortString<255>;
using Str20 = ShortString<20>;
using Str10 = ShortString<10>;

}  // namespace stridula
