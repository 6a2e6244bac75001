#pragma once
// The algebra of instance sequences (TISQ) and sets of sequences (TISQSET)
// shared by predicate resolution, induction and the predicate builders.
//
// An instance's time span is [ICOO.T1, ICOO.T1 + ICOO.DT] in sample frames,
// its frequency span [ICOO.FTOP - ICOO.DF, ICOO.FTOP] in Hz, its frequency
// centre ICOO.FTOP - ICOO.DF * 0.5. "First" means the lowest index.
#include <cstdint>
#include <string>

#include "core/records.h"

namespace stridula {

class AppState;

// --- geometry (read-only; the value for an empty sequence in brackets) -------

std::int32_t ISQTLEFT(const TISQ& isq);   // smallest T1 (0)
std::int64_t ISQTRIGHT(const TISQ& isq);  // largest T1 + DT (0)
std::int64_t ISQDT(const TISQ& isq);      // ISQTRIGHT - ISQTLEFT (0)
double ISQFTOP(const TISQ& isq);          // largest FTOP (0)
double ISQFBOT(const TISQ& isq);          // smallest FTOP - DF (1)
double ISQDF(const TISQ& isq);            // ISQFTOP - ISQFBOT (-1)
double ISQFLEFT(const TISQ& isq);         // centre of the first instance with the smallest T1 (0)
double ISQFRIGHT(const TISQ& isq);        // centre of the first instance with the largest T1 (0)
std::int32_t ISQFTOPT(const TISQ& isq);   // T1 of the first instance with the largest FTOP (0)
std::int32_t ISQFBOTT(const TISQ& isq);   // T1 of the first instance with the smallest bottom (1)

// --- membership and set operations ---------------------------------------------

// The fields EQUALINST compares, as one text: equal keys mean equal
// instances, so membership in a whole sequence can be a hash lookup.
std::string instanceKey(const TTINST& t);
// Same WAVE, same TRMNAME and same ICOO.T1; nothing else is compared.
bool EQUALINST(const TTINST& a, const TTINST& b);
bool MEMBERI(const TTINST& e, const TISQ& isq);
// Elements of a that are members of b, in a's order, then sorted by start.
TISQ INTERSECTIONISQ(const TISQ& a, const TISQ& b);
// a, then every element of b that is no member of a (duplicates inside b
// stay), then sorted by start.
TISQ UNIONISQ(const TISQ& a, const TISQ& b);
// Joins a into b when they share an instance: requires a not empty, the last
// element of b starting at or after the first element of a, both of the same
// WAVE, and UNIONISQ(a, b) shorter than the two lengths added; then b becomes
// that union and the result is true. Otherwise b stays and the result is
// false (also for an empty b).
bool CONNECTISQ(const TISQ& a, TISQ& b);
void APPENDINST2ISQ(const TTINST& t, TISQ& isq);
// Appends a non-empty sequence; an empty one is not appended.
void APPENDISQ2ISQSET(const TISQ& isq, TISQSET& set);
void COPYISQ(const TISQ& a, TISQ& b);

// Groups by recording: for a non-empty isq, set becomes one group per WAVE in
// the order the recordings first occur, each keeping the instances' order. An
// empty isq leaves set alone.
void ISQ2ISQSETBYWAVE(const TISQ& isq, TISQSET& set);
// Groups by recording and appends the groups to set. Channels are not told
// apart: instances of different channels of one recording share a group.
void ISQ2ISQSETBYWC(const TISQ& isq, TISQSET& set);

// The instances of a terminal-annotation table (name relative to TISRDIR),
// sorted by start, when the name ends in ".csv" (any letter case); otherwise
// an empty sequence.
TISQ GETISQ(AppState& st, const std::string& name);

// Sorts by start, then subtracts the smallest start from every ICOO.T1.
void NORMALIZETIMEISQ(TISQ& isq);
void NORMALIZETIMEISQSET(TISQSET& set);

// Index lists.
void APPENDL(std::int32_t value, TLONGINTA& list);
bool MEMBERL(std::int32_t value, const TLONGINTA& list);

}  // namespace stridula
