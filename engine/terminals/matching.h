#pragma once
// Terminal matching: slide a terminal's points along the time axis of a
// recording's matrix, one column per offset, and turn every run of offsets
// whose distance stays below the terminal's threshold into one hit.
//
// The distance at an offset is the mean absolute difference between the
// points' values and the matrix (positive and, with BGND, negative points,
// each weighted and normalised by the scale's data unit), combined, smoothed
// over SMOOTH offsets, times CSIM plus DY. Sums are in double.
//
// A stretch is searched as one pass over all its columns: the matrix is
// computed in blocks bounded by the memory budget, consecutive blocks overlap
// by the widest terminal's reach, and each terminal's curve is smoothed and
// thresholded as one stream. Hits therefore do not depend on the block size
// or on the machine's memory: a hit straddling a block border is found.
//
// The measure is what the hits are made of, but it is not computed at every
// offset. Bounds come first, rigorously (rounding included): per tile of a
// few consecutive offsets, from the least and greatest value of each point's
// row over the tile's columns (RowExtremes), summed over every point in
// single precision; where those do not decide, per offset, from a
// single-precision sum of every point's distance. The double sums are
// computed, in point order, only where a hit can depend on them — near the
// threshold and where a run's best value may lie. Hits and similarities are
// those of the measure computed everywhere, to the bit. A one-terminal search
// that keeps its curves for drawing (ScanContext::keepCurves) computes every
// offset.
//
// Thread safety: GENTISR reads only its arguments; each worker passes its own
// ScanContext. Terminals are read, never changed.
#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/records.h"
#include "spectral/matrix.h"
#include "state/job.h"

namespace stridula {

class UI;
class AppState;

// What a scan reads besides its arguments; copied from the application state
// before work starts so that workers never touch the state.
struct ScanEnvironment {
  std::string waveDir;   // absolute audio folder, trailing "/"
  TPROJECT rawSettings;  // raw ".dat" format
  double gccal = 0.00005;
  std::int64_t blockBytes = 0;  // matrix budget of one block
  StopToken stop;               // the scan's job: a requested stop ends the search early
  // "Minimum gap between hits (ms)" (option "EHitGap"): of the hits of one
  // terminal closer than this, only the one with the lowest distance is
  // kept. Negative: the terminal's own length; 0: every run's hit.
  double minHitGapMs = 0;

  static ScanEnvironment from(const AppState& st, const StopToken& stop);
};

// Upper bound of the matrix budget of one block, whatever the free memory.
inline constexpr std::int64_t kMaxBlockBytes = 64LL << 20;

// The distance curves of a one-terminal search (for drawing), kept when
// ScanContext::keepCurves is set: PSA and NSA as computed, ISA after
// smoothing, CSIM and DY.
struct DistanceCurves {
  TDOUBLEA PSA, NSA, ISA;
};

// The matching's working curves over one block's offsets.
struct MatchingBuffers {
  std::vector<double> sumsP, sumsN;  // distance sums of the positive and negative points
  std::vector<double> psa, nsa, raw;
  std::vector<float> fP, fN;                                  // single-precision sums that bound them
  std::vector<double> lo, hi;                                 // bounds of raw values
  std::vector<double> vLo, vHi;                               // bounds of smoothed values, per window
  std::vector<std::uint8_t> bounded, exact;                   // raw value bounded by the float sums / computed exactly
  std::vector<std::uint8_t> best;                             // window below PRCTH that may hold its run's best value
  std::vector<double> tileLo, tileHi;                         // bounds of raw values, per tile of offsets
  std::vector<double> groupLo, groupHi;                       // bounds of smoothed values, per group of windows
  std::vector<std::uint8_t> groupState;                       // below / not below PRCTH / bounded window by window
  std::vector<std::pair<double, std::int64_t>> candidates;    // groups that may hold a run's best value
  std::vector<std::int64_t> opening;                          // groups to bound window by window
  std::vector<std::pair<std::int64_t, std::int64_t>> wanted;  // offsets to compute exactly
  std::vector<std::pair<std::int64_t, std::int64_t>> computed;  // runs of offsets just computed
};

// The least and greatest value of each used row over every T consecutive
// columns of a stretch of the block (T: the offsets of a tile of bounds),
// stored by phase (column mod T) so that one point's successive tiles read
// successive entries.
struct RowExtremes {
  std::int64_t stride = 0;  // entries per row and phase
  // Least values, then greatest, of each row:
  // [((row * 2 + greatest) * T + phase) * stride + (column - first column) / T]
  std::vector<float> values;
  std::vector<std::uint8_t> finite;  // per used row: every value of the block's row is finite
};

// One worker's buffers.
struct ScanContext {
  UI* ui = nullptr;  // where the bandwidth message goes
  // The recordings skipped for a group's bandwidth already said: a context
  // kept over the calls of a file (channels, windows) or of a run (the
  // thresholds of an evaluation) says it once.
  std::set<std::string> skipsReported;
  SpectralContext spectral;
  std::vector<float> rows;  // used bins of the current block: rows[r * width + column]
  MatchingBuffers matching;
  RowExtremes extremes;
  bool keepCurves = false;
  DistanceCurves curves;
};

// Searches frames LT1 .. LT2 of channel CCH (1-based) of the audio file `wave`
// (relative to the audio folder) for every terminal of the group (which share
// MODE, DFTWW, WF and SDT) and appends the hits to `out`, terminal by
// terminal in group order, each terminal's hits in time order. Returns early
// when a stop is requested (the hits of terminals already finished stay).
void GENTISR(const ScanEnvironment& env, const std::string& wave, std::int64_t LT1, std::int64_t LT2, std::int64_t CCH,
             const TTIL& group, TISQ& out, ScanContext& ctx);

// One hit per call: hits (one terminal's, in time order) within `gap` frames
// of a better one are dropped. The best (lowest SIM; the earlier on ties) is
// kept first, then the next best that is at least `gap` frames from every
// kept hit, and so on; the kept hits stay in time order. Nothing for gap <= 0.
void keepBestHitPerGap(TISQ& hits, std::int64_t gap);

// Point distances: |pe - v|, and the pruned form (pe - v when pe > v, else 1).
inline double DELTA(double pe, double v) { return pe > v ? pe - v : v - pe; }
inline double DELTAPRUNED(double pe, double v) { return pe > v ? pe - v : 1.0; }

}  // namespace stridula
