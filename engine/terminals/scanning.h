#pragma once
// Scanning recordings for terminals: grouping by compatible parameters, scans
// of the current visualization, of files and of lists of files, the batch scan
// with saving, the lookups over the result list and manual annotation.
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula {

class AppState;

// Initial values of a new instance: names empty, box zero, PCI with VISIBLE
// true, OP 'A', NOM 1, everything else 0.
void INITTIC(TICOO& c);
void INITPCI(TPCI& p);
void INITTINST(TTINST& t);

// Starts a scan: GCFSCAN := true, the groups freed, TISR emptied.
void INITTISCAN(AppState& st);
// Ends a scan: groups freed, TISR emptied.
void ENDTISCAN(AppState& st);

}  // namespace stridula
