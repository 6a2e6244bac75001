#include "spectral/matrix.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "audio/wave_access.h"
#include "spectral/array_ops.h"
#include "spectral/windows.h"
#include "util/numformat.h"

namespace stridula {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;

// Frames the mapping really holds (a file may have shrunk since its header was read).
std::int64_t framesAvailable(const TWH& wh, const MappedFile& audio) {
  const std::int64_t frameBytes = static_cast<std::int64_t>(wh.NOC) * (wh.BPS / 8);
  if (frameBytes <= 0 || static_cast<std::int64_t>(audio.size()) <= wh.OFFSET) return 0;
  return std::min<std::int64_t>(wh.DCSIZE, (static_cast<std::int64_t>(audio.size()) - wh.OFFSET) / frameBytes);
}

bool readable(const TCH& ch) {
  return ch.CCH >= 1 && ch.CCH <= ch.WH.NOC && (ch.WH.BPS == 16 || ch.WH.BPS == 24 || ch.WH.BPS == 32);
}

// Releases the mapped pages a pass has left behind, every 2 MB, so that a
// pass over an hour of audio holds its matrix and a few MB, not the recording.
class PageReleaser {
 public:
  PageReleaser(const MappedFile& audio, const TWH& wh)
      : audio_(audio), offset_(wh.OFFSET), frameBytes_(static_cast<std::int64_t>(wh.NOC) * (wh.BPS / 8)) {}
  // The pass will not read frames before `frame` again.
  void passed(std::int64_t frame) {
    const std::int64_t at = offset_ + frame * frameBytes_;
    if (at - dropped_ < kStep) return;
    audio_.dropPages(static_cast<std::size_t>(dropped_), static_cast<std::size_t>(at));
    dropped_ = at;
  }

 private:
  static constexpr std::int64_t kStep = 2 << 20;
  const MappedFile& audio_;
  std::int64_t offset_, frameBytes_;
  std::int64_t dropped_ = 0;
};

// What happens to each computed spectrum column before it is stored.
struct ColumnPost {
  bool phase = false;  // store atan2(im, re) + pi instead of the magnitude
  int lilo = -1;       // energy scale applied to the stored magnitudes, -1 none
  double gccal = 0;
  bool clip = false;  // negative values become 0
};

__attribute__((target_clones("avx512f", "avx2", "default"))) void applyWindow(const float* x, const float* w, int n,
                                                                              float* out) {
  for (int i = 0; i < n; ++i) out[i] = x[i] * w[i];
}

// Frames converted at once for the windows of consecutive columns: each frame
// is read and converted once, not once for every window it falls in.
constexpr std::int64_t kConvertedFrames = 16384;

__attribute__((target_clones("avx512f", "avx2", "default"))) void magnitudes(const Complexf* X, int bins, float invN,
                                                                             float* out) {
  const float* p = reinterpret_cast<const float*>(X);
  for (int k = 0; k < bins; ++k) {
    const float re = p[2 * k], im = p[2 * k + 1];
    out[k] = std::sqrt(re * re + im * im) * invN;
  }
}

// Computes the unscaled spectrum of window length n (n/2 + 1 values) of every
// column j of the span inside the computable range and calls spectrum(j, X);
// calls outside(j) for the other columns.
template <typename Spectrum, typename Outside>
void forEachSpectrum(const TCH& ch, const SpectralSource& src, int n, ColumnSpan span, SpectralContext& ctx,
                     Spectrum spectrum, Outside outside) {
  const std::int64_t columns = span.count;
  const int bins = n / 2;
  const std::int64_t frames = framesAvailable(ch.WH, *src.audio);
  const ColumnRange range = readable(ch) ? spectralColumns(ch, n, frames) : ColumnRange{};
  const DftPlan& plan = DftPlan::forLength(n);
  const std::vector<float>& w = cachedWindow(ch.WF, n);
  ctx.samples.resize(static_cast<std::size_t>(n));
  ctx.spectrum.resize(static_cast<std::size_t>(n / 2 + 1));
  PageReleaser releaser(*src.audio, ch.WH);
  // ctx.converted holds frames [have, have + held) of the channel, times the
  // gain: exactly the values a read of each window alone gives.
  std::int64_t have = 0, held = 0;
  for (std::int64_t j = 0; j < columns; ++j) {
    const std::int64_t g = span.first + j;  // column of the whole view
    if (g < range.first || g >= range.end) {
      outside(j);
      continue;
    }
    const std::int64_t start = ch.T1 - bins + roundEven(static_cast<double>(g) * ch.SDT);
    if (start < have || start + n > have + held) {
      // The window and what follows it, never fewer frames than the window
      // and never beyond the file's frames for the rest.
      have = start;
      held = std::max<std::int64_t>(n, std::min(std::max<std::int64_t>(kConvertedFrames, n), frames - start));
      ctx.converted.resize(static_cast<std::size_t>(held));
      readChannelBlock(src.audio->data(), ch.WH, ch.CCH, have, held, static_cast<float>(ch.GAIN), ctx.converted.data());
    }
    releaser.passed(start);
    const float* x = ctx.converted.data() + (start - have);
    if (ch.WF != 0)
      applyWindow(x, w.data(), n, ctx.samples.data());
    else
      std::copy(x, x + n, ctx.samples.data());
    plan.forwardUnscaled(ctx.samples.data(), ctx.spectrum.data());
    spectrum(j, static_cast<const Complexf*>(ctx.spectrum.data()));
  }
}

// Computes the spectrum of window length n of every column j into dst(j)
// (B = n/2 values; columns outside the computable range get `fill`), then
// calls done(j).
template <typename Dst, typename Done>
void spectraOfWidth(const TCH& ch, const SpectralSource& src, int n, ColumnSpan span, const ColumnPost& post,
                    SpectralContext& ctx, Dst dstFor, Done done) {
  const int bins = n / 2;
  const float fill = post.phase ? kPi : 0.0f;
  const float invN = 1.0f / static_cast<float>(n);
  forEachSpectrum(
      ch, src, n, span, ctx,
      [&](std::int64_t j, const Complexf* X) {
        float* dst = dstFor(j);
        if (post.phase) {
          for (int k = 0; k < bins; ++k) dst[k] = std::atan2(X[k].imag(), X[k].real()) + kPi;
        } else {
          if (post.lilo >= 0)
            scaledMagnitudes(X, bins, invN, post.lilo, post.gccal, post.clip, dst);
          else
            magnitudes(X, bins, invN, dst);
        }
        done(j);
      },
      [&](std::int64_t j) {
        float* dst = dstFor(j);
        std::fill(dst, dst + bins, fill);
        done(j);
      });
}

template <typename Dst>
void spectraOfWidth(const TCH& ch, const SpectralSource& src, int n, ColumnSpan span, const ColumnPost& post,
                    SpectralContext& ctx, Dst dstFor) {
  spectraOfWidth(ch, src, n, span, post, ctx, dstFor, [](std::int64_t) {});
}

// Sizes a matrix to columns x rows, all 0, reusing its storage.
void sizeMatrix(TSINGLEAA& a, std::int64_t columns, std::int64_t rows) {
  a.assign(static_cast<std::size_t>(columns), static_cast<std::size_t>(rows), 0.0f);
}

// Sizes a matrix whose every cell the caller writes, reusing its storage
// (the old values are not kept).
void shapeMatrix(TSINGLEAA& a, std::int64_t columns, std::int64_t rows) {
  a.resizeForOverwrite(static_cast<std::size_t>(columns), static_cast<std::size_t>(rows));
}

// Whether "DFT" and "DFTP" average narrower widths BWW, BWW+IWW, .. < DFTWW
// into the widest.
bool averagedWidths(const TCH& ch) { return ch.BWW < ch.DFTWW && ch.IWW >= 1 && ch.BWW >= 2; }

// The narrower widths of a multi-width average: fn(n, ratio) for each width
// n = BWW, BWW + IWW, .. < DFTWW whose bins fit onto the widest's (bin k of
// the widest takes bin roundEven(k * ratio) of width n). Returns the count of
// narrower widths, fitting or not: the average divides by it plus one.
template <typename Fn>
int forEachNarrowWidth(const TCH& ch, Fn fn) {
  const int bins = ch.DFTWW / 2;
  int widths = 0;
  for (int n = ch.BWW; n < ch.DFTWW; n += ch.IWW) {
    const double ratio = (static_cast<double>(n / 2) - 1.0) / (static_cast<double>(bins) - 1.0);
    ++widths;
    if (ratio <= 1.0) fn(n, ratio);
  }
  return widths;
}

// Multi-width average (or one width) into gtfa; the post step runs on each
// column when only one width is computed, else on the averaged matrix.
void multiWidth(const TCH& ch, const SpectralSource& src, ColumnSpan span, TSINGLEAA& gtfa, SpectralContext& ctx,
                const ColumnPost& post) {
  if (ch.DT < ch.DFTWW || ch.DFTWW < 2) return;
  const std::int64_t columns = span.count;
  const int bins = ch.DFTWW / 2;
  shapeMatrix(gtfa, columns, bins);  // the first width writes every cell
  const bool averaged = averagedWidths(ch);
  ColumnPost first = post;
  if (averaged) first.lilo = -1, first.clip = false;
  spectraOfWidth(ch, src, ch.DFTWW, span, first, ctx, [&](std::int64_t j) { return gtfa[j].data(); });
  if (!averaged) return;

  const int widths = forEachNarrowWidth(ch, [&](int n, double r) {
    std::vector<int> from(static_cast<std::size_t>(bins));
    for (int j = 0; j < bins; ++j) from[j] = static_cast<int>(roundEven(j * r));
    ctx.column.resize(static_cast<std::size_t>(n / 2));
    ColumnPost raw;
    raw.phase = post.phase;
    // Each narrower spectrum is added as soon as it is computed, stretched
    // onto the bins of the widest by nearest bin.
    spectraOfWidth(
        ch, src, n, span, raw, ctx, [&](std::int64_t) { return ctx.column.data(); },
        [&](std::int64_t j) {
          float* dst = gtfa[j].data();
          for (int k = 0; k < bins; ++k) dst[k] += ctx.column[from[k]];
        });
  });
  MULTIPLYSINGLEAA(1.0 / (widths + 1), gtfa);
  if (post.lilo >= 0) applyEnergyScale(gtfa, post.lilo, post.gccal);
  if (post.clip) POSITIVESSINGLEAA(gtfa);
}

// The rows form (FGENAROWS) of the spectral modes. Its values are those of
// whole columns because every kernel works value by value and the build
// fuses no multiply-add: a value rounds the same wherever it falls in a call.
//
// Columns whose used bins are gathered ([row][column]) before each row's run
// of them is scaled: 32 columns of 100 rows of complex values take 25 KB,
// within the first-level cache.
constexpr std::int64_t kRowChunk = 32;

// The spectral matrix's rows can be computed one by one: "DFT" or "CEP", and
// every bin asked for below DFTWW/2.
bool rowsComputable(const TCH& ch, std::span<const std::int32_t> bins) {
  const std::string_view mode = ch.MODE.view();
  if (mode != "DFT" && mode != "CEP") return false;
  if (ch.DT < ch.DFTWW || ch.DFTWW < 2) return false;
  const std::int32_t height = ch.DFTWW / 2;
  return std::all_of(bins.begin(), bins.end(), [&](std::int32_t y) { return y >= 0 && y < height; });
}

// One width (DFTWW), scaled per column as spectraOfWidth does with `post`:
// the used bins of up to kRowChunk consecutive computed columns are gathered,
// then each row's run of columns goes through the same kernel as a column.
void singleWidthRows(const TCH& ch, const SpectralSource& src, ColumnSpan span, std::span<const std::int32_t> bins,
                     float* rows, const ColumnPost& post, SpectralContext& ctx) {
  const std::int64_t w = span.count;
  const std::size_t used = bins.size();
  const float invN = 1.0f / static_cast<float>(ch.DFTWW);
  ctx.picked.resize(used * static_cast<std::size_t>(kRowChunk));
  // Each row's run of `count` columns, row r into out + r * stride.
  const auto scale = [&](std::size_t count, float* out, std::int64_t stride) {
    const Complexf* x = ctx.picked.data();
    if (post.lilo >= 0) {
      scaledMagnitudeRuns(x, kRowChunk, static_cast<int>(used), static_cast<int>(count), invN, post.lilo, post.gccal,
                          post.clip, out, stride);
      return;
    }
    for (std::size_t r = 0; r < used; ++r)
      magnitudes(x + r * kRowChunk, static_cast<int>(count), invN, out + static_cast<std::int64_t>(r) * stride);
  };
  std::int64_t c0 = 0, gathered = 0;  // columns c0 .. c0 + gathered - 1 are in ctx.picked
  const auto flush = [&] {
    if (gathered > 0) scale(static_cast<std::size_t>(gathered), rows + c0, w);
    gathered = 0;
  };
  forEachSpectrum(
      ch, src, ch.DFTWW, span, ctx,
      [&](std::int64_t j, const Complexf* X) {
        if (gathered > 0 && j != c0 + gathered) flush();
        if (gathered == 0) c0 = j;
        Complexf* p = ctx.picked.data() + gathered;
        for (std::size_t r = 0; r < used; ++r) p[r * kRowChunk] = X[bins[r]];
        if (++gathered == kRowChunk) flush();
      },
      [&](std::int64_t j) {
        flush();
        for (std::size_t r = 0; r < used; ++r) rows[static_cast<std::int64_t>(r) * w + j] = 0.0f;
      });
  flush();
}

// The multi-width average of multiWidth, row by row: the widest spectrum's
// used bins are stored unscaled, each narrower width's are added to them (the
// same additions, in the same order), then the rows are averaged, scaled and
// clipped as the matrix is.
void averagedRows(const TCH& ch, const SpectralSource& src, ColumnSpan span, std::span<const std::int32_t> bins,
                  float* rows, const ColumnPost& post, SpectralContext& ctx) {
  const std::int64_t w = span.count;
  const std::size_t used = bins.size();
  const int height = ch.DFTWW / 2;
  const auto cell = [&](std::size_t r, std::int64_t j) -> float& { return rows[static_cast<std::int64_t>(r) * w + j]; };
  ctx.pad.resize(static_cast<std::size_t>(height));
  const float invWide = 1.0f / static_cast<float>(ch.DFTWW);
  forEachSpectrum(
      ch, src, ch.DFTWW, span, ctx,
      [&](std::int64_t j, const Complexf* X) {
        magnitudes(X, height, invWide, ctx.pad.data());
        for (std::size_t r = 0; r < used; ++r) cell(r, j) = ctx.pad[static_cast<std::size_t>(bins[r])];
      },
      [&](std::int64_t j) {
        for (std::size_t r = 0; r < used; ++r) cell(r, j) = 0.0f;
      });

  std::vector<int> from(used);
  const int widths = forEachNarrowWidth(ch, [&](int n, double ratio) {
    const int nb = n / 2;
    for (std::size_t r = 0; r < used; ++r) from[r] = static_cast<int>(roundEven(bins[r] * ratio));
    ctx.column.resize(static_cast<std::size_t>(nb));
    const float invN = 1.0f / static_cast<float>(n);
    forEachSpectrum(
        ch, src, n, span, ctx,
        [&](std::int64_t j, const Complexf* X) {
          magnitudes(X, nb, invN, ctx.column.data());
          for (std::size_t r = 0; r < used; ++r) cell(r, j) += ctx.column[static_cast<std::size_t>(from[r])];
        },
        [&](std::int64_t j) {
          for (std::size_t r = 0; r < used; ++r) cell(r, j) += 0.0f;  // the narrow column's fill
        });
  });
  const std::size_t cells = used * static_cast<std::size_t>(w);
  const double mean = 1.0 / (widths + 1);
  if (mean != 1.0) {
    const float f = static_cast<float>(mean);
    for (std::size_t i = 0; i < cells; ++i) rows[i] *= f;
  }
  if (post.lilo >= 0) applyEnergyScale(rows, cells, post.lilo, post.gccal);
  if (post.clip)
    for (std::size_t i = 0; i < cells; ++i) rows[i] = rows[i] < 0.0f ? 0.0f : rows[i];
}

// Levels of every column: slots 1 peak, 2 RMS, 5 -min, 6 max; raw = no GAIN and RMS only.
void levels(const TCH& ch, const SpectralSource& src, ColumnSpan span, TSINGLEAA& gtea, bool raw) {
  const std::int64_t columns = span.count;
  sizeMatrix(gtea, columns, 10);
  if (!readable(ch)) return;
  const std::int64_t frames = framesAvailable(ch.WH, *src.audio);
  const float gain = raw ? 1.0f : static_cast<float>(ch.GAIN);
  // The window of column i is shortened until it ends inside the file; the
  // shortening only grows with i, so it can start from any column.
  std::int64_t ww = ch.WW;
  std::vector<float> block;
  PageReleaser releaser(*src.audio, ch.WH);
  for (std::int64_t j = 0; j < columns; ++j) {
    const std::int64_t i = span.first + j;
    const double at = static_cast<double>(i) * ch.SDT;
    while (ww > 0 && static_cast<double>(frames) < static_cast<double>(ch.T1) + at + static_cast<double>(ww)) --ww;
    const std::int64_t start = ch.T1 + roundEven(at);
    double sum2 = 0, peak = 0, lo = 0, hi = 0;
    if (ww > 0 && start >= 0) {
      block.resize(static_cast<std::size_t>(ww));
      readChannelBlock(src.audio->data(), ch.WH, ch.CCH, start, ww, gain, block.data());
      releaser.passed(start);
      for (float f : block) {
        const double s = f;
        sum2 += s * s;
        peak = std::max(peak, std::abs(s));
        lo = std::min(lo, s);
        hi = std::max(hi, s);
      }
    }
    const auto slot = gtea[static_cast<std::size_t>(j)];
    if (ww > 0) slot[2] = static_cast<float>(std::sqrt(sum2 / static_cast<double>(ww)));
    if (raw) continue;
    slot[1] = static_cast<float>(peak);
    slot[5] = static_cast<float>(-lo);
    slot[6] = static_cast<float>(hi);
  }
}

// The level rows of a "TEA" matrix: 6 peak, 12 RMS, 18 max, 19 -min.
void levelRows(const TSINGLEAA& gtea, TSINGLEAA& gtfa) {
  sizeMatrix(gtfa, static_cast<std::int64_t>(gtea.size()), 128);
  constexpr int r = 128 / 20;
  for (std::size_t i = 0; i < gtea.size(); ++i) {
    gtfa[i][r] = gtea[i][1];
    gtfa[i][2 * r] = gtea[i][2];
    gtfa[i][3 * r] = gtea[i][6];
    gtfa[i][3 * r + 1] = gtea[i][5];
  }
}

// The spectral modes over a span of columns: "DFT" multi-width magnitude,
// scaled and clipped; "DFTP" multi-width phase; "CEP" single-width magnitude,
// scaled and clipped. Other modes leave the matrix as it was.
void spectralColumnsOf(const TCH& ch, ColumnSpan span, const SpectralSource& src, TSINGLEAA& gtfa,
                       SpectralContext& ctx) {
  const std::string_view mode = ch.MODE.view();
  ColumnPost post;
  post.lilo = ch.LILO;
  post.gccal = src.gccal;
  post.clip = true;
  if (mode == "DFT") {
    multiWidth(ch, src, span, gtfa, ctx, post);
  } else if (mode == "DFTP") {
    ColumnPost phase;
    phase.phase = true;
    multiWidth(ch, src, span, gtfa, ctx, phase);
  } else if (mode == "CEP") {
    if (ch.DT < ch.DFTWW || ch.DFTWW < 2) return;
    shapeMatrix(gtfa, span.count, ch.DFTWW / 2);
    spectraOfWidth(ch, src, ch.DFTWW, span, post, ctx, [&](std::int64_t j) { return gtfa[j].data(); });
  }
}

}  // namespace

std::int64_t matrixColumns(const TCH& ch) {
  if (!(ch.SDT > 0)) return 0;
  return std::max<std::int64_t>(0, roundEven(static_cast<double>(ch.DT) / ch.SDT));
}

ColumnRange spectralColumns(const TCH& ch, int n, std::int64_t framesInFile) {
  ColumnRange r;
  const std::int64_t columns = matrixColumns(ch);
  if (columns == 0) return r;
  const double sdt = ch.SDT;
  const double lead = static_cast<double>(ch.T1 - n / 2);  // window start of column 0
  const double tail = static_cast<double>(ch.T1 + n / 2);  // window end of column 0
  const double frames = static_cast<double>(framesInFile);
  // First column whose window starts at or after frame 0.
  std::int64_t first = lead >= 0 ? 0 : static_cast<std::int64_t>(std::ceil(-lead / sdt));
  while (first > 0 && static_cast<double>(first - 1) * sdt + lead >= 0) --first;
  while (static_cast<double>(first) * sdt + lead < 0) ++first;
  // End: the largest X2 <= columns with X2*SDT + T1 + n/2 <= frames.
  std::int64_t end = columns;
  if (static_cast<double>(end) * sdt + tail > frames) {
    end = static_cast<std::int64_t>(std::floor((frames - tail) / sdt));
    end = std::min(end, columns);
    while (static_cast<double>(end) * sdt + tail > frames) --end;
    while (end < columns && static_cast<double>(end + 1) * sdt + tail <= frames) ++end;
  }
  r.first = std::min(first, columns);
  r.end = std::max(end, r.first);
  return r;
}

void FGENDFTA0(const TCH& ch, const SpectralSource& src, TSINGLEAA& a, SpectralContext& ctx) {
  ColumnPost post;
  post.phase = ch.MODE.view() == "DFTP";
  spectraOfWidth(ch, src, ch.DFTWW, ColumnSpan{0, static_cast<std::int64_t>(a.size())}, post, ctx,
                 [&](std::int64_t j) { return a[j].data(); });
  if (post.phase)  // rows beyond the computed bins are shifted too
    for (auto& col : a)
      for (std::size_t k = static_cast<std::size_t>(ch.DFTWW / 2); k < col.size(); ++k) col[k] += kPi;
}

void FGENCEPA0(const TCH& ch, const SpectralSource& src, TSINGLEAA& a, SpectralContext& ctx) {
  spectraOfWidth(ch, src, ch.DFTWW, ColumnSpan{0, static_cast<std::int64_t>(a.size())}, ColumnPost{}, ctx,
                 [&](std::int64_t j) { return a[j].data(); });
}

void FGENDFTA(const TCH& ch, const SpectralSource& src, TSINGLEAA& gtfa, SpectralContext& ctx) {
  ColumnPost post;
  post.phase = ch.MODE.view() == "DFTP";
  multiWidth(ch, src, ColumnSpan{0, matrixColumns(ch)}, gtfa, ctx, post);
}

void FGENCEPA(const TCH& ch, const SpectralSource& src, TSINGLEAA& gtfa, SpectralContext& ctx) {
  if (ch.DT < ch.DFTWW || ch.DFTWW < 2) return;
  sizeMatrix(gtfa, matrixColumns(ch), ch.DFTWW / 2);
  FGENCEPA0(ch, src, gtfa, ctx);
}

void FGENTEA(const TCH& ch, const SpectralSource& src, TSINGLEAA& gtea) {
  levels(ch, src, ColumnSpan{0, matrixColumns(ch)}, gtea, false);
  applyEnergyScale(gtea, ch.LILO, src.gccal);
}

void FGENTEA3D(const TCH& ch, const SpectralSource& src, TSINGLEAA& gtfa, TSINGLEAA& gtea) {
  if (ch.WW > ch.DT) return;
  FGENTEA(ch, src, gtea);
  levelRows(gtea, gtfa);
}

void FGENTEACAL(const TCH& ch, const SpectralSource& src, TSINGLEAA& gtea) {
  levels(ch, src, ColumnSpan{0, matrixColumns(ch)}, gtea, true);
}

void FGENA(const TCH& ch, bool withLevels, const SpectralSource& src, TSINGLEAA& gtfa, TSINGLEAA& gtea,
           SpectralContext& ctx) {
  const std::string_view mode = ch.MODE.view();
  if (mode == "TEA") {
    FGENTEA3D(ch, src, gtfa, gtea);
    return;
  }
  if (mode != "DFT" && mode != "DFTP" && mode != "CEP") return;
  if (withLevels) FGENTEA(ch, src, gtea);
  spectralColumnsOf(ch, ColumnSpan{0, matrixColumns(ch)}, src, gtfa, ctx);
}

void FGENACOLUMNS(const TCH& ch, ColumnSpan span, const SpectralSource& src, TSINGLEAA& gtfa, SpectralContext& ctx) {
  const std::string_view mode = ch.MODE.view();
  if (mode == "TEA") {
    if (ch.WW > ch.DT) return;
    TSINGLEAA gtea;
    levels(ch, src, span, gtea, false);
    applyEnergyScale(gtea, ch.LILO, src.gccal);
    levelRows(gtea, gtfa);
    return;
  }
  spectralColumnsOf(ch, span, src, gtfa, ctx);
}

MatrixShape FGENASPANS(const TCH& ch, const SpectralSource& src, SpectralContext& ctx, std::size_t spanBytes,
                       const std::function<bool(std::int64_t first, const TSINGLEAA& span)>& sink) {
  const std::string_view mode = ch.MODE.view();
  if (mode != "TEA" && mode != "DFT" && mode != "DFTP" && mode != "CEP") return {};
  const std::int64_t total = matrixColumns(ch);
  const std::int64_t rows = mode == "TEA" ? 128 : std::max(1, ch.DFTWW / 2);
  const std::int64_t perSpan = std::clamp<std::int64_t>(static_cast<std::int64_t>(spanBytes / sizeof(float)) / rows, 1,
                                                        std::max<std::int64_t>(total, 1));
  TSINGLEAA span;
  MatrixShape shape;
  for (std::int64_t first = 0; first < total; first += perSpan) {
    const std::int64_t count = std::min(perSpan, total - first);
    span.clear();
    FGENACOLUMNS(ch, ColumnSpan{first, count}, src, span, ctx);
    // A mode that computes nothing for this channel computes nothing for any
    // span of it.
    if (static_cast<std::int64_t>(span.size()) != count) return {};
    shape = MatrixShape{total, static_cast<std::int64_t>(span.rows())};
    if (!sink(first, span)) break;
  }
  return shape;
}

void FGENAROWS(const TCH& ch, ColumnSpan span, const SpectralSource& src, std::span<const std::int32_t> bins,
               float* rows, SpectralContext& ctx) {
  const std::int64_t w = span.count;
  if (w <= 0 || bins.empty()) return;
  if (rowsComputable(ch, bins)) {
    ColumnPost post;
    post.lilo = ch.LILO;
    post.gccal = src.gccal;
    post.clip = true;
    if (ch.MODE.view() == "DFT" && averagedWidths(ch))
      averagedRows(ch, src, span, bins, rows, post, ctx);
    else
      singleWidthRows(ch, src, span, bins, rows, post, ctx);
    return;
  }
  // The whole columns, then the used rows out of them, a few columns at a
  // time so that the columns being read stay in the cache.
  ctx.block.clear();
  FGENACOLUMNS(ch, span, src, ctx.block, ctx);
  std::fill(rows, rows + static_cast<std::int64_t>(bins.size()) * w, 0.0f);
  if (static_cast<std::int64_t>(ctx.block.size()) != w) return;  // nothing computed
  constexpr std::int64_t kChunk = 8;
  const std::size_t height = ctx.block.rows();
  for (std::int64_t c0 = 0; c0 < w; c0 += kChunk) {
    const std::int64_t c1 = std::min(w, c0 + kChunk);
    for (std::size_t r = 0; r < bins.size(); ++r) {
      const std::int32_t y = bins[r];
      if (y < 0 || static_cast<std::size_t>(y) >= height) continue;
      float* dst = rows + static_cast<std::int64_t>(r) * w;
      const float* col = ctx.block.data() + static_cast<std::size_t>(y);
      for (std::int64_t c = c0; c < c1; ++c) dst[c] = col[static_cast<std::size_t>(c) * height];
    }
  }
}

}  // namespace stridula
