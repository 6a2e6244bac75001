/*
 * Validates decoded records field by field and reports only the first problem found, as readable
 * text. Every check goes through a Problems collector, whose range, finite and fail calls do
 * nothing once a failure is recorded, so the order of the calls decides which problem is reported.
 * Each public *Problem function builds a fresh collector and runs the checks for one record kind.
 * A terminal runs channel, profile, rectangles, matrix size, merge count and points; a predicate
 * runs channel, header, boxes, constituent fields and finally the tree. Each returns the collected
 * text, which is empty when everything passed.
 */
#include "core/record_checks.h"

#include <cmath>
#include <cstdint>
#include <sstream>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "core/record_layout.h"

namespace stridula {
namespace {

using namespace layout;

// Collects the first problem found; later checks are skipped once one failed.
class Problems {
 public:
  // Every fail writes a non-empty text, so ok() turns false at the first failure and stays false.
  bool ok() const { return first_.empty(); }
  // Called as the last step of each public check, handing the first failure text (or an empty one)
  // to the caller.
  std::string take() { return std::move(first_); }

  // Bounds are inclusive. The int64 parameters take every int32 and int64 field, as well as the
  // widened sums callers pass, such as left + 1 when left is INT32_MAX.
  void range(std::string_view field, std::int64_t v, std::int64_t lo, std::int64_t hi) {
    if (ok() && (v < lo || v > hi)) fail(field, std::to_string(v), "out of range");
  }
  void finite(std::string_view field, double v) {
    if (ok() && !std::isfinite(v)) fail(field, formatReal(v), "not a finite number");
  }
  // NaN compares false with both bounds and would pass the range test, so finiteness is checked
  // first and reported as its own problem.
  void realRange(std::string_view field, double v, double lo, double hi) {
    finite(field, v);
    if (ok() && (v < lo || v > hi)) fail(field, formatReal(v), "out of range");
  }
  // Builds "FIELD VALUE WHAT", e.g. "SCRX 2147483647 out of range"; a second failure never
  // overwrites the first.
  void fail(std::string_view field, const std::string& value, std::string_view what) {
    if (!ok()) return;
    first_ = std::string(field) + " " + value + " " + std::string(what);
  }
  // For messages that do not fit the field-value-what pattern, such as the tree errors.
  void fail(const std::string& text) {
    if (ok()) first_ = text;
  }

 private:
  // Uses the stream's default formatting, six significant digits.
  static std::string formatReal(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
  }
  std::string first_;
};

void checkPalette(Problems& p, const TECP& e) {
  // Only the six positions and widths are bounded; INV is a bool and has no range.
  for (auto [name, v] :
       {std::pair{"ECP.RED1", e.RED1}, std::pair{"ECP.RED2", e.RED2}, std::pair{"ECP.GREEN1", e.GREEN1},
        std::pair{"ECP.GREEN2", e.GREEN2}, std::pair{"ECP.BLUE1", e.BLUE1}, std::pair{"ECP.BLUE2", e.BLUE2}})
    p.range(name, v, -kMaxPaletteValue, kMaxPaletteValue);
}

// The fields are checked in this order, so when several are bad, the first one listed here is
// reported.
void checkChannel(Problems& p, const TCH& ch) {
  p.range("SCRX", ch.SCRX, 0, kMaxColumns);
  p.range("SCRY", ch.SCRY, 0, kMaxRows);
  p.range("T1", ch.T1, 0, kMaxFrames);
  p.range("DT", ch.DT, 0, kMaxFrames);
  p.finite("F1", ch.F1);
  p.finite("F2", ch.F2);
  p.finite("DF", ch.DF);
  p.range("WW", ch.WW, 0, kMaxWindow);
  p.finite("GAIN", ch.GAIN);
  p.finite("CSC", ch.CSC);
  p.range("LILO", ch.LILO, 0, 4);
  // SDT is a real, so it is checked for finiteness as well as for range.
  p.realRange("SDT", ch.SDT, 0, static_cast<double>(kMaxFrames));
  p.range("WF", ch.WF, 0, 6);
  p.range("DFTWW", ch.DFTWW, 0, kMaxWindow);
  p.range("BWW", ch.BWW, 0, kMaxWindow);
  p.range("IWW", ch.IWW, 0, kMaxWindow);
  p.range("HFB", ch.HFB, -kMaxBins, kMaxBins);
  p.range("LFB", ch.LFB, -kMaxBins, kMaxBins);
  p.range("DB", ch.DB, -kMaxBins, kMaxBins);
  p.range("BMAX", ch.BMAX, 0, kMaxBins);
  p.range("CCH", ch.CCH, 0, kMaxChannels);
  p.range("WH.FSIZE", ch.WH.FSIZE, 0, std::int64_t{1} << 50);
  p.range("WH.SPS", ch.WH.SPS, 0, INT32_MAX);
  p.range("WH.NOC", ch.WH.NOC, 0, kMaxChannels);
  p.range("WH.BPS", ch.WH.BPS, 0, 64);
  p.range("WH.DCSIZE", ch.WH.DCSIZE, 0, kMaxFrames);
  p.range("WH.OFFSET", ch.WH.OFFSET, 0, INT32_MAX);
  p.range("WH.FMAX", ch.WH.FMAX, 0, INT32_MAX);
  // The palette comes last, so a palette fault is reported only when every other channel field
  // passed.
  checkPalette(p, ch.ECP);
}

// MAXIMA, CORR and BGND are not checked here; PP, NP and YP are compared with the stored lists by
// terminalProblem.
void checkTerminalProfile(Problems& p, const TMH& mh) {
  p.finite("THP", mh.THP);
  p.finite("THN", mh.THN);
  p.range("XINC", mh.XINC, -kMaxTerminalReach, kMaxTerminalReach);
  p.range("YINC", mh.YINC, -kMaxTerminalReach, kMaxTerminalReach);
  p.range("XRADIUS", mh.XRADIUS, 0, kMaxTerminalReach);
  p.range("YRADIUS", mh.YRADIUS, 0, kMaxTerminalReach);
  p.range("SMOOTH", mh.SMOOTH, 0, kMaxTerminalReach);
  p.finite("PRCCP", mh.PRCCP);
  p.finite("PRCCN", mh.PRCCN);
  p.finite("PRCTH", mh.PRCTH);
  p.finite("CSIM", mh.CSIM);
  p.finite("DY", mh.DY);
}

// One rectangle: borders inside the matrix, sizes as the borders give them.
void checkRectangle(Problems& p, const char* name, std::int32_t left, std::int32_t right, std::int32_t top,
                    std::int32_t bottom, std::int32_t width, std::int32_t height, const TCH& ch) {
  // Borders are exclusive. Left -1 and right 4 enclose columns 0..3, so the width must be 4 (right
  // - left - 1); bottom and top give the height the same way. Right may equal left + 1, so a width
  // of 0 passes.
  const std::string n(name);
  p.range(n + "L", left, -1, ch.SCRX);
  // Right's lower bound depends on left, so left must be checked first; the int64 sum cannot
  // overflow even when left is INT32_MAX.
  p.range(n + "R", right, left + std::int64_t{1}, ch.SCRX);
  p.range(n + "B", bottom, -1, ch.BMAX + std::int64_t{1});
  p.range(n + "T", top, bottom + std::int64_t{1}, ch.BMAX + std::int64_t{1});
  // The widened subtraction cannot overflow. It is skipped after an earlier failure, because the
  // borders may then hold any value.
  if (p.ok() && width != std::int64_t{right} - left - 1)
    p.fail(n + "W", std::to_string(width), "does not match the borders");
  if (p.ok() && height != std::int64_t{top} - bottom - 1)
    p.fail(n + "H", std::to_string(height), "does not match the borders");
}

// A count that differs from the list fails first. After that, each point must lie within X 0..MW+1
// and Y 0..BMAX, and have a finite Z.
void checkPoints(Problems& p, const char* list, const TPA& points, std::int32_t declared, const TTERMINAL& t) {
  if (p.ok() && static_cast<std::int64_t>(points.size()) != declared)
    p.fail(std::string(list) + " count", std::to_string(declared), "does not match the points stored");
  // The field names are put together only for a point that fails.
  const std::int64_t maxX = t.MH.MW + std::int64_t{1};
  for (const TPF& pt : points) {
    if (!p.ok()) return;
    // A point inside every bound costs no string work. Only a failing point runs the named checks,
    // which report its first bad coordinate.
    if (pt.X >= 0 && pt.X <= maxX && pt.Y >= 0 && pt.Y <= t.CH.BMAX && std::isfinite(pt.Z)) continue;
    p.range(std::string(list) + " X", pt.X, 0, maxX);
    p.range(std::string(list) + " Y", pt.Y, 0, t.CH.BMAX);
    p.finite(std::string(list) + " Z", pt.Z);
  }
}

// A box of an annotation row (recording positions) or, `inPredicate`, of a
// predicate or its constituents.
void checkBox(Problems& p, const std::string& name, const TICOO& c, bool inPredicate) {
  // Predicate boxes keep T1 and DT each within 2^29. For annotation rows, DT may be at most
  // INT32_MAX - T1, so T1 + DT fits in 32 bits; e.g. T1 = INT32_MAX - 10 allows a DT of at most
  // 10.
  p.range(name + " T1", c.T1, -kMaxInstanceFrames, inPredicate ? kMaxInstanceFrames : INT32_MAX);
  p.range(name + " DT", c.DT, 0, inPredicate ? kMaxInstanceFrames : INT32_MAX - std::int64_t{c.T1});
  p.finite(name + " FTOP", c.FTOP);
  p.finite(name + " DF", c.DF);
}

// IDs unique and non-empty, parents present, no cycle, depth bounded.
void checkTree(Problems& p, const TISQ& isq) {
  // Maps each ID to its index. A duplicate makes emplace return false, so the second occurrence
  // fails; messages number constituents from 1.
  std::unordered_map<std::string, std::size_t> index;
  for (std::size_t i = 0; i < isq.size() && p.ok(); ++i) {
    const std::string id = isq[i].PCI.ID.str();
    if (id.empty())
      p.fail("constituent " + std::to_string(i + 1) + " has no ID");
    else if (!index.emplace(id, i).second)
      p.fail("ID \"" + id + "\" is used twice");
  }
  // parent[i] holds the parent's index, or -1 for a root. A PARENT naming the constituent itself
  // is accepted here and caught as a cycle below.
  std::vector<std::int64_t> parent(isq.size(), -1);
  for (std::size_t i = 0; i < isq.size() && p.ok(); ++i) {
    const std::string par = isq[i].PCI.PARENT.str();
    if (par.empty()) continue;
    const auto it = index.find(par);
    if (it == index.end())
      p.fail("PARENT \"" + par + "\" of \"" + isq[i].PCI.ID.str() + "\" is missing");
    else
      parent[i] = static_cast<std::int64_t>(it->second);
  }
  // Depth of each constituent by walking up; a walk longer than the limit is
  // either too deep or a cycle.
  for (std::size_t i = 0; i < isq.size() && p.ok(); ++i) {
    std::int64_t at = static_cast<std::int64_t>(i);
    int depth = 0;
    // Each step climbs one level. A node with 64 ancestors reaches -1 at step 65. With 65
    // ancestors, or on any cycle, at is still >= 0 when depth reaches 65, so each node's walk is
    // at most 65 steps.
    while (at >= 0 && depth <= kMaxPredicateDepth) {
      at = parent[static_cast<std::size_t>(at)];
      ++depth;
    }
    if (at >= 0)
      p.fail("the tree above \"" + isq[i].PCI.ID.str() + "\" is a cycle or deeper than " +
             std::to_string(kMaxPredicateDepth));
  }
}

}  // namespace

// Each public check starts with a fresh collector, so no result carries over between calls.
std::string channelProblem(const TCH& ch) {
  Problems p;
  checkChannel(p, ch);
  return p.take();
}

std::string paletteProblem(const TECP& ecp) {
  Problems p;
  checkPalette(p, ecp);
  return p.take();
}

std::string terminalProfileProblem(const TMH& mh) {
  Problems p;
  checkTerminalProfile(p, mh);
  return p.take();
}

// The order matters. Rectangle bounds use SCRX and BMAX, which checkChannel has already bounded.
// Points use MW, which checkRectangle has tied to the M borders.
std::string terminalProblem(const TTERMINAL& t) {
  Problems p;
  checkChannel(p, t.CH);
  checkTerminalProfile(p, t.MH);
  const TMH& mh = t.MH;
  checkRectangle(p, "S", mh.SL, mh.SR, mh.ST, mh.SB, mh.SW, mh.SH, t.CH);
  checkRectangle(p, "M", mh.ML, mh.MR, mh.MT, mh.MB, mh.MW, mh.MH, t.CH);
  if (p.ok()) {
    // Rows are the larger of picture rows and bins. For example, SCRX 4096 with BMAX 4095 gives
    // 4096 x 4096 = 2^24 cells, the most allowed. The product fits in 64 bits because SCRX is at
    // most 2^17.
    const std::int64_t rows = std::max<std::int64_t>(t.CH.SCRY, std::int64_t{t.CH.BMAX} + 1);
    if (std::int64_t{t.CH.SCRX} * rows > kMaxModelCells)
      p.fail("model matrix", std::to_string(t.CH.SCRX) + " x " + std::to_string(rows), "too large");
  }
  p.range("NOM", mh.NOM, 0, kMaxMergeCount);
  checkPoints(p, "PP", t.PPA, mh.PP, t);
  checkPoints(p, "NP", t.NPA, mh.NP, t);
  checkPoints(p, "YP", t.YPA, mh.YP, t);
  return p.take();
}

std::string boxProblem(const TICOO& box) {
  Problems p;
  checkBox(p, "box", box, false);
  return p.take();
}

std::string predicateProfileProblem(const TPH& ph) {
  Problems p;
  p.realRange("PTTOL", ph.PTTOL, 0, kMaxTimeTolerance);
  p.range("ITOL", ph.ITOL, 0, INT32_MAX);
  return p.take();
}

std::string predicateProblem(const TPREDICATE& pr) {
  Problems p;
  checkChannel(p, pr.CH);
  p.realRange("PTTOL", pr.PH.PTTOL, 0, kMaxTimeTolerance);
  p.range("ITOL", pr.PH.ITOL, 0, INT32_MAX);
  p.range("NOM", pr.PH.NOM, 0, kMaxMergeCount);
  // NOK is range-checked before it is compared with the list size, so a huge count is reported as
  // out of range, not as a mismatch.
  p.range("NOK", pr.PH.NOK, 0, kMaxConstituents);
  if (p.ok() && static_cast<std::int64_t>(pr.PISQ.size()) != pr.PH.NOK)
    p.fail("NOK", std::to_string(pr.PH.NOK), "does not match the constituents stored");
  // The predicate's own box and every constituent box use the tighter bounds of plus or minus
  // kMaxInstanceFrames.
  checkBox(p, "box", pr.ICOO, true);
  for (std::size_t i = 0; i < pr.PISQ.size() && p.ok(); ++i) {
    const TTINST& k = pr.PISQ[i];
    const std::string name = "constituent " + std::to_string(i + 1);
    checkBox(p, name, k.ICOO, true);
    p.range(name + " TRELATIVE", k.PCI.TRELATIVE, -kMaxInstanceFrames, kMaxInstanceFrames);
    p.range(name + " NOM", k.PCI.NOM, 0, kMaxMergeCount);
  }
  // The tree is indexed only when every field check has passed.
  if (p.ok()) checkTree(p, pr.PISQ);
  return p.take();
}

}  // namespace stridula
