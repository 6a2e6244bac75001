#pragma once
// The view the overlay tests draw on: a 200 x 100 matrix area right of a
// 100-pixel scale strip, showing frames 0 .. 2000 of "rec.wav" channel 1
// (10 frames a column) and 0 .. 10000 Hz (100 Hz a row) in dB, and a UI that
// keeps what it is told.
#include <string>
#include <vector>

#include "coords/geometry.h"
#include "core/records.h"
#include "palette/palette.h"
#include "ui/ui.h"

namespace stridula::testing {

struct RecordingUI : NullUI {
  std::vector<std::string> messages;
  void message(const std::string& text) override { messages.push_back(text); }
  void error(const std::string& text) override { messages.push_back(text); }
};

inline TCH dbChannel() {
  TCH ch;
  ch.MODE = "DFT";
  ch.LILO = 3;  // dB, full value 140
  ch.CSC = 1;
  ch.ECP = ECP_RGB3();
  return ch;
}

inline Geometry viewGeometry() {
  Geometry g;
  g.GX = 200;
  g.GY = 100;
  g.GX0 = 100;
  return g;
}

inline TCH viewChannel() {
  TCH ch = dbChannel();
  ch.ROOT = "rec.wav";
  ch.CCH = 1;
  ch.T1 = 0;
  ch.DT = 2000;
  ch.SDT = 10;
  ch.F1 = 0;
  ch.F2 = 10000;
  ch.DF = 10000;
  return ch;
}

}  // namespace stridula::testing
