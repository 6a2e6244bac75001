#pragma once
// The call train of the scan benchmark: a long recording of ten kinds of calls
// and the group of ten terminals cut from its first ten calls. The benchmark
// scans it for speed; the golden scan test scans a short one and compares the
// table with the one this code wrote before the matcher was made faster.
//
// Links the engine only (no test framework), so the benchmark can use it too.
#include <string>

#include "coords/geometry.h"
#include "core/records.h"

namespace stridula::testing {

inline constexpr int kTrainSps = 48000;

// `seconds` of 48 kHz 16-bit mono: seeded noise (about -50 dBFS) with a call
// every 1.5 s, cycling through ten kinds (kind k: 50 + 10k ms at 2000 + 700k
// Hz, sine-shaped envelope). Deterministic: the same bytes on every run.
void writeCallTrain(const std::string& path, double seconds);

// Ten terminals, one per kind, each cut from its first call in a 2-second
// view of the geometry (SDT = 96000 / GX), THP 38, THN 36, radii 4 and 8,
// otherwise INITMH's header (absolute distances, positive and negative
// points, SMOOTH 3, PRCTH 0.25): about 1,500 points each on 1920 x 1080.
// Named "call0.trm" .. "call9.trm". The recording must hold at least 15 s.
TTIL callTrainTerminals(const std::string& dir, const std::string& wave, const Geometry& g);

}  // namespace stridula::testing
