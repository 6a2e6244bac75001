#pragma once
// Little-endian access to byte buffers at explicit offsets. Stored records are
// (de)serialised field by field through these, never by copying structs, so the
// file layouts do not depend on the compiler's padding or the host's byte order.
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

namespace stridula::le {

template <typename T>
inline void put(std::span<std::uint8_t> buf, std::size_t off, T v) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::uint8_t bytes[sizeof(T)];
  std::memcpy(bytes, &v, sizeof(T));
  if constexpr (std::endian::native == std::endian::big) {
    for (std::size_t i = 0; i < sizeof(T); ++i) buf[off + i] = bytes[sizeof(T) - 1 - i];
  } else {
    std::memcpy(buf.data() + off, bytes, sizeof(T));
  }
}

template <typename T>
inline T get(std::span<const std::uint8_t> buf, std::size_t off) {
  static_assert(std::is_trivially_copyable_v<T>);
  std::uint8_t bytes[sizeof(T)];
  if constexpr (std::endian::native == std::endian::big) {
    for (std::size_t i = 0; i < sizeof(T); ++i) bytes[i] = buf[off + sizeof(T) - 1 - i];
  } else {
    std::memcpy(bytes, buf.data() + off, sizeof(T));
  }
  T v;
  std::memcpy(&v, bytes, sizeof(T));
  return v;
}

inline void putI16(std::span<std::uint8_t> b, std::size_t o, std::int16_t v) { put(b, o, v); }
inline void putU16(std::span<std::uint8_t> b, std::size_t o, std::uint16_t v) { put(b, o, v); }
inline void putI32(std::span<std::uint8_t> b, std::size_t o, std::int32_t v) { put(b, o, v); }
inline void putU32(std::span<std::uint8_t> b, std::size_t o, std::uint32_t v) { put(b, o, v); }
inline void putI64(std::span<std::uint8_t> b, std::size_t o, std::int64_t v) { put(b, o, v); }
inline void putF64(std::span<std::uint8_t> b, std::size_t o, double v) { put(b, o, v); }
inline void putF32(std::span<std::uint8_t> b, std::size_t o, float v) { put(b, o, v); }
inline void putBool(std::span<std::uint8_t> b, std::size_t o, bool v) { b[o] = v ? 1 : 0; }

inline std::int16_t getI16(std::span<const std::uint8_t> b, std::size_t o) { return get<std::int16_t>(b, o); }
inline std::uint16_t getU16(std::span<const std::uint8_t> b, std::size_t o) { return get<std::uint16_t>(b, o); }
inline std::int32_t getI32(std::span<const std::uint8_t> b, std::size_t o) { return get<std::int32_t>(b, o); }
inline std::uint32_t getU32(std::span<const std::uint8_t> b, std::size_t o) { return get<std::uint32_t>(b, o); }
inline std::int64_t getI64(std::span<const std::uint8_t> b, std::size_t o) { return get<std::int64_t>(b, o); }
inline double getF64(std::span<const std::uint8_t> b, std::size_t o) { return get<double>(b, o); }
inline float getF32(std::span<const std::uint8_t> b, std::size_t o) { return get<float>(b, o); }
// Any non-zero byte reads as true, as the stored booleans are one byte.
inline bool getBool(std::span<const std::uint8_t> b, std::size_t o) { return b[o] != 0; }

}  // namespace stridula::le
