#pragma once
// Spectral matrices of one channel of one recording under channel parameters
// TCH: one column per image pixel covering frames T1 .. T1+DT with a hop of SDT
// frames, one row per frequency bin (DFTWW div 2 rows, bin k = k*SPS/DFTWW Hz)
// or, in "TEA" mode, 128 energy rows.
//
// The routines read samples straight from a memory map of the file (no copy of
// the recording) and write into the matrices they are given: the view's
// matrices (AppState::GTFA/GTEA) and the working matrices of scans are separate
// storage. Each thread passes its own SpectralContext; the shared DFT plans and
// window tables make results identical whichever thread computes them.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "core/records.h"
#include "spectral/dft.h"

namespace stridula {

class MappedFile;

// Working buffers of one thread.
struct SpectralContext {
  AlignedBuffer<float> samples;
  std::vector<float> converted;  // samples of a run of columns, converted once for all their windows
  AlignedBuffer<Complexf> spectrum;
  std::vector<float> column;
  AlignedBuffer<Complexf> picked;  // FGENAROWS: used bins of a few columns, [row][column]
  std::vector<float> pad;          // FGENAROWS: one column of the widest spectrum
  TSINGLEAA block;                 // FGENAROWS: whole columns, for the modes it takes from FGENACOLUMNS
};

// What a computation reads besides the channel parameters.
struct SpectralSource {
  const MappedFile* audio = nullptr;  // the mapped recording CH.ROOT
  double gccal = 0.00005;             // calibration factor of the dB scale
};

// A run of columns of a view: column j of a matrix computed over the span is
// column first + j of the whole view T1 .. T1+DT (same sample positions, same
// edge columns), so a view computed in spans equals the view computed whole.
struct ColumnSpan {
  std::int64_t first = 0;
  std::int64_t count = 0;
};

// Number of columns of a matrix: round(DT/SDT), 0 when SDT <= 0.
std::int64_t matrixColumns(const TCH& ch);

// The first and one-past-last column whose window of n frames centred on the
// column lies inside the file (columns outside are not computed).
struct ColumnRange {
  std::int64_t first = 0;
  std::int64_t end = 0;
};
ColumnRange spectralColumns(const TCH& ch, int n, std::int64_t framesInFile);

// Computes gtfa (and, with levels, gtea) for ch: "TEA" -> FGENTEA3D; else
// levels first when asked, then "DFT" multi-width magnitude + energy scale +
// clip, "DFTP" multi-width phase, "CEP" single-width magnitude + scale + clip.
// Unknown modes leave the matrices as they were.
void FGENA(const TCH& ch, bool withLevels, const SpectralSource& src, TSINGLEAA& gtfa, TSINGLEAA& gtea,
           SpectralContext& ctx);
// The matrix FGENA would give (without levels), for a span of its columns only.
void FGENACOLUMNS(const TCH& ch, ColumnSpan span, const SpectralSource& src, TSINGLEAA& gtfa, SpectralContext& ctx);
// The matrix FGENA would give (without levels), computed span after span into
// one reused buffer of about `spanBytes` (at least one column per span), so
// that a matrix of any length costs the buffer, not its own size. `sink`
// receives each span's columns in order, with the index of its first column;
// it returns false to stop. The shape of the whole matrix is returned: 0 x 0
// when the mode computes nothing (then `sink` is not called).
struct MatrixShape {
  std::int64_t columns = 0;
  std::int64_t rows = 0;
};
MatrixShape FGENASPANS(const TCH& ch, const SpectralSource& src, SpectralContext& ctx, std::size_t spanBytes,
                       const std::function<bool(std::int64_t first, const TSINGLEAA& span)>& sink);
// The same values for a few bins only, as rows: rows[r * span.count + j] =
// FGENACOLUMNS(...)[j][bins[r]] for r < bins.size() and every column j of
// the span (bins in any order, gaps allowed), and 0 where FGENACOLUMNS gives
// no such column or bin (a mode that computes nothing, a bin beyond the
// column). Every one of the bins.size() * span.count values is written.
// A batch scan computes its blocks this way: only the bins its terminals use.
//
// "DFT" (one width or the multi-width average) and "CEP" are computed row by
// row: the transforms are those of
// FGENACOLUMNS (same plans, windows and column positions); of each spectrum
// only the used bins are kept, and only they are scaled (the energy scale's
// logarithm is the costly step) and stored, straight into their rows, by the
// same float operations in the same order as a whole column, so the values
// are the same bits. In the multi-width average, the widest spectrum's bins are
// stored unscaled, each narrower width's nearest bins added to them as they
// are computed, and the rows then averaged, scaled and clipped. "DFTP" and
// "TEA" compute whole columns (ctx.block) and copy the used rows out.
void FGENAROWS(const TCH& ch, ColumnSpan span, const SpectralSource& src, std::span<const std::int32_t> bins,
               float* rows, SpectralContext& ctx);
// Multi-width magnitude (or phase for "DFTP") average into gtfa; nothing when DT < DFTWW.
void FGENDFTA(const TCH& ch, const SpectralSource& src, TSINGLEAA& gtfa, SpectralContext& ctx);
// One width (N = DFTWW) into a matrix already sized columns x >= N/2 rows.
void FGENDFTA0(const TCH& ch, const SpectralSource& src, TSINGLEAA& a, SpectralContext& ctx);
// Single-width magnitude into gtfa; nothing when DT < DFTWW.
void FGENCEPA(const TCH& ch, const SpectralSource& src, TSINGLEAA& gtfa, SpectralContext& ctx);
void FGENCEPA0(const TCH& ch, const SpectralSource& src, TSINGLEAA& a, SpectralContext& ctx);
// Signal levels, 10 slots per column (1 peak, 2 RMS, 5 -min, 6 max), scaled by LILO.
void FGENTEA(const TCH& ch, const SpectralSource& src, TSINGLEAA& gtea);
// Levels as a 128-row matrix (rows 6 peak, 12 RMS, 18 max, 19 -min); nothing when WW > DT.
void FGENTEA3D(const TCH& ch, const SpectralSource& src, TSINGLEAA& gtfa, TSINGLEAA& gtea);
// Unscaled RMS of the raw samples (no GAIN) into slot 2.
void FGENTEACAL(const TCH& ch, const SpectralSource& src, TSINGLEAA& gtea);

}  // namespace stridula
