/*
 * Each sort entry point forwards to one quicksort template over any vector whose elements have
 * ICOO.T1; the predicate-hit variants work on st.PISR in place.
 */
#include "sequences/instance_sorting.h"

#include <utility>

#include "state/app_state.h"

namespace stridula {
namespace {

template <typename T>
void hoareSortByStart(int l, int r, std::vector<T>& v) {
  // Scans stop at elements equal to the pivot, which keeps i and j inside [l, r]; the range must
  // be non-empty and valid, and the ranged entry points do not check it.
  const std::int32_t pivot = v[static_cast<std::size_t>((l + r) / 2)].ICOO.T1;
  int i = l;
  int j = r;
  do {
    while (v[static_cast<std::size_t>(i)].ICOO.T1 < pivot) ++i;
    while (pivot < v[static_cast<std::size_t>(j)].ICOO.T1) --j;
    if (i <= j) {
      std::swap(v[static_cast<std::size_t>(i)], v[static_cast<std::size_t>(j)]);
      ++i;
      --j;
    }
  } while (i <= j);
  if (l < j) hoareSortByStart(l, j, v);
  if (i < r) hoareSortByStart(i, r, v);
}

}  // namespace

void SORTISQBYTIME0(int l, int r, TISQ& isq) { hoareSortByStart(l, r, isq); }

void SORTISQBYTIME(TISQ& isq) {
  if (isq.size() < 2) return;
  SORTISQBYTIME0(0, static_cast<int>(isq.size()) - 1, isq);
}

void SRTPISR(AppState& st, int l, int r) { hoareSortByStart(l, r, st.PISR); }

void SORTPISETBYTIME(TPISET& set) {
  if (set.empty()) return;
  hoareSortByStart(0, static_cast<int>(set.size()) - 1, set);
}

void SORTBYTIMEPISR(AppState& st) { SORTPISETBYTIME(st.PISR); }

}  // namespace stridula
