#pragma once
// The model inspector: the fifteen detection settings of the open terminal's
// header (thresholds, densities, distances, measure, smoothing, signatures,
// threshold and sensitivity). It edits its own copy of the header; applying
// (Enter in a field, a choice in a box) recomputes the rectangle sizes from
// the edges, reads the controls and hands the header to `apply`, which copies
// it into the open terminal and redraws it.
#include <QWidget>
#include <functional>

#include "core/records.h"
#include "files/profiles.h"

class QComboBox;
class QLineEdit;

namespace stridula::app {

class ModelProperties : public QWidget {
  Q_OBJECT
 public:
  explicit ModelProperties(QWidget* parent = nullptr);

  // MH2I: fills the controls from mh and enables them; nullptr clears and
  // disables them.
  void MH2I(const TMH* mh);
  // I2MH: the copy with its sizes recomputed and the controls read in.
  TMH I2MH() const;

  std::function<void(const TMH&)> apply;
  // "Levels" set to "From the call": the page takes "Minimum" and "Maximum"
  // from the model's matrix (and shows them with MH2I).
  std::function<void()> levelsFromCall;
  // The "Levels" box: what a saved profile carries.
  TerminalLevels levels() const;
  void setLevels(TerminalLevels levels);
  QComboBox* levelsBox() const { return levels_; }

  QComboBox* maximaBox() const { return maxima_; }
  QComboBox* measureBox() const { return corr_; }
  QComboBox* signaturesBox() const { return bgnd_; }
  // Fields by caption; the three "Sensitivity c" fields are told apart by
  // their colour: "Sensitivity c (green)", "(maroon)", "(navy)".
  QLineEdit* field(const QString& caption) const;

 private:
  void applyControls();
  TMH mh_;
  bool filling_ = false;
  QComboBox *levels_, *maxima_, *corr_, *bgnd_;
  QLineEdit *xinc_, *yinc_, *thp_, *prccp_, *xradius_, *yradius_, *thn_, *prccn_, *smooth_, *prcth_, *csim_, *dy_;
};

}  // namespace stridula::app
