#pragma once
// The measurement read-outs of the editors: the whole visualization measured
// after each display, the interior of the open terminal model, and the memo
// lines both show (SHOWMES).
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula {

class AppState;

// Views whose rows are frequencies ("DFT", "DFTP", "CEP"): only they have a
// centre frequency, a bandwidth, a peak frequency and the top and bottom
// points.
bool isFrequencyMode(const TCH& ch);

// The whole view of ch with its matrix fa (the picture's columns): GENMES of
// columns 0 .. size - 1 and bins LFB + 1 .. HFB - 1, the recording ch.ROOT at
// its own rate, item the visualization's name.
TMES measureView(AppState& st, const TCH& ch, const TSINGLEAA& fa, const std::string& item);

// The interior of the model rectangle M of the open terminal model: GENMES of
// columns ML + 1 .. MR - 1 and bins MB + 1 .. MT - 1 of its matrix, the item
// being the model's name.
TMES measureModel(AppState& st, const TMODEL& model);

// SHOWMES: the memo lines of a measurement under ch, numbers with two
// decimals, groups separated by empty lines: item, recording, its length,
// rate and encoding; date and time of the centre; centre; length and band;
// peak and pitch (only when a peak exists, PEAKT > -1); top, bottom, left and
// right points. Frequencies only for frequency modes.
std::vector<std::string> SHOWMES(const TMES& m, const TCH& ch);

// The terminal editor's memo of the open model: SHOWMES of measureModel, then
// the model's statistics lines (TMAMES). Empty without a model or when the
// statistics are empty (the memo is being cleared).
std::vector<std::string> modelMemoLines(AppState& st, const std::vector<std::string>& statistics);

}  // namespace stridula
