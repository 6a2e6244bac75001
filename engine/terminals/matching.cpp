#include "terminals/matching.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>
#include <map>
#include <set>

#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "coords/coords.h"
#include "core/instances.h"
#include "state/app_state.h"
#include "ui/ui.h"
#include "util/numformat.h"
#include "util/paths.h"

namespace stridula {
namespace {

// Streams one terminal's combined curve, offset by offset, through the
// smoothing (a mean over SMOOTH offsets written at the window's middle, 1.0 at
// both ends), the factor CSIM and shift DY, and the hit picking (one hit per
// run of values below PRCTH, at its smallest value, the earliest on ties).
// The arithmetic is the same as smoothing and thresholding the whole curve.
class CurveStream {
 public:
  CurveStream(const TMH& mh, std::int64_t length, TDOUBLEA* keep)
      : s_(mh.SMOOTH > 1 ? mh.SMOOTH : 1),
        length_(length),
        csim_(mh.CSIM),
        dy_(mh.DY),
        threshold_(mh.PRCTH),
        ring_(static_cast<std::size_t>(s_)),
        keep_(keep) {}

  void push(double raw) {
    const std::int64_t m = pushed_++;
    if (s_ == 1) {
      emit(m, raw);
      return;
    }
    // at_ is m mod s: the slot of value m; then the slot after it, where the
    // window k = m - s + 1 .. m starts.
    ring_[static_cast<std::size_t>(at_)] = raw;
    if (++at_ == s_) at_ = 0;
    const std::int64_t k = m - s_ + 1;
    if (k < 0 || k > length_ - s_ - 1) return;
    double sum = 0;
    for (int t = 0, i = at_; t < s_; ++t) {
      sum += ring_[static_cast<std::size_t>(i)];
      if (++i == s_) i = 0;
    }
    emitOnesUntil(k + s_ / 2);
    emit(k + s_ / 2, sum / s_);
  }

  // A batch scan's part feeds the stream window by window instead
  // (boundedCurve): its first SMOOTH - 1 raw values through push (the
  // windows reaching back into the part before), then its own windows in
  // order, each with its value (window) or only as below PRCTH or not
  // (pass: below, it cannot be its run's best value), then its last
  // SMOOTH - 1 raw values (tail), which the next part's first windows read.

  // Window k (offsets k .. k + SMOOTH - 1) with its value, from the raw
  // values raw[0 .. SMOOTH - 1] of its offsets, summed in the same order as
  // push sums them.
  void window(std::int64_t k, const double* raw) {
    if (k < 0 || k > lastWindow()) return;
    if (s_ == 1) {
      emit(k, raw[0]);
      return;
    }
    double sum = 0;
    for (int t = 0; t < s_; ++t) sum += raw[t];
    emitOnesUntil(k + s_ / 2);
    emit(k + s_ / 2, sum / s_);
  }

  // Windows k0 .. k1 - 1, all below PRCTH or all not below it. Below, none
  // of them is its run's best value: the run's best is a window given with
  // its value, so a run starting here starts with a best value above every
  // value in it.
  void pass(std::int64_t k0, std::int64_t k1, bool below) {
    k0 = std::max<std::int64_t>(k0, 0);
    k1 = std::min(k1, lastWindow() + 1);
    if (k0 >= k1) return;
    emitOnesUntil(k0 + s_ / 2);
    if (below) {
      if (!inRun_) {
        inRun_ = true;
        best_ = 10000.0;
        best_index_ = k0 + s_ / 2;
      }
    } else if (inRun_) {
      hits_.emplace_back(best_index_, best_);
      inRun_ = false;
    }
    emitted_ = k1 + s_ / 2;
  }

  // The raw values of offsets m - count .. m - 1 (count < SMOOTH), after
  // which the next value pushed is that of offset m.
  void tail(std::int64_t m, const double* raw, std::int64_t count) {
    for (std::int64_t i = 0; i < count; ++i) ring_[static_cast<std::size_t>((m - count + i) % s_)] = raw[i];
    pushed_ = m;
    at_ = static_cast<int>(m % s_);
  }

  void finish() {
    emitOnesUntil(length_);
    if (inRun_) hits_.emplace_back(best_index_, best_);
    inRun_ = false;
  }

  const std::vector<std::pair<std::int64_t, double>>& hits() const { return hits_; }

 private:
  void emitOnesUntil(std::int64_t end) {
    while (emitted_ < end) emit(emitted_, 1.0);
  }
  std::int64_t lastWindow() const { return s_ == 1 ? length_ - 1 : length_ - s_ - 1; }
  void emit(std::int64_t i, double smoothed) {
    emitted_ = i + 1;
    const double v = smoothed * csim_ + dy_;
    if (keep_) keep_->push_back(v);
    if (v < threshold_) {
      if (!inRun_) {
        inRun_ = true;
        best_ = 10000.0;
        best_index_ = i;
      }
      if (v < best_) {
        best_ = v;
        best_index_ = i;
      }
    } else if (inRun_) {
      hits_.emplace_back(best_index_, best_);
      inRun_ = false;
    }
  }

  int s_;
  std::int64_t length_;
  double csim_, dy_, threshold_;
  std::vector<double> ring_;
  TDOUBLEA* keep_;
  std::int64_t pushed_ = 0, emitted_ = 0;
  int at_ = 0;
  bool inRun_ = false;
  double best_ = 10000.0;
  std::int64_t best_index_ = 0;
  std::vector<std::pair<std::int64_t, double>> hits_;
};

struct PreparedPoint {
  std::int32_t x;    // column from the model's left edge
  std::int32_t y;    // bin
  std::int32_t row;  // index of the bin among the block's used rows
  double z;
};

// The distance of one cell to a point's value: |z - v|, or with pruning
// z - v when z > v, else 1 (positive points) and v - z when v > z, else 1
// (negative points).
enum DistanceKind { kAbsolute = 0, kPrunedPositive = 1, kPrunedNegative = 2 };

struct PreparedTerminal {
  const TTERMINAL* t = nullptr;
  std::vector<PreparedPoint> pos, neg;
  std::int32_t maxX = 0;
  std::int64_t offsets = 0;  // LDX: offsets searched
  std::int64_t next = 0;     // first offset not yet computed
  double c0 = 0;
  // Hits can be found from bounds (boundedCurve): every point value is a
  // float, the weights and c0 are >= 0, CSIM > 0 and PRCTH <= 10000 (the
  // stream's initial best value).
  bool bounded = false;
  // This block's tile sums (tileSums), when every row the terminal reads is
  // finite: per tile of kTileOffsets offsets, single-precision sums of every
  // point's greatest distance in the tile (up) and of minus its least
  // distance (down), positive and negative points apart.
  bool tiled = false;
  std::vector<float> upP, downP, upN, downN;
  // The points in row order, for the tile sums: successive points read the
  // same rows' extremes.
  std::vector<PreparedPoint> posByRow, negByRow;
  std::unique_ptr<CurveStream> stream;
  bool active() const { return stream != nullptr && next < offsets; }
  // The distance kinds of the positive and the negative points.
  int kindP() const { return t->MH.CORR != 1 ? kAbsolute : kPrunedPositive; }
  int kindN() const { return t->MH.CORR != 1 ? kAbsolute : kPrunedNegative; }
};

template <typename T, int Kind>
[[gnu::always_inline]] inline T distance(T z, T v) {
  if constexpr (Kind == kAbsolute) return std::fabs(z - v);
  if constexpr (Kind == kPrunedPositive) return z > v ? z - v : T(1);
  return v > z ? v - z : T(1);
}

// sums[k] += distance(z[j], rows[j][k]) for j = 0 .. N-1, in that order: each
// sum is loaded and stored once for N points, and still takes its points in
// point order (the same additions as one point at a time). T = double is the
// measure; T = float only bounds it (boundedCurve).
template <typename T, int N, int Kind>
[[gnu::always_inline]] inline void addPoints(T* sums, const float* const* rows, const T* z, std::int64_t n) {
  const float* r[N];
  T zz[N];
  for (int j = 0; j < N; ++j) {
    r[j] = rows[j];
    zz[j] = z[j];
  }
  for (std::int64_t k = 0; k < n; ++k) {
    T s = sums[k];
    for (int j = 0; j < N; ++j) s += distance<T, Kind>(zz[j], static_cast<T>(r[j][k]));
    sums[k] = s;
  }
}

template <typename T, int Kind>
[[gnu::always_inline]] inline void addPointsOfKind(T* sums, const float* const* rows, const T* z, int count,
                                                   std::int64_t n) {
  switch (count) {
    case 1:
      addPoints<T, 1, Kind>(sums, rows, z, n);
      break;
    case 2:
      addPoints<T, 2, Kind>(sums, rows, z, n);
      break;
    case 3:
      addPoints<T, 3, Kind>(sums, rows, z, n);
      break;
    case 4:
      addPoints<T, 4, Kind>(sums, rows, z, n);
      break;
    case 5:
      addPoints<T, 5, Kind>(sums, rows, z, n);
      break;
    case 6:
      addPoints<T, 6, Kind>(sums, rows, z, n);
      break;
    case 7:
      addPoints<T, 7, Kind>(sums, rows, z, n);
      break;
    default:
      addPoints<T, 8, Kind>(sums, rows, z, n);
      break;
  }
}

constexpr int kPointsPerPass = 8;

// The combined value of one offset before smoothing.
inline double rawValue(const TMH& mh, double psa, double nsa) {
  return mh.BGND != 0 ? std::fabs((psa + nsa) * 0.5) : psa;
}

template <typename T>
[[gnu::always_inline]] inline void addDistancesOf(T* sums, const float* const* rows, const T* z, int count,
                                                  std::int64_t n, int kind) {
  if (kind == kAbsolute)
    addPointsOfKind<T, kAbsolute>(sums, rows, z, count, n);
  else if (kind == kPrunedPositive)
    addPointsOfKind<T, kPrunedPositive>(sums, rows, z, count, n);
  else
    addPointsOfKind<T, kPrunedNegative>(sums, rows, z, count, n);
}

// Adds the distances of `count` (1 .. kPointsPerPass) points to n sums.
__attribute__((target_clones("avx512f", "avx2", "default"))) void addDistances(double* sums, const float* const* rows,
                                                                               const double* z, int count,
                                                                               std::int64_t n, int kind) {
  addDistancesOf<double>(sums, rows, z, count, n, kind);
}
__attribute__((target_clones("avx512f", "avx2", "default"))) void addDistances(float* sums, const float* const* rows,
                                                                               const float* z, int count,
                                                                               std::int64_t n, int kind) {
  addDistancesOf<float>(sums, rows, z, count, n, kind);
}

// Adds the distances of every point to the sums of offsets [k0, k1) (sums
// indexed from offset n0, the first offset of the block's part; the block
// starts at column b0 and its used rows are `width` columns long).
template <typename T>
void addAllPoints(const std::vector<PreparedPoint>& points, int kind, std::int64_t n0, std::int64_t k0, std::int64_t k1,
                  std::int64_t b0, std::int64_t width, const std::vector<float>& rows, T* sums) {
  // Offsets in tiles whose sums stay in the first-level cache while every
  // point is added, several points per pass over the tile.
  constexpr std::int64_t kTile = 1024;
  const float* batchRows[kPointsPerPass];
  T batchZ[kPointsPerPass];
  for (std::int64_t t0 = k0; t0 < k1; t0 += kTile) {
    const std::int64_t len = std::min(kTile, k1 - t0);
    for (std::size_t i = 0; i < points.size(); i += kPointsPerPass) {
      const int count = static_cast<int>(std::min<std::size_t>(kPointsPerPass, points.size() - i));
      for (int j = 0; j < count; ++j) {
        const PreparedPoint& p = points[i + static_cast<std::size_t>(j)];
        batchRows[j] = rows.data() + static_cast<std::int64_t>(p.row) * width + (p.x + n0 - b0) + t0;
        batchZ[j] = static_cast<T>(p.z);
      }
      addDistances(sums + t0, batchRows, batchZ, count, len, kind);
    }
  }
}

// Offsets per tile of the tile bounds: the rows' extremes are taken over as
// many consecutive columns.
constexpr std::int64_t kTileOffsets = 16;

// One point's distances to the values v of a tile, mn <= v <= mx: the
// greatest (up) and minus the least (down), each a float difference of two
// floats (or 0 or 1) like the distances of the single-precision pass.
template <int Kind>
[[gnu::always_inline]] inline void tileDistances(float z, float mn, float mx, float& up, float& down) {
  if constexpr (Kind == kAbsolute) {
    const float a = z - mn, b = mx - z;
    up = std::max(a, b);
    down = std::min(std::min(a, b), 0.0f);  // -max(0, mn - z, z - mx)
  } else if constexpr (Kind == kPrunedPositive) {
    up = std::max(z - mn, 1.0f);
    down = mx < z ? mx - z : (mn >= z ? -1.0f : 0.0f);
  } else {
    up = std::max(mx - z, 1.0f);
    down = mn > z ? z - mn : (mx <= z ? -1.0f : 0.0f);
  }
}

// up[i] += greatest and down[i] += minus least distance of N points over
// tiles i = 0 .. n-1, point j reading the extremes mn[j][i] and mn[j][i + hi].
template <int N, int Kind>
[[gnu::always_inline]] inline void addTilePoints(float* up, float* down, const float* const* mn, std::int64_t hi,
                                                 const float* z, std::int64_t n) {
  const float* a[N];
  float zz[N];
  for (int j = 0; j < N; ++j) {
    a[j] = mn[j];
    zz[j] = z[j];
  }
  // The sums and the extremes never overlap.
#pragma GCC ivdep
  for (std::int64_t i = 0; i < n; ++i) {
    float u = up[i], d = down[i];
    for (int j = 0; j < N; ++j) {
      float pu, pd;
      tileDistances<Kind>(zz[j], a[j][i], a[j][i + hi], pu, pd);
      u += pu;
      d += pd;
    }
    up[i] = u;
    down[i] = d;
  }
}

template <int Kind>
[[gnu::always_inline]] inline void addTilePointsOfKind(float* up, float* down, const float* const* mn, std::int64_t hi,
                                                       const float* z, int count, std::int64_t n) {
  switch (count) {
    case 1:
      addTilePoints<1, Kind>(up, down, mn, hi, z, n);
      break;
    case 2:
      addTilePoints<2, Kind>(up, down, mn, hi, z, n);
      break;
    case 3:
      addTilePoints<3, Kind>(up, down, mn, hi, z, n);
      break;
    case 4:
      addTilePoints<4, Kind>(up, down, mn, hi, z, n);
      break;
    case 5:
      addTilePoints<5, Kind>(up, down, mn, hi, z, n);
      break;
    case 6:
      addTilePoints<6, Kind>(up, down, mn, hi, z, n);
      break;
    case 7:
      addTilePoints<7, Kind>(up, down, mn, hi, z, n);
      break;
    default:
      addTilePoints<8, Kind>(up, down, mn, hi, z, n);
      break;
  }
}

// Adds the tile distances of `count` (1 .. kPointsPerPass) points to n tiles.
__attribute__((target_clones("avx512f", "avx2", "default"))) void addTileBounds(float* up, float* down,
                                                                                const float* const* mn, std::int64_t hi,
                                                                                const float* z, int count,
                                                                                std::int64_t n, int kind) {
  if (kind == kAbsolute)
    addTilePointsOfKind<kAbsolute>(up, down, mn, hi, z, count, n);
  else if (kind == kPrunedPositive)
    addTilePointsOfKind<kPrunedPositive>(up, down, mn, hi, z, count, n);
  else
    addTilePointsOfKind<kPrunedNegative>(up, down, mn, hi, z, count, n);
}

// The extremes over the windows of T = kTileOffsets columns starting in group
// j of T columns, a = the group's values, b = the next group's: window
// `phase` holds phases phase .. T - 1 of a and 0 .. phase - 1 of b.
[[gnu::always_inline]] inline void groupExtremes(const float* a, const float* b, float* lo, float* hi,
                                                 std::int64_t stride, std::int64_t j) {
  constexpr std::int64_t T = kTileOffsets;
  float sLo[T], sHi[T];
  sLo[T - 1] = sHi[T - 1] = a[T - 1];
#pragma GCC unroll 16
  for (std::int64_t ph = T - 2; ph >= 0; --ph) {
    sLo[ph] = std::min(a[ph], sLo[ph + 1]);
    sHi[ph] = std::max(a[ph], sHi[ph + 1]);
  }
  lo[j] = sLo[0];
  hi[j] = sHi[0];
  float pLo = b[0], pHi = b[0];
#pragma GCC unroll 16
  for (std::int64_t ph = 1; ph < T; ++ph) {
    lo[ph * stride + j] = std::min(sLo[ph], pLo);
    hi[ph * stride + j] = std::max(sHi[ph], pHi);
    pLo = std::min(pLo, b[ph]);
    pHi = std::max(pHi, b[ph]);
  }
}

// The extremes of one row (w columns) over columns c .. min(c + T - 1, w - 1)
// for c = c0 + T j + phase, j < count (T = kTileOffsets, c0 a multiple of T,
// c0 < w): lo[phase * stride + j] and hi[phase * stride + j].
__attribute__((target_clones("avx512f", "avx2", "default"))) void rowExtremes(const float* row, std::int64_t w,
                                                                              std::int64_t c0, std::int64_t count,
                                                                              std::int64_t stride, float* lo,
                                                                              float* hi) {
  constexpr std::int64_t T = kTileOffsets;
  // Groups j and j + 1 inside the row, then the last ones, the row's last
  // value standing for the columns past its end (a value of every window
  // reaching there).
  const std::int64_t inside = std::clamp<std::int64_t>((w - c0) / T - 1, 0, count);
  const float* r = row + c0;
  // The extremes never overlap the row.
#pragma GCC ivdep
  for (std::int64_t j = 0; j < inside; ++j) groupExtremes(r + T * j, r + T * j + T, lo, hi, stride, j);
  for (std::int64_t j = inside; j < count; ++j) {
    float a[T], b[T];
    for (std::int64_t ph = 0; ph < T; ++ph) {
      a[ph] = row[std::min(c0 + T * j + ph, w - 1)];
      b[ph] = row[std::min(c0 + T * j + T + ph, w - 1)];
    }
    groupExtremes(a, b, lo, hi, stride, j);
  }
}

// Whether the n values are all finite.
__attribute__((target_clones("avx512f", "avx2", "default"))) bool allFinite(const float* v, std::int64_t n) {
  int bad = 0;
  for (std::int64_t i = 0; i < n; ++i) bad |= !(std::fabs(v[i]) <= std::numeric_limits<float>::max());
  return bad == 0;
}

// The offsets of the terminal that block [b0, b0 + w) holds, from pt.next.
std::int64_t partEnd(const PreparedTerminal& pt, std::int64_t b0, std::int64_t w) {
  return std::min(pt.offsets, b0 + w - pt.maxX);
}

// The tile sums of every terminal searched by bounds in this block (used:
// PreparedTerminal::tiled), for its offsets pt.next .. partEnd. The rows'
// extremes are taken over a stretch of columns at a time; the tiles whose
// first column (that of a point at x = 0) lies in the stretch read them.
void tileSums(std::vector<PreparedTerminal>& terms, const std::vector<std::uint8_t>& used, std::int64_t b0,
              std::int64_t w, std::int64_t reach, std::size_t rowCount, const std::vector<float>& rows,
              RowExtremes& ex) {
  ex.finite.assign(rowCount, 1);
  for (std::size_t r = 0; r < rowCount; ++r)
    ex.finite[r] = allFinite(rows.data() + static_cast<std::int64_t>(r) * w, w);
  bool any = false;
  for (std::size_t ti = 0; ti < terms.size(); ++ti) {
    PreparedTerminal& pt = terms[ti];
    pt.tiled = false;
    if (!used[ti]) continue;
    bool finite = true;
    for (const auto* list : {&pt.pos, &pt.neg})
      for (const PreparedPoint& p : *list)
        if (!ex.finite[static_cast<std::size_t>(p.row)] || !std::isfinite(p.z)) finite = false;
    if (!finite) continue;
    const std::size_t tiles =
        static_cast<std::size_t>((partEnd(pt, b0, w) - pt.next + kTileOffsets - 1) / kTileOffsets);
    pt.upP.assign(pt.pos.empty() ? 0 : tiles, 0.0f);
    pt.downP.assign(pt.pos.empty() ? 0 : tiles, 0.0f);
    pt.upN.assign(pt.neg.empty() ? 0 : tiles, 0.0f);
    pt.downN.assign(pt.neg.empty() ? 0 : tiles, 0.0f);
    pt.tiled = any = true;
  }
  if (!any) return;

  constexpr std::int64_t kStretch = 2048;
  const float* batchLo[kPointsPerPass];
  float batchZ[kPointsPerPass];
  for (std::int64_t c0 = 0; c0 < w; c0 += kStretch) {
    const std::int64_t c1 = std::min(w, c0 + kStretch), e1 = std::min(w, c1 + reach);
    const std::int64_t count = (e1 - c0 + kTileOffsets - 1) / kTileOffsets;
    bool ready = false;
    for (PreparedTerminal& pt : terms) {
      if (!pt.tiled) continue;
      const std::int64_t d = pt.next - b0;
      const std::int64_t tiles = static_cast<std::int64_t>(std::max(pt.upP.size(), pt.upN.size()));
      const std::int64_t i0 = c0 > d ? (c0 - d + kTileOffsets - 1) / kTileOffsets : 0;
      const std::int64_t i1 = std::min(tiles, c1 > d ? (c1 - d + kTileOffsets - 1) / kTileOffsets : 0);
      if (i0 >= i1) continue;
      if (!ready) {
        ex.stride = count;
        ex.values.resize(rowCount * 2 * kTileOffsets * static_cast<std::size_t>(count));
        for (std::size_t r = 0; r < rowCount; ++r) {
          const std::size_t at = r * 2 * kTileOffsets * static_cast<std::size_t>(count);
          rowExtremes(rows.data() + static_cast<std::int64_t>(r) * w, w, c0, count, count, ex.values.data() + at,
                      ex.values.data() + at + kTileOffsets * count);
        }
        ready = true;
      }
      const auto add = [&](const std::vector<PreparedPoint>& points, int kind, float* up, float* down) {
        for (std::size_t i = 0; i < points.size(); i += kPointsPerPass) {
          const int n = static_cast<int>(std::min<std::size_t>(kPointsPerPass, points.size() - i));
          for (int j = 0; j < n; ++j) {
            const PreparedPoint& p = points[i + static_cast<std::size_t>(j)];
            const std::int64_t column = p.x + d + kTileOffsets * i0 - c0;
            const std::int64_t at =
                (static_cast<std::int64_t>(p.row) * 2 * kTileOffsets + column % kTileOffsets) * count +
                column / kTileOffsets;
            batchLo[j] = ex.values.data() + at;
            batchZ[j] = static_cast<float>(p.z);
          }
          addTileBounds(up + i0, down + i0, batchLo, kTileOffsets * count, batchZ, n, i1 - i0, kind);
        }
      };
      if (!pt.upP.empty()) add(pt.posByRow, pt.kindP(), pt.upP.data(), pt.downP.data());
      if (!pt.upN.empty()) add(pt.negByRow, pt.kindN(), pt.upN.data(), pt.downN.data());
    }
  }
}

// What one terminal's curve over a part of a block reads.
struct CurvePart {
  const PreparedTerminal& pt;
  std::int64_t n0 = 0;  // first offset of the part
  std::int64_t n = 0;   // offsets in the part
  std::int64_t b0 = 0;  // first column of the block
  std::int64_t width = 0;
  const std::vector<float>& rows;

  const TMH& mh() const { return pt.t->MH; }
  bool usePos() const { return !pt.pos.empty(); }
  bool useNeg() const { return mh().BGND > 0 && !pt.neg.empty(); }
  int kindP() const { return pt.kindP(); }
  int kindN() const { return pt.kindN(); }
};

// The measure at offsets [k0, k1) of the part: PSA and NSA, each the sum of
// its points' distances in point order (double), divided by the point count,
// times the weight and c0; 1.0 where the points are not used.
void exactCurve(const CurvePart& c, std::int64_t k0, std::int64_t k1, MatchingBuffers& buf) {
  const TMH& mh = c.mh();
  std::fill(buf.sumsP.begin() + k0, buf.sumsP.begin() + k1, 0.0);
  std::fill(buf.sumsN.begin() + k0, buf.sumsN.begin() + k1, 0.0);
  if (c.usePos()) addAllPoints(c.pt.pos, c.kindP(), c.n0, k0, k1, c.b0, c.width, c.rows, buf.sumsP.data());
  if (c.useNeg()) addAllPoints(c.pt.neg, c.kindN(), c.n0, k0, k1, c.b0, c.width, c.rows, buf.sumsN.data());
  const double countP = static_cast<double>(c.pt.pos.size()), countN = static_cast<double>(c.pt.neg.size());
  for (std::int64_t k = k0; k < k1; ++k) {
    const std::size_t u = static_cast<std::size_t>(k);
    buf.psa[u] = c.usePos() ? buf.sumsP[u] / countP * mh.PRCCP * c.pt.c0 : 1.0;
    buf.nsa[u] = c.useNeg() ? buf.sumsN[u] / countN * mh.PRCCN * c.pt.c0 : 1.0;
  }
}

// The whole part computed exactly: psa, nsa and raw of every offset.
void fullCurve(const CurvePart& c, MatchingBuffers& buf) {
  const std::size_t un = static_cast<std::size_t>(c.n);
  buf.sumsP.resize(un);
  buf.sumsN.resize(un);
  buf.psa.resize(un);
  buf.nsa.resize(un);
  buf.raw.resize(un);
  exactCurve(c, 0, c.n, buf);
  for (std::size_t k = 0; k < un; ++k) buf.raw[k] = rawValue(c.mh(), buf.psa[k], buf.nsa[k]);
}

// Window w's smoothed value, times CSIM plus DY, from raw values v[w .. w+s-1]:
// the same operations in the same order as CurveStream.
inline double windowValue(const double* v, int s, double csim, double dy) {
  double sum = 0;
  for (int t = 0; t < s; ++t) sum += v[t];
  return sum / s * csim + dy;
}

// Bounds of raw values from single-precision sums of distances (see
// boundedCurve): a lower and an upper sum per kind of point, each of the
// float distances of all its points; a sum that is not finite bounds nothing.
struct RawBounds {
  const CurvePart& c;
  double countP, countN, epsP, epsN, absP, absN;
  explicit RawBounds(const CurvePart& part)
      : c(part),
        countP(static_cast<double>(part.pt.pos.size())),
        countN(static_cast<double>(part.pt.neg.size())),
        epsP(2.0 * (countP + 2) * 0x1p-24),
        epsN(2.0 * (countN + 2) * 0x1p-24),
        absP((countP + 1) * 0x1p-149),
        absN((countN + 1) * 0x1p-149) {}
  void operator()(float lowP, float upP, float lowN, float upN, double& lo, double& hi) const {
    constexpr double kInf = std::numeric_limits<double>::infinity();
    const TMH& mh = c.mh();
    double psaLo = 1.0, psaHi = 1.0, nsaLo = 1.0, nsaHi = 1.0;
    if (c.usePos()) {
      const double l = lowP, u = upP;
      psaLo = std::isfinite(l) ? std::max(0.0, l * (1 - epsP) - absP) / countP * mh.PRCCP * c.pt.c0 : 0.0;
      psaHi = std::isfinite(u) ? (u * (1 + epsP) + absP) / countP * mh.PRCCP * c.pt.c0 : kInf;
    }
    if (c.useNeg()) {
      const double l = lowN, u = upN;
      nsaLo = std::isfinite(l) ? std::max(0.0, l * (1 - epsN) - absN) / countN * mh.PRCCN * c.pt.c0 : 0.0;
      nsaHi = std::isfinite(u) ? (u * (1 + epsN) + absN) / countN * mh.PRCCN * c.pt.c0 : kInf;
    }
    lo = rawValue(mh, psaLo, nsaLo);
    hi = rawValue(mh, psaHi, nsaHi);
  }
};

// Groups bounded window by window one at a time in a run before the rest
// (boundedCurve).
constexpr std::size_t kOpenedAlone = 2;

// A group's windows: all of them below PRCTH, none below it, not yet known
// (from the tile bounds), or bounded window by window.
enum GroupState : std::uint8_t { kGroupNotBelow, kGroupBelow, kGroupOpen, kGroupWindows };

// The part's windows through the stream, their values computed exactly where
// the stream's hits depend on them (a scan that does not keep its curves).
//
// Bounds first. Every distance is >= 0 and every point value is a float. A
// single-precision sum S_f of float distances of n points bounds the double
// sum S of the measure: |S_f - S| <= 2 (n + 2) 2^-24 S_f (the rounding of
// each float distance, a difference of two floats, of the n float additions
// and of the double sum), with an absolute 2^-149 per point for subnormal
// values. The steps after the sum (division by the count, the weight, c0,
// the combination, the smoothing sum, CSIM > 0 and DY) are monotonic and
// round monotonically, so the same steps applied to bounds of the sums bound
// each window's value.
//
// The coarsest bounds are per tile of kTileOffsets offsets (tileSums): for a
// point of value z reading row values v between mn and mx over the tile's
// columns, |z - v| lies between max(0, mn - z, z - mx) and max(z - mn, mx - z)
// at every offset of the tile (pruned: z > v ? z - v : 1 between
// mx < z ? z - mx : (mn >= z ? 1 : 0) and max(z - mn, 1); negative points
// v > z ? v - z : 1 between mn > z ? mn - z : (mx <= z ? 1 : 0) and
// max(mx - z, 1)). Each of these is a float difference (or 0 or 1; the
// greater of two rounded differences is the rounded greater one), so the
// float sums of the points' least and greatest distances carry the same
// margin (the least are summed negated, which rounds the same). A group of kTileOffsets windows is bounded by its
// tiles' least lower and greatest upper bound. The finer bounds are per offset, from a single-precision sum of every
// point's distance there (intersected with its tile's bounds); the finest is the measure, every point in point order in
// double.
//
// Then, with the least that decides:
//  - groups whose bounds straddle PRCTH are bounded window by window, and the
//    windows whose bounds straddle it are computed exactly, as are the first
//    and last SMOOTH - 1 offsets (the windows reaching into the neighbouring
//    parts): every window is then known to be below PRCTH or not;
//  - in each run of windows below PRCTH, the least upper bound is an upper
//    bound of the run's best value; groups whose lower bound is not above it
//    are bounded window by window (first the kOpenedAlone lowest lower bounds
//    one at a time, the least upper bound shrinking as they are, then the
//    rest together), and the windows whose lower bound is not above it are
//    computed exactly.
// The stream gets the exact value of those windows and only "below" or "not
// below" of the others: a window of a run with no value is above the run's
// best value, which is a window with its value. Runs, their best values and
// places are therefore those of the measure itself.
void boundedCurve(const CurvePart& c, MatchingBuffers& buf, CurveStream& stream) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  constexpr std::int64_t T = kTileOffsets;
  const TMH& mh = c.mh();
  const PreparedTerminal& pt = c.pt;
  const std::int64_t n = c.n;
  const std::size_t un = static_cast<std::size_t>(n);
  const int s = mh.SMOOTH > 1 ? mh.SMOOTH : 1;
  const double th = mh.PRCTH;
  const RawBounds bounds(c);
  const auto at = [](std::int64_t k) { return static_cast<std::size_t>(k); };

  // Windows inside the part that the stream turns into curve values: with
  // smoothing, those starting at offsets 0 .. LDX - SMOOTH - 1 of the curve.
  const std::int64_t lastWindow = s == 1 ? pt.offsets - 1 : pt.offsets - s - 1;
  const std::int64_t windows = std::clamp<std::int64_t>(lastWindow - c.n0 + 1, 0, std::max<std::int64_t>(0, n - s + 1));
  const std::int64_t tiles = (n + T - 1) / T, groups = (windows + T - 1) / T;

  // Tile bounds (none when the terminal's rows were not finite).
  constexpr float kNone = std::numeric_limits<float>::infinity();
  const bool tiled = pt.tiled && static_cast<std::int64_t>(std::max(pt.upP.size(), pt.upN.size())) == tiles;
  buf.tileLo.resize(at(tiles));
  buf.tileHi.resize(at(tiles));
  for (std::int64_t i = 0; i < tiles; ++i) {
    const std::size_t u = at(i);
    if (tiled)
      bounds(c.usePos() ? -pt.downP[u] : 0.0f, c.usePos() ? pt.upP[u] : 0.0f, c.useNeg() ? -pt.downN[u] : 0.0f,
             c.useNeg() ? pt.upN[u] : 0.0f, buf.tileLo[u], buf.tileHi[u]);
    else
      bounds(kNone, kNone, kNone, kNone, buf.tileLo[u], buf.tileHi[u]);
  }
  // Group g: windows g T .. g T + T - 1, offsets from g T to the last
  // window's end.
  const auto constantWindow = [&](double v) {
    double sum = 0;
    for (int t = 0; t < s; ++t) sum += v;
    return sum / s * mh.CSIM + mh.DY;
  };
  buf.groupLo.resize(at(groups));
  buf.groupHi.resize(at(groups));
  buf.groupState.resize(at(groups));
  for (std::int64_t g = 0; g < groups; ++g) {
    const std::int64_t last = (std::min(g * T + T, windows) - 1 + s - 1) / T;
    double lo = buf.tileLo[at(g)], hi = buf.tileHi[at(g)];
    for (std::int64_t i = g + 1; i <= last; ++i) {
      lo = std::min(lo, buf.tileLo[at(i)]);
      hi = std::max(hi, buf.tileHi[at(i)]);
    }
    const std::size_t u = at(g);
    buf.groupLo[u] = constantWindow(lo);
    buf.groupHi[u] = constantWindow(hi);
    buf.groupState[u] = buf.groupLo[u] >= th ? kGroupNotBelow : buf.groupHi[u] < th ? kGroupBelow : kGroupOpen;
  }

  buf.lo.resize(un);
  buf.hi.resize(un);
  buf.bounded.assign(un, 0);
  buf.exact.assign(un, 0);
  buf.fP.resize(c.usePos() ? un : 0);
  buf.fN.resize(c.useNeg() ? un : 0);
  buf.sumsP.resize(un);
  buf.sumsN.resize(un);
  buf.psa.resize(un);
  buf.nsa.resize(un);
  buf.vLo.resize(at(windows));
  buf.vHi.resize(at(windows));
  buf.best.resize(at(windows));
  buf.wanted.clear();

  // Offsets [a, b) bounded by the single-precision pass where not yet.
  const auto boundOffsets = [&](std::int64_t a, std::int64_t b) {
    while (a < b) {
      if (buf.bounded[at(a)]) {
        ++a;
        continue;
      }
      std::int64_t e = a;
      while (e < b && !buf.bounded[at(e)]) ++e;
      if (c.usePos()) {
        std::fill(buf.fP.begin() + a, buf.fP.begin() + e, 0.0f);
        addAllPoints(pt.pos, c.kindP(), c.n0, a, e, c.b0, c.width, c.rows, buf.fP.data());
      }
      if (c.useNeg()) {
        std::fill(buf.fN.begin() + a, buf.fN.begin() + e, 0.0f);
        addAllPoints(pt.neg, c.kindN(), c.n0, a, e, c.b0, c.width, c.rows, buf.fN.data());
      }
      for (std::int64_t k = a; k < e; ++k) {
        const std::size_t u = at(k);
        const float fP = c.usePos() ? buf.fP[u] : 0.0f, fN = c.useNeg() ? buf.fN[u] : 0.0f;
        double lo, hi;
        bounds(fP, fP, fN, fN, lo, hi);
        buf.lo[u] = std::max(lo, buf.tileLo[at(k / T)]);
        buf.hi[u] = std::min(hi, buf.tileHi[at(k / T)]);
        buf.bounded[u] = 1;
      }
      a = e;
    }
  };
  const auto windowBounds = [&](std::int64_t w) {
    buf.vLo[at(w)] = windowValue(buf.lo.data() + w, s, mh.CSIM, mh.DY);
    buf.vHi[at(w)] = windowValue(buf.hi.data() + w, s, mh.CSIM, mh.DY);
  };
  // The groups of buf.opening (in order) bounded window by window: their
  // offsets in as few runs as possible.
  const auto openGroups = [&] {
    std::int64_t a = 0, b = 0;
    for (const std::int64_t g : buf.opening) {
      const std::int64_t ga = g * T, gb = std::min(ga + T, windows) + s - 1;
      if (ga > b) {
        boundOffsets(a, b);
        a = ga;
      }
      b = std::max(b, gb);
    }
    boundOffsets(a, b);
    for (const std::int64_t g : buf.opening) {
      for (std::int64_t w = g * T; w < std::min(g * T + T, windows); ++w) {
        windowBounds(w);
        buf.best[at(w)] = 0;
      }
      buf.groupState[at(g)] = kGroupWindows;
    }
  };
  // Computes the wanted raw values not yet exact; their bounds become the
  // value.
  const auto computeWanted = [&] {
    std::sort(buf.wanted.begin(), buf.wanted.end());
    buf.computed.clear();
    for (const auto& [a0, b0] : buf.wanted)
      for (std::int64_t a = a0; a < b0;) {
        if (buf.exact[at(a)]) {
          ++a;
          continue;
        }
        std::int64_t b = a;
        while (b < b0 && !buf.exact[at(b)]) ++b;
        exactCurve(c, a, b, buf);
        for (std::int64_t k = a; k < b; ++k) {
          const std::size_t u = at(k);
          buf.lo[u] = buf.hi[u] = rawValue(mh, buf.psa[u], buf.nsa[u]);
          buf.exact[u] = buf.bounded[u] = 1;
        }
        buf.computed.emplace_back(a, b);
        a = b;
      }
    buf.wanted.clear();
    for (const auto& [a, b] : buf.computed)
      for (std::int64_t w = std::max<std::int64_t>(a - s + 1, 0); w < std::min(b, windows); ++w)
        if (buf.groupState[at(w / T)] == kGroupWindows) windowBounds(w);
  };
  const auto below = [&](std::int64_t w) {
    const std::uint8_t state = buf.groupState[at(w / T)];
    return state == kGroupBelow || (state == kGroupWindows && buf.vHi[at(w)] < th);
  };

  // The groups that may or may not be below PRCTH, window by window; the
  // windows that may or may not be, and the edges, exactly.
  buf.opening.clear();
  for (std::int64_t g = 0; g < groups; ++g)
    if (buf.groupState[at(g)] == kGroupOpen) buf.opening.push_back(g);
  openGroups();
  for (const std::int64_t g : buf.opening)
    for (std::int64_t w = g * T; w < std::min(g * T + T, windows); ++w)
      if (!(buf.vLo[at(w)] >= th) && !(buf.vHi[at(w)] < th)) buf.wanted.emplace_back(w, w + s);
  if (s > 1) {
    buf.wanted.emplace_back(0, std::min<std::int64_t>(s - 1, n));
    buf.wanted.emplace_back(std::max<std::int64_t>(n - s + 1, 0), n);
  }
  computeWanted();

  // Now each window is below PRCTH exactly when its upper bound is. In each
  // run of such windows, the ones that may hold the run's best value.
  for (std::int64_t w = 0; w < windows;) {
    if (!below(w)) {
      w = buf.groupState[at(w / T)] == kGroupNotBelow ? (w / T + 1) * T : w + 1;
      continue;
    }
    const std::int64_t first = w;
    double least = kInf;
    buf.candidates.clear();
    while (w < windows && below(w)) {
      const std::int64_t g = w / T;
      if (buf.groupState[at(g)] == kGroupBelow) {
        least = std::min(least, buf.groupHi[at(g)]);
        buf.candidates.emplace_back(buf.groupLo[at(g)], g);
        w = std::min(g * T + T, windows);
      } else {
        least = std::min(least, buf.vHi[at(w)]);
        ++w;
      }
    }
    // The lowest lower bounds first, one group at a time while the least
    // upper bound falls; then, in place order, the rest whose lower bound is
    // not above it, together (it can only fall further).
    for (std::size_t alone = 0; alone < kOpenedAlone; ++alone) {
      std::erase_if(buf.candidates, [&](const auto& e) { return e.first > least; });
      if (buf.candidates.empty()) break;
      const auto lowest = std::min_element(buf.candidates.begin(), buf.candidates.end());
      const std::int64_t g = lowest->second;
      buf.candidates.erase(lowest);
      buf.opening.assign(1, g);
      openGroups();
      for (std::int64_t v = g * T; v < std::min(g * T + T, windows); ++v) least = std::min(least, buf.vHi[at(v)]);
    }
    buf.opening.clear();
    for (const auto& [lo, g] : buf.candidates)
      if (!(lo > least)) buf.opening.push_back(g);
    openGroups();
    for (const std::int64_t g : buf.opening)
      for (std::int64_t v = g * T; v < std::min(g * T + T, windows); ++v) least = std::min(least, buf.vHi[at(v)]);
    for (std::int64_t v = first; v < w; ++v) {
      if (buf.groupState[at(v / T)] != kGroupWindows) {
        v = (v / T + 1) * T - 1;
        continue;
      }
      if (!(buf.vLo[at(v)] > least)) {
        buf.best[at(v)] = 1;
        buf.wanted.emplace_back(v, v + s);
      }
    }
  }
  computeWanted();

  // The stream: the windows reaching back into the part before, this part's
  // windows, and the raw values its next windows read.
  for (std::int64_t k = 0; k < std::min<std::int64_t>(s - 1, n); ++k) stream.push(buf.lo[at(k)]);
  std::int64_t pass0 = 0, pass1 = 0;
  bool passBelow = false;
  const auto flush = [&] {
    if (pass1 > pass0) stream.pass(c.n0 + pass0, c.n0 + pass1, passBelow);
    pass0 = pass1;
  };
  const auto pass = [&](std::int64_t w0, std::int64_t w1, bool isBelow) {
    if (pass1 > pass0 && (passBelow != isBelow || pass1 != w0)) flush();
    if (pass1 == pass0) {
      pass0 = w0;
      passBelow = isBelow;
    }
    pass1 = w1;
  };
  for (std::int64_t w = 0; w < windows;) {
    const std::uint8_t state = buf.groupState[at(w / T)];
    if (state != kGroupWindows) {
      const std::int64_t end = std::min((w / T + 1) * T, windows);
      pass(w, end, state == kGroupBelow);
      w = end;
      continue;
    }
    if (!(buf.vHi[at(w)] < th)) {
      pass(w, w + 1, false);
    } else if (buf.best[at(w)]) {
      flush();
      stream.window(c.n0 + w, buf.lo.data() + w);
    } else {
      pass(w, w + 1, true);
    }
    ++w;
  }
  flush();
  if (s > 1) {
    const std::int64_t count = std::min<std::int64_t>(s - 1, n);
    stream.tail(c.n0 + n, buf.lo.data() + (n - count), count);
  }
}

}  // namespace

ScanEnvironment ScanEnvironment::from(const AppState& st, const StopToken& stop) {
  ScanEnvironment env;
  env.waveDir = st.GPR.WAVEDIR.str();
  env.rawSettings = st.GPR;
  env.gccal = st.GCCAL;
  env.blockBytes = st.GMAXMLOAD > 0 ? std::min(st.GMAXMLOAD, kMaxBlockBytes) : kMaxBlockBytes;
  env.stop = stop;
  env.minHitGapMs = parseReal(st.options().text("EHitGap")).value_or(0.0);
  return env;
}

void keepBestHitPerGap(TISQ& hits, std::int64_t gap) {
  if (gap <= 0 || hits.size() < 2) return;
  std::vector<std::size_t> order(hits.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return hits[a].SIM < hits[b].SIM; });
  std::set<std::int64_t> kept;
  std::vector<bool> keep(hits.size(), false);
  for (std::size_t i : order) {
    const std::int64_t t = hits[i].ICOO.T1;
    const auto next = kept.lower_bound(t);
    if (next != kept.end() && *next - t < gap) continue;
    if (next != kept.begin() && t - *std::prev(next) < gap) continue;
    kept.insert(t);
    keep[i] = true;
  }
  TISQ out;
  out.reserve(kept.size());
  for (std::size_t i = 0; i < hits.size(); ++i)
    if (keep[i]) out.push_back(std::move(hits[i]));
  hits = std::move(out);
}

namespace {

// Why a recording is not searched with a group: "<wave>: Skipped: its sample
// rate gives a bandwidth of 250000 Hz; the terminal's is 192000 Hz (name)".
std::string bandwidthSkip(const std::string& wave, std::int64_t fileFmax, const TTIL& group) {
  std::string names;
  for (const auto& t : group)
    if (t) names += (names.empty() ? "" : ", ") + t->NAME;
  return wave + ": Skipped: its sample rate gives a bandwidth of " + std::to_string(fileFmax) + " Hz; the terminal" +
         (group.size() > 1 ? "s'" : "'s") + " is " + std::to_string(group.front()->CH.WH.FMAX) + " Hz (" + names + ")";
}

}  // namespace

void GENTISR(const ScanEnvironment& env, const std::string& wave, std::int64_t LT1, std::int64_t LT2, std::int64_t CCH,
             const TTIL& group, TISQ& out, ScanContext& ctx) {
  const auto running = [&] { return !env.stop.stopRequested(); };
  if (!running() || group.empty() || !group.front()) return;
  NullUI silent;
  UI& ui = ctx.ui ? *ctx.ui : silent;
  const TTERMINAL& first = *group.front();

  // The file must have the group's bandwidth and hold its environment width.
  const std::string path = joinPath(env.waveDir, wave);
  TWH wh;
  if (!readWaveHeaderFile(path, env.rawSettings, wh, ui)) return;  // the reader said why
  if (wh.FMAX != first.CH.WH.FMAX) {
    const std::string why = bandwidthSkip(wave, wh.FMAX, group);
    if (ctx.skipsReported.insert(why).second) ui.message(why);
    return;
  }
  if (wh.DCSIZE < DX2DT(first.MH.SW, first.CH)) return;

  const double sdt = first.CH.SDT;
  if (!(sdt > 0)) return;
  const std::int64_t xtotal = roundEven(static_cast<double>(LT2 - LT1) / sdt);
  const std::int64_t cdt = roundEven(static_cast<double>(xtotal) * sdt);
  if (xtotal < 1 || cdt < first.CH.DFTWW) return;  // less than one transform window

  TCH ch = first.CH;
  ch.WH = wh;
  ch.ROOT = toStoredSeparators(wave);
  ch.CCH = static_cast<std::int32_t>(CCH);
  ch.T1 = LT1;
  ch.DT = cdt;
  const std::string_view mode = ch.MODE.view();
  const std::int32_t bins = mode == "TEA" ? 128 : ch.DFTWW / 2;

  // The curves are kept for drawing when the group is one terminal.
  const bool keepCurves = ctx.keepCurves && group.size() == 1;
  ctx.curves = DistanceCurves{};

  // Points of every terminal, with the bins they read mapped onto block rows.
  std::map<std::int32_t, std::int32_t> rowOf;
  std::vector<PreparedTerminal> terms(group.size());
  std::int32_t reach = 0;
  for (std::size_t ti = 0; ti < group.size(); ++ti) {
    PreparedTerminal& pt = terms[ti];
    pt.t = group[ti].get();
    if (!pt.t) continue;
    const TMH& mh = pt.t->MH;
    pt.offsets = (xtotal - 1) - mh.MW;
    if (pt.offsets <= 10) continue;  // not searched: too few offsets beyond its width
    bool fits = true;
    auto prepare = [&](const TPA& pa, std::vector<PreparedPoint>& dst) {
      for (const TPF& p : pa) {
        if (p.X < 0 || p.Y < 0 || p.Y >= bins || p.X + pt.offsets > xtotal) fits = false;
        dst.push_back({p.X, p.Y, 0, p.Z});
        pt.maxX = std::max(pt.maxX, p.X);
      }
    };
    prepare(pt.t->PPA, pt.pos);
    if (mh.BGND > 0) prepare(pt.t->NPA, pt.neg);
    if (!fits) continue;  // a point outside the matrix: the terminal cannot be laid on it
    for (auto* list : {&pt.pos, &pt.neg})
      for (auto& p : *list) p.row = rowOf.try_emplace(p.y, static_cast<std::int32_t>(rowOf.size())).first->second;
    const double du = CH2DU(pt.t->CH);
    pt.c0 = du != 0 ? 1.0 / du : 0.0;
    pt.bounded = mh.PRCCP >= 0 && mh.PRCCN >= 0 && pt.c0 >= 0 && mh.CSIM > 0 && mh.PRCTH <= 10000.0 &&
                 std::isfinite(mh.PRCCP) && std::isfinite(mh.PRCCN) && std::isfinite(pt.c0) && std::isfinite(mh.CSIM) &&
                 std::isfinite(mh.DY) && std::max(pt.pos.size(), pt.neg.size()) < (std::size_t{1} << 16);
    for (const auto* list : {&pt.pos, &pt.neg})
      for (const PreparedPoint& p : *list)
        if (static_cast<double>(static_cast<float>(p.z)) != p.z) pt.bounded = false;
    pt.stream = std::make_unique<CurveStream>(mh, pt.offsets, keepCurves ? &ctx.curves.ISA : nullptr);
    reach = std::max(reach, pt.maxX + 1);
    const auto byRow = [](const PreparedPoint& a, const PreparedPoint& b) {
      return std::pair(a.row, a.x) < std::pair(b.row, b.x);
    };
    pt.posByRow = pt.pos;
    pt.negByRow = pt.neg;
    std::sort(pt.posByRow.begin(), pt.posByRow.end(), byRow);
    std::sort(pt.negByRow.begin(), pt.negByRow.end(), byRow);
  }

  std::int64_t width = roundEven(static_cast<double>(env.blockBytes) / (static_cast<double>(ch.DFTWW) * 8.0));
  width = std::max<std::int64_t>(width, reach + 64);

  std::vector<std::int32_t> binOfRow(rowOf.size());
  for (const auto& [y, r] : rowOf) binOfRow[static_cast<std::size_t>(r)] = y;

  MappedFile audio = MappedFile::openRead(path);
  const SpectralSource src{&audio, env.gccal};
  bool stopped = false;
  std::vector<std::uint8_t> searchedByBounds;
  for (;;) {
    std::int64_t b0 = xtotal;
    for (const auto& pt : terms)
      if (pt.active()) b0 = std::min(b0, pt.next);
    if (b0 >= xtotal) break;
    const std::int64_t w = std::min(width, xtotal - b0);
    // Only the used bins, straight into their rows; a mode that computes
    // nothing leaves the rows 0.
    ctx.rows.resize(static_cast<std::size_t>(rowOf.size() * w));
    FGENAROWS(ch, ColumnSpan{b0, w}, src, binOfRow, ctx.rows.data(), ctx.spectral);

    // The tile bounds of the terminals searched by bounds.
    searchedByBounds.assign(terms.size(), 0);
    for (std::size_t ti = 0; ti < terms.size(); ++ti) {
      const PreparedTerminal& pt = terms[ti];
      searchedByBounds[ti] = pt.active() && pt.bounded && !keepCurves && partEnd(pt, b0, w) > pt.next;
    }
    tileSums(terms, searchedByBounds, b0, w, reach, rowOf.size(), ctx.rows, ctx.extremes);

    for (auto& pt : terms) {
      if (!pt.active()) continue;
      const std::int64_t end = partEnd(pt, b0, w);
      if (end > pt.next) {
        const std::int64_t n = end - pt.next;
        const CurvePart part{pt, pt.next, n, b0, w, ctx.rows};
        if (pt.bounded && !keepCurves) {
          boundedCurve(part, ctx.matching, *pt.stream);
        } else {
          fullCurve(part, ctx.matching);
          for (std::int64_t k = 0; k < n; ++k) pt.stream->push(ctx.matching.raw[static_cast<std::size_t>(k)]);
        }
        if (keepCurves) {
          ctx.curves.PSA.insert(ctx.curves.PSA.end(), ctx.matching.psa.begin(), ctx.matching.psa.end());
          ctx.curves.NSA.insert(ctx.curves.NSA.end(), ctx.matching.nsa.begin(), ctx.matching.nsa.end());
        }
        pt.next = end;
        if (pt.next >= pt.offsets) pt.stream->finish();
      }
      if (!running()) {
        stopped = true;
        break;
      }
    }
    if (stopped) break;
  }

  for (const auto& pt : terms) {
    if (!pt.stream) continue;
    const TMH& mh = pt.t->MH;
    const std::size_t first = out.size();
    for (const auto& [ib, best] : pt.stream->hits()) {
      TTINST inst;
      INITTINST(inst);
      inst.WAVE = wave;
      inst.CCH = static_cast<std::int32_t>(CCH);
      inst.TRMNAME = pt.t->NAME;
      inst.SIM = best;
      inst.ICOO.T1 = static_cast<std::int32_t>(LT1 + roundEven(static_cast<double>(ib + 1) * sdt));
      inst.ICOO.DT = static_cast<std::int32_t>(roundEven(mh.MW * sdt));
      inst.ICOO.FTOP = B2F(mh.MT, pt.t->CH);
      inst.ICOO.DF = MH2DF(mh.MH, pt.t->CH);
      inst.PCI.VMODE = 0;
      out.push_back(std::move(inst));
    }
    if (env.minHitGapMs != 0 && out.size() - first > 1) {
      const std::int64_t length = roundEven(mh.MW * sdt);
      const std::int64_t gap = env.minHitGapMs < 0 ? length : MS2T(env.minHitGapMs, wh.SPS);
      TISQ mine(std::make_move_iterator(out.begin() + static_cast<std::ptrdiff_t>(first)),
                std::make_move_iterator(out.end()));
      out.resize(first);
      keepBestHitPerGap(mine, gap);
      std::move(mine.begin(), mine.end(), std::back_inserter(out));
    }
  }
}

}  // namespace stridula
