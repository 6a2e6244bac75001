/*
 * Builds the editors' measurement read-outs. measureView and measureModel turn a picture matrix or
 * a model's rectangle into a MeasureBox and measure it with GENMES. SHOWMES formats a measurement
 * as memo lines, and the view's mode string decides whether frequency lines appear. modelMemoLines
 * ties these together for the open model.
 */
#include "analytics/measurement_readout.h"

#include "analytics/measurements.h"
#include "state/app_state.h"
#include "util/date_time.h"
#include "util/numformat.h"

namespace stridula {
namespace {

std::string encodingText(const TWH& wh) {
  // Format code 3 counts as float only at 32 bits; any width not matched below gets the last
  // label.
  if (wh.FORMATCODE == 3 && wh.BPS == 32) return "32 Bit IEEE Float";
  if (wh.BPS == 16) return "16 Bit PCM";
  if (wh.BPS == 24) return "24 Bit PCM";
  return "32 bit PCM";
}

}  // namespace

bool isFrequencyMode(const TCH& ch) {
  const std::string mode = ch.MODE.str();
  // The mode string must match exactly, letter case included.
  return mode == "DFT" || mode == "DFTP" || mode == "CEP";
}

TMES measureView(AppState& st, const TCH& ch, const TSINGLEAA& fa, const std::string& item) {
  // The columns span the whole matrix, 0 .. size, and the bins are bounded by the channel's LFB
  // and HFB.
  const MeasureBox box{0, static_cast<std::int32_t>(fa.size()), ch.LFB, ch.HFB};
  return GENMES(st, box, 0, ch.WH.SPS, ch.ROOT.str(), item, fa, ch);
}

TMES measureModel(AppState& st, const TMODEL& model) {
  const TMH& mh = model.MH;
  // The box has the same layout as the view's, with the left column moved one past ML.
  const MeasureBox box{mh.ML + 1, mh.MR, mh.MB, mh.MT};
  return GENMES(st, box, 0, model.CH.WH.SPS, model.CH.ROOT.str(), model.NAME, model.MA, model.CH);
}

std::vector<std::string> SHOWMES(const TMES& m, const TCH& ch) {
  const bool freq = isFrequencyMode(ch);
  std::vector<std::string> l{"Item: " + m.CLASSIFIER,
                             "Audio file: " + m.WAVE,
                             "Length (s): " + FORMATR2(m.WAVEDT),
                             "Sample-rate: " + std::to_string(m.SPS),
                             encodingText(ch.WH),
                             "",
                             "Date: " + formatDate(m.T0ABS),
                             "Time: " + formatTime(m.T0ABS),
                             "",
                             "Center (ms): " + FORMATR2(m.T0)};
  if (freq) l.push_back("Center (Hz): " + FORMATR2(m.F0));
  l.push_back("");
  l.push_back("Length (ms): " + FORMATR2(m.DT));
  // DT is in ms, so the conversions divide by 1000, 60000 and 3600000.
  l.push_back("Length (s): " + FORMATR2(m.DT / 1000));
  l.push_back("Length (min): " + FORMATR2(m.DT / 60000));
  l.push_back("Length (h): " + FORMATR2(m.DT / 3600000));
  if (freq) l.push_back("Bandw. (Hz): " + FORMATR2(m.DF));
  // PEAKT -1 means no peak was found, and then the whole peak and pitch group is left out.
  if (m.PEAKT > -1) {
    l.push_back("");
    l.push_back("Peak: " + FORMATR2(m.PEAKE));
    l.push_back("Peak (ms): " + FORMATR2(m.PEAKT));
    if (freq) l.push_back("Peak (Hz): " + FORMATR2(m.PEAKFQ));
    l.push_back("Pitch-sum: " + FORMATR2(m.PITCHSUME));
    l.push_back("Pitch-averaged: " + FORMATR2(m.PITCHAVE));
    l.push_back("Pitch (Hz): " + FORMATR2(m.PITCHFQ));
  }
  if (freq) {
    l.push_back("");
    l.push_back("Top (ms): " + FORMATR2(m.TT));
    l.push_back("Top (Hz): " + FORMATR2(m.TF));
    l.push_back("Bottom (ms): " + FORMATR2(m.BT));
    l.push_back("Bottom (Hz): " + FORMATR2(m.BF));
    l.push_back("Left (ms): " + FORMATR2(m.LT));
    l.push_back("Left (Hz): " + FORMATR2(m.LF));
    l.push_back("Right (ms): " + FORMATR2(m.RT));
    l.push_back("Right (Hz): " + FORMATR2(m.RF));
  }
  return l;
}

std::vector<std::string> modelMemoLines(AppState& st, const std::vector<std::string>& statistics) {
  // Empty statistics return no lines, which lets the caller clear the memo; the model is measured
  // afresh on each call.
  if (!st.GTMA || statistics.empty()) return {};
  std::vector<std::string> lines = SHOWMES(measureModel(st, *st.GTMA), st.GTMA->CH);
  lines.insert(lines.end(), statistics.begin(), statistics.end());
  return lines;
}

}  // namespace stridula
