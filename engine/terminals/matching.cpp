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
#include "util/messages.h"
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
  std::unique_ptr<CurveStream> stream;
  bool active() const { return stream != nullptr && next < offsets; }
};

// The distance of one cell to a point's value: |z - v|, or with pruning
// z - v when z > v, else 1 (positive points) and v - z when v > z, else 1
// (negative points).
enum DistanceKind { kAbsolute = 0, kPrunedPositive = 1, kPrunedNegative = 2 };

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
  int kindP() const { return mh().CORR != 1 ? kAbsolute : kPrunedPositive; }
  int kindN() const { return mh().CORR != 1 ? kAbsolute : kPrunedNegative; }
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

// The raw values of the part that a scan's hits depend on, in buf.raw: exact
// where it matters, a lower bound elsewhere.
//
// A first pass sums every point's distance in single precision. Since each
// distance is >= 0 and every point value is a float, that sum S_f bounds the
// double sum S of the measure: |S_f - S| <= 2 (n + 2) 2^-24 S_f (n points; the
// rounding of n float additions and of each float distance, plus that of the
// double sum), with an absolute 2^-149 per point for subnormal values. The
// steps after the sum (division by the count, the weight, c0, the combination,
// the smoothing sum, CSIM > 0 and DY) are monotonic and round monotonically,
// so the same steps applied to the bounds bound each window's value v.
//
// Then exactly (every point, in point order, in double) are computed the raw
// values of: the first and last SMOOTH - 1 offsets (their windows reach into
// the neighbouring parts), every window whose bounds straddle PRCTH (whether
// it is in a run), and every window of a run of windows below PRCTH whose
// lower bound is not above the least upper bound in that run (it may hold the
// run's best value). Elsewhere the lower bound is stored: a window the stream
// then sees has a value within its bounds, so it is below PRCTH exactly when
// the measure is, and inside a run it stays above the run's best value. Runs,
// their best values and places are therefore those of the measure itself.
void boundedCurve(const CurvePart& c, MatchingBuffers& buf) {
  const TMH& mh = c.mh();
  const std::int64_t n = c.n;
  const std::size_t un = static_cast<std::size_t>(n);
  const int s = mh.SMOOTH > 1 ? mh.SMOOTH : 1;
  buf.fP.assign(c.usePos() ? un : 0, 0.0f);
  buf.fN.assign(c.useNeg() ? un : 0, 0.0f);
  if (c.usePos()) addAllPoints(c.pt.pos, c.kindP(), c.n0, 0, n, c.b0, c.width, c.rows, buf.fP.data());
  if (c.useNeg()) addAllPoints(c.pt.neg, c.kindN(), c.n0, 0, n, c.b0, c.width, c.rows, buf.fN.data());

  const double countP = static_cast<double>(c.pt.pos.size()), countN = static_cast<double>(c.pt.neg.size());
  const double epsP = 2.0 * (countP + 2) * 0x1p-24, epsN = 2.0 * (countN + 2) * 0x1p-24;
  const double absP = (countP + 1) * 0x1p-149, absN = (countN + 1) * 0x1p-149;
  constexpr double kInf = std::numeric_limits<double>::infinity();
  buf.lo.resize(un);
  buf.hi.resize(un);
  for (std::size_t k = 0; k < un; ++k) {
    double psaLo = 1.0, psaHi = 1.0, nsaLo = 1.0, nsaHi = 1.0;
    if (c.usePos()) {
      const double f = buf.fP[k];
      const bool finite = std::isfinite(f);
      psaLo = finite ? std::max(0.0, f * (1 - epsP) - absP) / countP * mh.PRCCP * c.pt.c0 : 0.0;
      psaHi = finite ? (f * (1 + epsP) + absP) / countP * mh.PRCCP * c.pt.c0 : kInf;
    }
    if (c.useNeg()) {
      const double f = buf.fN[k];
      const bool finite = std::isfinite(f);
      nsaLo = finite ? std::max(0.0, f * (1 - epsN) - absN) / countN * mh.PRCCN * c.pt.c0 : 0.0;
      nsaHi = finite ? (f * (1 + epsN) + absN) / countN * mh.PRCCN * c.pt.c0 : kInf;
    }
    buf.lo[k] = rawValue(mh, psaLo, nsaLo);
    buf.hi[k] = rawValue(mh, psaHi, nsaHi);
  }

  buf.sumsP.resize(un);
  buf.sumsN.resize(un);
  buf.psa.resize(un);
  buf.nsa.resize(un);
  buf.exact.assign(un, 0);
  buf.want.assign(un, 0);
  // Computes the wanted raw values not yet exact; their bounds become the
  // value. The runs computed are kept in buf.computed.
  const auto computeWanted = [&] {
    buf.computed.clear();
    for (std::int64_t a = 0; a < n;) {
      if (!buf.want[static_cast<std::size_t>(a)]) {
        ++a;
        continue;
      }
      std::int64_t b = a;
      while (b < n && buf.want[static_cast<std::size_t>(b)]) ++b;
      exactCurve(c, a, b, buf);
      for (std::int64_t k = a; k < b; ++k) {
        const std::size_t u = static_cast<std::size_t>(k);
        buf.lo[u] = buf.hi[u] = rawValue(mh, buf.psa[u], buf.nsa[u]);
        buf.exact[u] = 1;
        buf.want[u] = 0;
      }
      buf.computed.emplace_back(a, b);
      a = b;
    }
  };
  const auto want = [&](std::int64_t w) {
    for (int t = 0; t < s; ++t) {
      const std::size_t u = static_cast<std::size_t>(w + t);
      if (!buf.exact[u]) buf.want[u] = 1;
    }
  };
  // Windows inside the part that the stream turns into curve values: with
  // smoothing, those starting at offsets 0 .. LDX - SMOOTH - 1 of the curve.
  const std::int64_t lastWindow = s == 1 ? c.pt.offsets - 1 : c.pt.offsets - s - 1;
  const std::int64_t windows = std::clamp<std::int64_t>(lastWindow - c.n0 + 1, 0, std::max<std::int64_t>(0, n - s + 1));
  buf.vLo.resize(static_cast<std::size_t>(windows));
  buf.vHi.resize(static_cast<std::size_t>(windows));
  const auto windowBounds = [&](std::int64_t w0, std::int64_t w1) {
    for (std::int64_t w = std::max<std::int64_t>(w0, 0); w < std::min(w1, windows); ++w) {
      const std::size_t u = static_cast<std::size_t>(w);
      buf.vLo[u] = windowValue(buf.lo.data() + w, s, mh.CSIM, mh.DY);
      buf.vHi[u] = windowValue(buf.hi.data() + w, s, mh.CSIM, mh.DY);
    }
  };

  // The edges, and the windows that may or may not be in a run.
  for (std::int64_t k = 0; k < n; ++k)
    if (k < s - 1 || k > n - s) buf.want[static_cast<std::size_t>(k)] = 1;
  windowBounds(0, windows);
  for (std::int64_t w = 0; w < windows; ++w) {
    const std::size_t u = static_cast<std::size_t>(w);
    if (!(buf.vLo[u] >= mh.PRCTH) && !(buf.vHi[u] < mh.PRCTH)) want(w);
  }
  computeWanted();
  for (const auto& [a, b] : buf.computed) windowBounds(a - s + 1, b);
  // Now each window is below PRCTH exactly when its upper bound is. In each
  // run of such windows, the ones that may hold the run's best value.
  for (std::int64_t w0 = 0; w0 < windows;) {
    if (!(buf.vHi[static_cast<std::size_t>(w0)] < mh.PRCTH)) {
      ++w0;
      continue;
    }
    std::int64_t w1 = w0;
    double least = kInf;
    while (w1 < windows && buf.vHi[static_cast<std::size_t>(w1)] < mh.PRCTH)
      least = std::min(least, buf.vHi[static_cast<std::size_t>(w1++)]);
    for (std::int64_t w = w0; w < w1; ++w)
      if (!(buf.vLo[static_cast<std::size_t>(w)] > least)) want(w);
    w0 = w1;
  }
  computeWanted();
  buf.raw.assign(buf.lo.begin(), buf.lo.end());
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
  if (!readWaveHeaderFile(path, env.rawSettings, wh, ui)) wh = TWH{};
  if (wh.FMAX != first.CH.WH.FMAX) {
    EEE(ui, "File " + wave + " has a bandwidth of " + std::to_string(wh.FMAX) + " Hz!");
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
                 std::isfinite(mh.PRCCP) && std::isfinite(mh.PRCCN) && std::isfinite(pt.c0) &&
                 std::max(pt.pos.size(), pt.neg.size()) < (std::size_t{1} << 16);
    for (const auto* list : {&pt.pos, &pt.neg})
      for (const PreparedPoint& p : *list)
        if (static_cast<double>(static_cast<float>(p.z)) != p.z) pt.bounded = false;
    pt.stream = std::make_unique<CurveStream>(mh, pt.offsets, keepCurves ? &ctx.curves.ISA : nullptr);
    reach = std::max(reach, pt.maxX + 1);
  }

  std::int64_t width = roundEven(static_cast<double>(env.blockBytes) / (static_cast<double>(ch.DFTWW) * 8.0));
  width = std::max<std::int64_t>(width, reach + 64);

  std::vector<std::int32_t> binOfRow(rowOf.size());
  for (const auto& [y, r] : rowOf) binOfRow[static_cast<std::size_t>(r)] = y;

  MappedFile audio = MappedFile::openRead(path);
  const SpectralSource src{&audio, env.gccal};
  bool stopped = false;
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

    for (auto& pt : terms) {
      if (!pt.active()) continue;
      const std::int64_t end = std::min(pt.offsets, b0 + w - pt.maxX);
      if (end > pt.next) {
        const std::int64_t n = end - pt.next;
        const CurvePart part{pt, pt.next, n, b0, w, ctx.rows};
        if (pt.bounded && !keepCurves)
          boundedCurve(part, ctx.matching);
        else
          fullCurve(part, ctx.matching);
        for (std::int64_t k = 0; k < n; ++k) pt.stream->push(ctx.matching.raw[static_cast<std::size_t>(k)]);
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
