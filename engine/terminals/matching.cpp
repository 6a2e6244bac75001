#include "terminals/matching.h"

#include <algorithm>
#include <cmath>
#include <iterator>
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
    ring_[static_cast<std::size_t>(m % s_)] = raw;
    const std::int64_t k = m - s_ + 1;
    if (k < 0 || k > length_ - s_ - 1) return;
    double sum = 0;
    for (int t = 0; t < s_; ++t) sum += ring_[static_cast<std::size_t>((k + t) % s_)];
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
  std::unique_ptr<CurveStream> stream;
  bool active() const { return stream != nullptr && next < offsets; }
};

// The distance of one cell to a point's value: |z - v|, or with pruning
// z - v when z > v, else 1 (positive points) and v - z when v > z, else 1
// (negative points).
enum DistanceKind { kAbsolute = 0, kPrunedPositive = 1, kPrunedNegative = 2 };

template <int Kind>
[[gnu::always_inline]] inline double distance(double z, double v) {
  if constexpr (Kind == kAbsolute) return std::fabs(z - v);
  if constexpr (Kind == kPrunedPositive) return z > v ? z - v : 1.0;
  return v > z ? v - z : 1.0;
}

// sums[k] += distance(z[j], rows[j][k]) for j = 0 .. N-1, in that order: each
// sum is loaded and stored once for N points, and still takes its points in
// point order (the same additions as one point at a time).
template <int N, int Kind>
[[gnu::always_inline]] inline void addPoints(double* sums, const float* const* rows, const double* z, std::int64_t n) {
  const float* r[N];
  double zz[N];
  for (int j = 0; j < N; ++j) {
    r[j] = rows[j];
    zz[j] = z[j];
  }
  for (std::int64_t k = 0; k < n; ++k) {
    double s = sums[k];
    for (int j = 0; j < N; ++j) s += distance<Kind>(zz[j], static_cast<double>(r[j][k]));
    sums[k] = s;
  }
}

template <int Kind>
[[gnu::always_inline]] inline void addPointsOfKind(double* sums, const float* const* rows, const double* z, int count,
                                                   std::int64_t n) {
  switch (count) {
    case 1:
      addPoints<1, Kind>(sums, rows, z, n);
      break;
    case 2:
      addPoints<2, Kind>(sums, rows, z, n);
      break;
    case 3:
      addPoints<3, Kind>(sums, rows, z, n);
      break;
    case 4:
      addPoints<4, Kind>(sums, rows, z, n);
      break;
    case 5:
      addPoints<5, Kind>(sums, rows, z, n);
      break;
    case 6:
      addPoints<6, Kind>(sums, rows, z, n);
      break;
    case 7:
      addPoints<7, Kind>(sums, rows, z, n);
      break;
    default:
      addPoints<8, Kind>(sums, rows, z, n);
      break;
  }
}

constexpr int kPointsPerPass = 8;

// Adds the distances of `count` (1 .. kPointsPerPass) points to n sums.
__attribute__((target_clones("avx512f", "avx2", "default"))) void addDistances(double* sums, const float* const* rows,
                                                                               const double* z, int count,
                                                                               std::int64_t n, int kind) {
  if (kind == kAbsolute)
    addPointsOfKind<kAbsolute>(sums, rows, z, count, n);
  else if (kind == kPrunedPositive)
    addPointsOfKind<kPrunedPositive>(sums, rows, z, count, n);
  else
    addPointsOfKind<kPrunedNegative>(sums, rows, z, count, n);
}

// One distance curve over offsets [n0, n0 + n) of a block starting at column b0.
void distanceCurve(const std::vector<PreparedPoint>& points, bool negative, const TMH& mh, double weight, double c0,
                   std::int64_t n0, std::int64_t n, std::int64_t b0, std::int64_t width, const std::vector<float>& rows,
                   std::vector<double>& sums, double* out) {
  sums.assign(static_cast<std::size_t>(n), 0.0);
  const int kind = mh.CORR != 1 ? kAbsolute : negative ? kPrunedNegative : kPrunedPositive;
  // Offsets in tiles whose sums stay in the first-level cache while every
  // point is added, several points per pass over the tile.
  constexpr std::int64_t kTile = 1024;
  const float* batchRows[kPointsPerPass];
  double batchZ[kPointsPerPass];
  for (std::int64_t t0 = 0; t0 < n; t0 += kTile) {
    const std::int64_t len = std::min(kTile, n - t0);
    for (std::size_t i = 0; i < points.size(); i += kPointsPerPass) {
      const int count = static_cast<int>(std::min<std::size_t>(kPointsPerPass, points.size() - i));
      for (int j = 0; j < count; ++j) {
        const PreparedPoint& p = points[i + static_cast<std::size_t>(j)];
        batchRows[j] = rows.data() + static_cast<std::int64_t>(p.row) * width + (p.x + n0 - b0) + t0;
        batchZ[j] = p.z;
      }
      addDistances(sums.data() + t0, batchRows, batchZ, count, len, kind);
    }
  }
  const double count = static_cast<double>(points.size());
  for (std::int64_t k = 0; k < n; ++k) out[k] = sums[static_cast<std::size_t>(k)] / count * weight * c0;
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
    pt.stream = std::make_unique<CurveStream>(mh, pt.offsets, keepCurves ? &ctx.curves.ISA : nullptr);
    reach = std::max(reach, pt.maxX + 1);
  }

  std::int64_t width = roundEven(static_cast<double>(env.blockBytes) / (static_cast<double>(ch.DFTWW) * 8.0));
  width = std::max<std::int64_t>(width, reach + 64);

  MappedFile audio = MappedFile::openRead(path);
  const SpectralSource src{&audio, env.gccal};
  std::vector<double> psa, nsa;
  bool stopped = false;
  for (;;) {
    std::int64_t b0 = xtotal;
    for (const auto& pt : terms)
      if (pt.active()) b0 = std::min(b0, pt.next);
    if (b0 >= xtotal) break;
    const std::int64_t w = std::min(width, xtotal - b0);
    // The columns of the previous block are reused (zeroed: columns the
    // transform does not reach stay 0) instead of being allocated again.
    for (TSINGLEA& col : ctx.block) std::fill(col.begin(), col.end(), 0.0f);
    FGENACOLUMNS(ch, ColumnSpan{b0, w}, src, ctx.block, ctx.spectral);
    ctx.rows.assign(static_cast<std::size_t>(rowOf.size() * w), 0.0f);
    if (static_cast<std::int64_t>(ctx.block.size()) == w) {
      // Rows out of columns, a few columns at a time so that the columns being
      // read stay in the cache.
      constexpr std::int64_t kChunk = 32;
      for (std::int64_t c0 = 0; c0 < w; c0 += kChunk) {
        const std::int64_t c1 = std::min(w, c0 + kChunk);
        for (const auto& [y, r] : rowOf) {
          float* dst = ctx.rows.data() + static_cast<std::int64_t>(r) * w;
          for (std::int64_t c = c0; c < c1; ++c) {
            const TSINGLEA& col = ctx.block[static_cast<std::size_t>(c)];
            if (static_cast<std::size_t>(y) < col.size()) dst[c] = col[static_cast<std::size_t>(y)];
          }
        }
      }
    }

    for (auto& pt : terms) {
      if (!pt.active()) continue;
      const std::int64_t end = std::min(pt.offsets, b0 + w - pt.maxX);
      if (end > pt.next) {
        const TMH& mh = pt.t->MH;
        const std::int64_t n = end - pt.next;
        psa.assign(static_cast<std::size_t>(n), 1.0);
        nsa.assign(static_cast<std::size_t>(n), 1.0);
        if (!pt.pos.empty())
          distanceCurve(pt.pos, false, mh, mh.PRCCP, pt.c0, pt.next, n, b0, w, ctx.rows, ctx.sums, psa.data());
        if (mh.BGND > 0 && !pt.neg.empty())
          distanceCurve(pt.neg, true, mh, mh.PRCCN, pt.c0, pt.next, n, b0, w, ctx.rows, ctx.sums, nsa.data());
        for (std::int64_t k = 0; k < n; ++k) {
          const double raw = mh.BGND != 0 ? std::fabs((psa[k] + nsa[k]) * 0.5) : psa[k];
          pt.stream->push(raw);
        }
        if (keepCurves) {
          ctx.curves.PSA.insert(ctx.curves.PSA.end(), psa.begin(), psa.end());
          ctx.curves.NSA.insert(ctx.curves.NSA.end(), nsa.begin(), nsa.end());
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
