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

// Limits of stored values: what the application itself produces, with room to
// spare. Readers refuse a record outside them (core/record_checks.h) before
// any work is sized by it, so every sum and product of these values fits in
// 64 bits and every matrix they describe fits in memory.
inline constexpr std::int32_t kMaxColumns = 1 << 17;      // TCH.SCRX: picture columns
inline constexpr std::int32_t kMaxRows = 1 << 15;         // TCH.SCRY: picture rows
inline constexpr std::int32_t kMaxWindow = 1 << 20;       // TCH.DFTWW, BWW, IWW, WW: frames
inline constexpr std::int32_t kMaxBins = kMaxWindow / 2;  // TCH.BMAX, HFB, LFB, DB
inline constexpr std::int32_t kMaxChannels = 1024;        // TCH.CCH, TWH.NOC
inline constexpr std::int32_t kMaxMergeCount = 1 << 30;   // TMH.NOM, TPH.NOM, TPCI.NOM
inline constexpr std::int64_t kMaxFrames = 1LL << 40;     // TCH.T1, DT, SDT, TWH.DCSIZE
// Palette positions and widths (TECP) on the colour index scale.
inline constexpr std::int32_t kMaxPaletteValue = 1 << 24;
// A terminal's model matrix: SCRX columns by max(SCRY, BMAX + 1) bins.
inline constexpr std::int64_t kMaxModelCells = 1LL << 24;
// Radii, steps and the smoothing width of a terminal header: at most the
// picture they apply to.
inline constexpr std::int32_t kMaxTerminalReach = kMaxColumns;
// Predicates: constituents and the depth of their tree. Their boxes are
// placed in the predicate's own view, so starts and durations stay within
// +-kMaxInstanceFrames and every difference of two times fits in 32 bits.
// Annotation rows hold recording positions: a start from -kMaxInstanceFrames
// and an end T1 + DT within 32 bits.
inline constexpr std::int32_t kMaxConstituents = 1000;
inline constexpr std::int32_t kMaxPredicateDepth = 64;
inline constexpr std::int32_t kMaxInstanceFrames = 1 << 29;
// Time tolerance of a predicate, as a fraction of a constituent's duration.
inline constexpr double kMaxTimeTolerance = 1000.0;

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
