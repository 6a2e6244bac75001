#pragma once
// Stored layouts of the records that go to disk: little-endian, at fixed
// offsets, padding written as zeros. encode* writes exactly k*Size bytes at the
// start of the span; decode* reads them. The spans must be at least that long.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/records.h"

namespace stridula::layout {

inline constexpr std::size_t kTWHSize = 64;
inline constexpr std::size_t kTECPSize = 28;
inline constexpr std::size_t kTCHSize = 480;
inline constexpr std::size_t kTMHSize = 152;
inline constexpr std::size_t kTPHSize = 24;
inline constexpr std::size_t kTICOOSize = 24;
inline constexpr std::size_t kTPCISize = 532;
inline constexpr std::size_t kTPFSize = 16;
inline constexpr std::size_t kTPROJECTSize = 2584;

void encode(const TWH& r, std::span<std::uint8_t> out);
void encode(const TECP& r, std::span<std::uint8_t> out);
void encode(const TCH& r, std::span<std::uint8_t> out);
void encode(const TMH& r, std::span<std::uint8_t> out);
void encode(const TPH& r, std::span<std::uint8_t> out);
void encode(const TICOO& r, std::span<std::uint8_t> out);
void encode(const TPCI& r, std::span<std::uint8_t> out);
void encode(const TPF& r, std::span<std::uint8_t> out);
void encode(const TPROJECT& r, std::span<std::uint8_t> out);

void decode(std::span<const std::uint8_t> in, TWH& r);
void decode(std::span<const std::uint8_t> in, TECP& r);
void decode(std::span<const std::uint8_t> in, TCH& r);
void decode(std::span<const std::uint8_t> in, TMH& r);
void decode(std::span<const std::uint8_t> in, TPH& r);
void decode(std::span<const std::uint8_t> in, TICOO& r);
void decode(std::span<const std::uint8_t> in, TPCI& r);
void decode(std::span<const std::uint8_t> in, TPF& r);
void decode(std::span<const std::uint8_t> in, TPROJECT& r);

}  // namespace stridula::layout
