#pragma once
// Measures of a predicate as a whole: how many constituents it has, how many
// examples were merged into it, how dense its constituents are in time and how
// strongly merging compressed them.
#include "core/records.h"

namespace stridula {

// IT = PH.NOK, NOM = PH.NOM; with constituents IPS = IT per second of the
// predicate's box (ICOO.DT at CH.WH.SPS) and CR = the mean PCI.NOM of the
// constituents. IPS and CR are 0 without constituents; IPS is also 0 when the
// box has no duration (or the sample rate is unknown), where the rate is not
// defined.
TPMES PRED2PMES(const TPREDICATE& p);

}  // namespace stridula
