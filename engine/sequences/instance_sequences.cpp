/*
 * Geometry, membership, set operations, grouping and time normalisation on instance sequences. The
 * geometric queries scan once, with firstBest or a max loop. Membership works by EQUALINST, while
 * union and intersection turn one side into a hash set of instanceKey texts so that each lookup is
 * constant time. Results of both are re-sorted by start through SORTISQBYTIME, whose unstable
 * order they inherit.
 */
#include "sequences/instance_sequences.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "database/annotation_tables.h"
#include "sequences/instance_sorting.h"
#include "state/app_state.h"
#include "util/paths.h"

namespace stridula {
namespace {

// bottom and centre give the low edge and the middle of an instance's frequency span.
double bottom(const TTINST& t) { return t.ICOO.FTOP - t.ICOO.DF; }
double centre(const TTINST& t) { return t.ICOO.FTOP - t.ICOO.DF * 0.5; }

// Index of the first element for which better(element, best so far) holds
// against every earlier one; isq must not be empty.
template <typename Better>
std::size_t firstBest(const TISQ& isq, Better better) {
  // better is strict in every caller, so on ties the earliest index is kept; starts 5, 3, 3 give
  // index 1.
  std::size_t best = 0;
  for (std::size_t i = 1; i < isq.size(); ++i)
    if (better(isq[i], isq[best])) best = i;
  return best;
}

}  // namespace

std::int32_t ISQTLEFT(const TISQ& isq) {
  if (isq.empty()) return 0;
  return isq[firstBest(isq, [](const TTINST& a, const TTINST& b) { return a.ICOO.T1 < b.ICOO.T1; })].ICOO.T1;
}

std::int64_t ISQTRIGHT(const TISQ& isq) {
  if (isq.empty()) return 0;
  // Sums in 64 bits so T1 + DT cannot overflow the 32-bit fields.
  std::int64_t right = static_cast<std::int64_t>(isq[0].ICOO.T1) + isq[0].ICOO.DT;
  for (const TTINST& t : isq) right = std::max(right, static_cast<std::int64_t>(t.ICOO.T1) + t.ICOO.DT);
  return right;
}

std::int64_t ISQDT(const TISQ& isq) { return ISQTRIGHT(isq) - ISQTLEFT(isq); }

double ISQFTOP(const TISQ& isq) {
  if (isq.empty()) return 0;
  return isq[firstBest(isq, [](const TTINST& a, const TTINST& b) { return a.ICOO.FTOP > b.ICOO.FTOP; })].ICOO.FTOP;
}

double ISQFBOT(const TISQ& isq) {
  // The empty value 1 makes ISQDF of an empty sequence 0 - 1 = -1.
  if (isq.empty()) return 1;
  return bottom(isq[firstBest(isq, [](const TTINST& a, const TTINST& b) { return bottom(a) < bottom(b); })]);
}

double ISQDF(const TISQ& isq) { return ISQFTOP(isq) - ISQFBOT(isq); }

double ISQFLEFT(const TISQ& isq) {
  if (isq.empty()) return 0;
  return centre(isq[firstBest(isq, [](const TTINST& a, const TTINST& b) { return a.ICOO.T1 < b.ICOO.T1; })]);
}

double ISQFRIGHT(const TISQ& isq) {
  if (isq.empty()) return 0;
  return centre(isq[firstBest(isq, [](const TTINST& a, const TTINST& b) { return a.ICOO.T1 > b.ICOO.T1; })]);
}

std::int32_t ISQFTOPT(const TISQ& isq) {
  if (isq.empty()) return 0;
  return isq[firstBest(isq, [](const TTINST& a, const TTINST& b) { return a.ICOO.FTOP > b.ICOO.FTOP; })].ICOO.T1;
}

std::int32_t ISQFBOTT(const TISQ& isq) {
  if (isq.empty()) return 1;
  return isq[firstBest(isq, [](const TTINST& a, const TTINST& b) { return bottom(a) < bottom(b); })].ICOO.T1;
}

bool EQUALINST(const TTINST& a, const TTINST& b) {
  return a.WAVE == b.WAVE && a.TRMNAME == b.TRMNAME && a.ICOO.T1 == b.ICOO.T1;
}

std::string instanceKey(const TTINST& t) {
  std::string key = t.WAVE;
  // The '\0' separators keep field boundaries apart, so WAVE "ab" with TRMNAME "c" differs from
  // "a" with "bc".
  key += '\0';
  key += t.TRMNAME;
  key += '\0';
  key += std::to_string(t.ICOO.T1);
  return key;
}

bool MEMBERI(const TTINST& e, const TISQ& isq) {
  return std::any_of(isq.begin(), isq.end(), [&](const TTINST& t) { return EQUALINST(e, t); });
}

namespace {

std::unordered_set<std::string> instanceKeys(const TISQ& isq) {
  std::unordered_set<std::string> keys;
  keys.reserve(isq.size());
  for (const TTINST& t : isq) keys.insert(instanceKey(t));
  return keys;
}

}  // namespace

TISQ INTERSECTIONISQ(const TISQ& a, const TISQ& b) {
  // Building the key set of b makes the intersection linear in the two lengths rather than
  // quadratic.
  const auto inB = instanceKeys(b);
  TISQ r;
  for (const TTINST& t : a)
    if (inB.count(instanceKey(t))) r.push_back(t);
  SORTISQBYTIME(r);
  return r;
}

TISQ UNIONISQ(const TISQ& a, const TISQ& b) {
  // Only a's keys are checked, so an element repeated within b is appended once per occurrence.
  const auto inA = instanceKeys(a);
  TISQ r = a;
  for (const TTINST& t : b)
    if (!inA.count(instanceKey(t))) r.push_back(t);
  SORTISQBYTIME(r);
  return r;
}

bool CONNECTISQ(const TISQ& a, TISQ& b) {
  if (a.empty() || b.empty()) return false;
  // Only the last element of b and the first of a are compared for time and recording.
  if (b.back().ICOO.T1 < a.front().ICOO.T1 || b.back().WAVE != a.front().WAVE) return false;
  TISQ u = UNIONISQ(a, b);
  // A union shorter than the two lengths added means some element of b matched a: a of 3 and b of
  // 2 sharing one give 4 < 5 and join.
  if (u.size() >= a.size() + b.size()) return false;
  b = std::move(u);
  return true;
}

void APPENDINST2ISQ(const TTINST& t, TISQ& isq) { isq.push_back(t); }

void APPENDISQ2ISQSET(const TISQ& isq, TISQSET& set) {
  if (!isq.empty()) set.push_back(isq);
}

void COPYISQ(const TISQ& a, TISQ& b) { b = a; }

void ISQ2ISQSETBYWAVE(const TISQ& isq, TISQSET& set) {
  if (isq.empty()) return;
  // assign drops whatever set held; each instance's group is found by linear search over the
  // groups so far.
  set.assign(1, TISQ{isq.front()});
  for (std::size_t i = 1; i < isq.size(); ++i) {
    auto group = std::find_if(set.begin(), set.end(), [&](const TISQ& g) { return g.front().WAVE == isq[i].WAVE; });
    if (group != set.end())
      group->push_back(isq[i]);
    else
      set.push_back(TISQ{isq[i]});
  }
}

void ISQ2ISQSETBYWC(const TISQ& isq, TISQSET& set) {
  TISQSET byWave;
  ISQ2ISQSETBYWAVE(isq, byWave);
  for (const TISQ& group : byWave) {
    TISQSET regrouped;
    // Each group holds one recording, so regrouping it yields the same group, which is then
    // appended; set keeps its earlier contents.
    ISQ2ISQSETBYWAVE(group, regrouped);
    for (const TISQ& g : regrouped) APPENDISQ2ISQSET(g, set);
  }
}

TISQ GETISQ(AppState& st, const std::string& name) {
  TISQ isq;
  // lowerExtension makes the check case-insensitive; whatever the extraction leaves in isq is
  // sorted.
  if (lowerExtension(name) != ".csv") return isq;
  EXTRACTTISRBYNAME(st, name, isq);
  SORTISQBYTIME(isq);
  return isq;
}

void NORMALIZETIMEISQ(TISQ& isq) {
  if (isq.empty()) return;
  // Sorting first makes the front the smallest start, so every difference is non-negative: starts
  // 500, 800, 650 become 0, 150, 300.
  SORTISQBYTIME(isq);
  const std::int64_t first = isq.front().ICOO.T1;
  // The earliest start becomes 0; a span longer than 32 bits stops at the end.
  for (TTINST& t : isq) t.ICOO.T1 = static_cast<std::int32_t>(std::min<std::int64_t>(t.ICOO.T1 - first, INT32_MAX));
}

void NORMALIZETIMEISQSET(TISQSET& set) {
  for (TISQ& isq : set) NORMALIZETIMEISQ(isq);
}

void APPENDL(std::int32_t value, TLONGINTA& list) { list.push_back(value); }

bool MEMBERL(std::int32_t value, const TLONGINTA& list) {
  // Linear search; duplicates in the list are allowed.
  return std::find(list.begin(), list.end(), value) != list.end();
}

}  // namespace stridula
