/*
 * Computes the progress figures of batch runs and hands them to the UI. A run starts with INITSP,
 * which counts the files and sums their sizes, or with INITSPITEMS, which only counts the items.
 * It then advances by fileDone, by each file's share of the bytes, or by itemDone, an equal share
 * per item. Every change ends in SHOWFEEDBACK, which rebuilds the texts, shows the figures and
 * lets pending events run. A stack of spans maps the run's own percentage (inner_) into a slice of
 * the bar, and while any span is open the shown percentage never falls.
 */
#include "state/progress.h"

#include <algorithm>
#include <charconv>

#include "state/app_state.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"

namespace stridula {
namespace {

// Whole number with "," between thousands, right-aligned to at least `width`
// characters: 1234 -> " 1,234" for width 6.
std::string thousands(std::int64_t v, std::size_t width) {
  const bool negative = v < 0;
  // The magnitude is taken in unsigned arithmetic, so the most negative int64 does not overflow
  // when negated.
  std::string digits = std::to_string(negative ? -static_cast<std::uint64_t>(v) : static_cast<std::uint64_t>(v));
  std::string out;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes before each digit whose count of remaining digits, itself included, is a
    // multiple of three: 1234567 gives "1,234,567".
    if (i > 0 && (digits.size() - i) % 3 == 0) out.push_back(',');
    out.push_back(digits[i]);
  }
  if (negative) out.insert(out.begin(), '-');
  // Padding only: a number wider than `width` is not cut.
  if (out.size() < width) out.insert(0, width - out.size(), ' ');
  return out;
}

std::string filesAndBytes(std::int64_t files, std::int64_t bytes) {
  return std::to_string(files) + " Files / " + thousands(bytes, 6) + " Bytes";
}

}  // namespace

std::int64_t WAVESSIZE(const AppState& st, UI& ui, const std::vector<std::string>& files) {
  std::int64_t sum = 0;
  // Each name is joined below the audio folder, and whatever MYFILESIZE returns for it is added.
  for (const auto& f : files) sum += MYFILESIZE(ui, joinPath(st.GPR.WAVEDIR.str(), f));
  return sum;
}

void ProgressReporter::INITSP(const std::vector<std::string>& files, const std::string& caption) {
  // Inside a range a new run must not reset the bar, so the shown percentage is saved here and put
  // back after the reset; outside every range the bar starts again from 0.
  const double shown = figures_.percent;
  figures_ = ProgressFigures{};
  figures_.caption = caption;
  figures_.totalFiles = static_cast<std::int64_t>(files.size());
  figures_.totalBytes = WAVESSIZE(state_, ui_, files);
  inner_ = 0;
  if (!ranges_.empty()) figures_.percent = shown;
  // With a range open, setInner(0) keeps the larger of the restored percentage and the range's
  // base.
  setInner(0);
  SHOWFEEDBACK();
}

void ProgressReporter::INITSPITEMS(const std::vector<std::string>& items, const std::string& caption) {
  const double shown = figures_.percent;
  figures_ = ProgressFigures{};
  figures_.caption = caption;
  // totalBytes stays 0, so fileDone cannot advance such a run; itemDone advances it instead.
  figures_.totalFiles = static_cast<std::int64_t>(items.size());
  inner_ = 0;
  if (!ranges_.empty()) figures_.percent = shown;
  setInner(0);
  SHOWFEEDBACK();
}

void ProgressReporter::itemDone(const std::string& item) {
  // Each item adds an equal share: 4 items add 25 each. With no items the count still rises but
  // the bar does not move.
  if (figures_.totalFiles > 0) setInner(inner_ + 100.0 / static_cast<double>(figures_.totalFiles));
  figures_.processedFiles += 1;
  figures_.currentFile = item;
  SHOWFEEDBACK();
}

void ProgressReporter::fileDone(const std::string& file, std::int64_t fileBytes) {
  // The share of the file in the run's bytes; a run whose files added up to
  // nothing (all missing when it started) cannot advance the percentage.
  if (figures_.totalBytes > 0 && fileBytes > 0)
    setInner(inner_ + 100.0 / (static_cast<double>(figures_.totalBytes) / static_cast<double>(fileBytes)));
  figures_.processedBytes += fileBytes;
  figures_.processedFiles += 1;
  figures_.currentFile = file;
  SHOWFEEDBACK();
}

void ProgressReporter::setInner(double percent) {
  inner_ = percent;
  // Outside ranges the bar shows the run's percentage as it is, so it can go down.
  if (ranges_.empty()) {
    figures_.percent = inner_;
    return;
  }
  const Span& r = ranges_.back();
  // Inside a range the run's percentage, capped at 100, is mapped into the range's span. The max
  // keeps the bar from going back. With base 20, width 30 and inner 50, the bar shows 35.
  figures_.percent = std::max(figures_.percent, r.base + r.width * std::min(inner_, 100.0) / 100.0);
}

ProgressReporter::Range ProgressReporter::range(double from, double to) {
  const Span outer = ranges_.empty() ? Span{} : ranges_.back();
  from = std::clamp(from, 0.0, 100.0);
  to = std::clamp(to, from, 100.0);
  // The new span is [from, to] of the enclosing span. With an outer span of base 20 and width 50,
  // a range of 40 to 80 becomes base 40 and width 20. Clamping `to` to at least `from` keeps the
  // width from going negative.
  ranges_.push_back({outer.base + outer.width * from / 100.0, outer.width * (to - from) / 100.0});
  return Range(*this);
}

ProgressReporter::Range::~Range() {
  // The bar stands at the end of the finished range.
  const Span done = owner_.ranges_.back();
  // The destructor pops whichever span is last, so ranges must end in the reverse order of their
  // creation, as nested scopes give.
  owner_.ranges_.pop_back();
  owner_.figures_.percent = std::max(owner_.figures_.percent, done.base + done.width);
}

void ProgressReporter::SHOWFEEDBACK() {
  refreshTexts();
  ui_.showProgress(figures_);
  // Letting events run here is what lets a Stop request reach a running job.
  ui_.processEvents();
}

void ProgressReporter::SHOWSCANRESULTS(std::int64_t n) {
  setInner(100);
  figures_.caption = "Scan Successful!";
  figures_.itemsFound = n;
  // The run is marked finished only when no range is open, so a scan inside a larger job does not
  // end the whole bar.
  figures_.finished = ranges_.empty();
  SHOWFEEDBACK();
}

void ProgressReporter::SHOWCFILE(const std::string& file) {
  figures_.currentFile = file;
  SHOWFEEDBACK();
}

void ProgressReporter::refreshTexts() {
  // to_chars ignores the process locale, which a toolkit may have changed.
  char percent[64];
  const auto res = std::to_chars(percent, percent + sizeof percent, figures_.percent, std::chars_format::fixed, 2);
  figures_.percentText = std::string(percent, res.ptr) + " %";
  figures_.processedText = filesAndBytes(figures_.processedFiles, figures_.processedBytes);
  figures_.totalText = filesAndBytes(figures_.totalFiles, figures_.totalBytes);
}

}  // namespace stridula
