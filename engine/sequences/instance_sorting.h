#pragma once
// In-place sorts by start time (ICOO.T1 ascending): a recursive quicksort with
// Hoare partitioning around the start of the middle element. Not stable:
// elements with equal starts may change their relative order, and the order
// they end in is part of the contract (results of resolution depend on it).
#include "core/records.h"

namespace stridula {

class AppState;

// Sequences of fewer than two elements are left alone.
void SORTISQBYTIME(TISQ& isq);
// Sorts the index range [l, r] (inclusive).
void SORTISQBYTIME0(int l, int r, TISQ& isq);
// Sorts predicate instances (sets of fewer than two are left alone).
void SORTPISETBYTIME(TPISET& set);
// Sorts the predicate hits st.PISR when not empty.
void SORTBYTIMEPISR(AppState& st);
// Sorts the index range [l, r] of st.PISR.
void SRTPISR(AppState& st, int l, int r);

}  // namespace stridula
