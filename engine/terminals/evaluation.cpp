/*
 * Scores terminals against reference annotations over a range of detection thresholds. References,
 * in seconds and each with a class, come from a tab-separated selection table (.txt) or from an
 * instance table read through EXTRACTTISRBYNAME. For each terminal, EVALUATETERMINALS scans every
 * readable recording and channel once per threshold, using a copy of the terminal. It matches the
 * hits to the references of the terminal's class with scoreHits, then writes one CSV row per
 * threshold (precision, recall, F1) under the export folder and reports the threshold with the
 * best F1. suggestedThreshold reads that CSV back. A Stop between thresholds or terminals cuts the
 * run short and marks the CSV as partial.
 */
#include "terminals/evaluation.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "audio/wave_header.h"
#include "commands/registry.h"
#include "commands/settings_table.h"
#include "database/annotation_tables.h"
#include "files/object_files.h"
#include "state/app_state.h"
#include "state/job.h"
#include "terminals/matching.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"

namespace stridula {
namespace {

std::string fileNameOf(const std::string& path) {
  const std::string stored = toStoredSeparators(path);
  const auto slash = stored.rfind('\\');
  // Gives the part after the last backslash once separators are in stored form.
  return slash == std::string::npos ? stored : stored.substr(slash + 1);
}

std::vector<std::string> splitTabs(const std::string& line) {
  std::vector<std::string> out;
  std::string field;
  std::istringstream in(line);
  while (std::getline(in, field, '\t')) out.push_back(field);
  // getline drops the empty field after a trailing tab, so it is added back: "a\tb\t" gives {"a",
  // "b", ""}.
  if (!line.empty() && line.back() == '\t') out.emplace_back();
  return out;
}

bool readSelectionTable(AppState& st, const std::string& path, const std::string& table, std::vector<Reference>& out) {
  std::ifstream in(path);
  std::string line;
  if (!std::getline(in, line)) {
    st.ui().message("Not a selection table: " + table);
    return false;
  }
  // Strips the CR of CRLF files before the header is split.
  if (!line.empty() && line.back() == '\r') line.pop_back();
  const std::vector<std::string> header = splitTabs(line);
  const auto column = [&](const std::string& name) {
    const auto it = std::find(header.begin(), header.end(), name);
    return it == header.end() ? -1 : static_cast<int>(it - header.begin());
  };
  const int begin = column("Begin Time (s)"), end = column("End Time (s)"), file = column("Begin File");
  int label = column("Annotation");
  // Without an "Annotation" column, the last column holds the label.
  if (label < 0) label = static_cast<int>(header.size()) - 1;
  // The label must lie to the right of both time columns. A header of only the two time columns
  // makes the label fall on the end column, and the table is refused.
  if (begin < 0 || end < 0 || label <= std::max(begin, end)) {
    st.ui().message("Not a selection table: " + table +
                    " (it needs \"Begin Time (s)\", \"End Time (s)\" and an "
                    "annotation column)");
    return false;
  }
  int lineNo = 1;
  while (std::getline(in, line)) {
    ++lineNo;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty()) continue;
    const std::vector<std::string> f = splitTabs(line);
    // A row too short for a time column gets nullopt, and the row is refused.
    const auto t0 = f.size() > static_cast<std::size_t>(begin) ? parseReal(f[begin]) : std::nullopt;
    const auto t1 = f.size() > static_cast<std::size_t>(end) ? parseReal(f[end]) : std::nullopt;
    // times are finite, not negative, and the end does not come before the begin
    const bool times = t0 && t1 && std::isfinite(*t0) && std::isfinite(*t1) && *t0 >= 0 && *t1 >= *t0;
    // A single bad row refuses the whole table, and readReferences then reports failure.
    if (!times || f.size() <= static_cast<std::size_t>(label)) {
      st.ui().message("Row " + std::to_string(lineNo) + " of " + table + " is not a selection");
      return false;
    }
    Reference r;
    // Without a "Begin File" column the reference names no recording, and sameRecording matches it
    // with every one.
    r.wave = file >= 0 && f.size() > static_cast<std::size_t>(file) ? fileNameOf(f[file]) : std::string();
    r.t0 = *t0;
    r.t1 = *t1;
    r.cls = f[label];
    out.push_back(std::move(r));
  }
  return true;
}

// The recording a reference belongs to matches a recording of the run: by
// the whole name, or by its file name when the reference names no folder.
bool sameRecording(const std::string& reference, const std::string& wave) {
  if (reference.empty()) return true;
  const std::string w = toStoredSeparators(wave);
  // A reference "b.wav" matches the recording "x\b.wav"; a reference "y\b.wav" does not, because
  // it names a folder.
  return reference == w || (reference.find('\\') == std::string::npos && reference == fileNameOf(w));
}

// Passes messages about one recording on, led by its name (unless they
// name it already).
class AboutRecording : public NullUI {
 public:
  // Only message and error are overridden here and passed to ui_; every other call goes to NullUI.
  AboutRecording(UI& ui, std::string wave) : ui_(ui), wave_(std::move(wave)) {}
  void message(const std::string& text) override { ui_.message(lead(text)); }
  void error(const std::string& text) override { ui_.error(lead(text)); }

 private:
  std::string lead(const std::string& text) const {
    // The name is put in front only when the text does not contain it already.
    return text.find(wave_) == std::string::npos ? wave_ + ": " + text : text;
  }
  UI& ui_;
  std::string wave_;
};

std::vector<std::string> tablesBelow(const std::string& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  // A missing folder gives an empty list; an iteration error ends the walk with what was found so
  // far.
  if (folder.empty() || !std::filesystem::is_directory(folder, ec)) return out;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, ec);
       !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (!it->is_regular_file(ec)) continue;
    const std::string ext = lowerExtension(it->path().string());
    if (ext == ".csv" || ext == ".txt")
      out.push_back(toStoredSeparators(std::filesystem::relative(it->path(), folder, ec).generic_string()));
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::string classOfTerminal(const std::string& terminalName) {
  const std::string clean = EXTRACTCFN(toStoredSeparators(terminalName));
  const auto underscore = clean.rfind('_');
  // The class is the text after the last underscore of the cleaned name: a cleaned name
  // "model_chirp" gives "chirp". A name without an underscore is its own class.
  return underscore == std::string::npos ? clean : clean.substr(underscore + 1);
}

bool readReferences(AppState& st, const std::string& table, std::vector<Reference>& out) {
  out.clear();
  // A name that isContainedName refuses is reported and not read.
  if (!isContainedName(table)) {
    st.ui().message("Name not valid: " + table);
    return false;
  }
  const std::string path = joinPath(st.GPR.TISRDIR.str(), table);
  if (!FILEEXISTS(path)) {
    EEE(st.ui(), "nf");
    return false;
  }
  // A .txt name is read as a selection table; any other name is read as an instance table.
  if (lowerExtension(table) == ".txt") return readSelectionTable(st, path, table, out);
  TISQ rows;
  if (!EXTRACTTISRBYNAME(st, table, rows)) return false;
  // The rate of each recording is cached, so each header is read once. A rate of 0 marks a
  // recording whose header could not be used.
  std::map<std::string, double> rates;  // recording -> frames per second
  for (const TTINST& row : rows) {
    auto it = rates.find(row.WAVE);
    if (it == rates.end()) {
      TWH wh;
      const bool read = readWaveHeaderFile(joinPath(st.GPR.WAVEDIR.str(), row.WAVE), st.GPR, wh, st.ui());
      it = rates.emplace(row.WAVE, read && wh.SPS > 0 ? wh.SPS : 0.0).first;
    }
    if (it->second <= 0) continue;  // a recording that cannot be read gives no reference
    Reference r;
    r.wave = toStoredSeparators(row.WAVE);
    // Frames become seconds: T1 44100 at 44100 frames per second is 1.0 s, and DT adds the length
    // in frames.
    r.t0 = row.ICOO.T1 / it->second;
    r.t1 = (static_cast<double>(row.ICOO.T1) + row.ICOO.DT) / it->second;
    r.cls = classOfTerminal(row.TRMNAME);
    out.push_back(std::move(r));
  }
  return true;
}

DetectionScore scoreHits(std::vector<TimedHit> hits, const std::vector<Reference>& refs, const std::string& cls,
                         const std::vector<std::string>& waves) {
  // Hits arrive by value because they are sorted here. Only references of the class that lie in
  // the run's recordings count.
  DetectionScore s;
  std::vector<const Reference*> mine;
  for (const Reference& r : refs) {
    if (r.cls != cls) continue;
    bool inRun = false;
    for (const auto& w : waves) inRun = inRun || sameRecording(r.wave, w);
    if (inRun) mine.push_back(&r);
  }
  std::stable_sort(hits.begin(), hits.end(), [](const TimedHit& a, const TimedHit& b) { return a.t0 < b.t0; });
  std::vector<bool> used(mine.size(), false);
  // Matching is greedy: each hit, in order of start, takes the first unused reference of the same
  // recording that overlaps it by at least half the shorter of the two. A hit at 1.0 to 2.0 s and
  // a reference at 1.6 to 3.0 s overlap by 0.4 s, which is less than 0.5, so they do not match.
  for (const TimedHit& h : hits)
    for (std::size_t k = 0; k < mine.size(); ++k) {
      const Reference& r = *mine[k];
      if (used[k] || !sameRecording(r.wave, h.wave)) continue;
      const double overlap = std::min(h.t1, r.t1) - std::max(h.t0, r.t0);
      if (overlap > 0 && overlap >= 0.5 * std::min(h.t1 - h.t0, r.t1 - r.t0)) {
        used[k] = true;
        ++s.truePositives;
        break;
      }
    }
  s.hits = static_cast<int>(hits.size());
  s.references = static_cast<int>(mine.size());
  // No hits gives precision 0 and no references gives recall 0. F1 is the harmonic mean: precision
  // 0.5 and recall 1 give 0.667.
  s.precision = s.hits ? static_cast<double>(s.truePositives) / s.hits : 0.0;
  s.recall = s.references ? static_cast<double>(s.truePositives) / s.references : 0.0;
  s.f1 = s.precision + s.recall > 0 ? 2 * s.precision * s.recall / (s.precision + s.recall) : 0.0;
  return s;
}

bool EVALUATETERMINALS(AppState& st, JobContext& job, const std::vector<std::string>& terminals,
                       const std::vector<std::string>& waves, const SettingsTable& settings,
                       const EvaluationFigures& figures) {
  // No terminals or no recordings returns false without a message.
  if (terminals.empty() || waves.empty()) return false;
  const std::string table = settings.valueOr("Reference Table", "");
  const double from = settings.realValue("Threshold from").value_or(0.02);
  const double to = settings.realValue("Threshold to").value_or(0.5);
  const double stepsValue = settings.realValue("Steps").value_or(25);
  if (table.empty() || !std::isfinite(from) || !std::isfinite(to) || !(from > 0) || !(to >= from) ||
      !(stepsValue >= 1) || stepsValue > 1000) {
    EEE(job.ui(), "Settings wrong!");
    return false;
  }
  std::vector<Reference> refs;
  if (!readReferences(st, toStoredSeparators(table), refs)) return false;
  // Steps is truncated, so 2.7 gives 2.
  const int steps = static_cast<int>(stepsValue);
  std::vector<double> thresholds;
  // The thresholds are evenly spaced and include both ends: 0.02 to 0.5 in 25 steps advances by
  // 0.02. One step uses only `from`.
  for (int i = 0; i < steps; ++i) thresholds.push_back(steps == 1 ? from : from + (to - from) * i / (steps - 1));

  // the sample rates and channels of the recordings; what a reader says is
  // led by the recording's name
  std::vector<TWH> headers(waves.size());
  std::vector<bool> readable(waves.size(), false);
  for (std::size_t w = 0; w < waves.size(); ++w) {
    AboutRecording about(job.ui(), waves[w]);
    readable[w] =
        readWaveHeaderFile(joinPath(st.GPR.WAVEDIR.str(), waves[w]), st.GPR, headers[w], about) && headers[w].SPS > 0;
  }

  const ScanEnvironment env = ScanEnvironment::from(st, job.stop());
  job.progress().INITSPITEMS(terminals, "Evaluating...");
  std::size_t processed = 0;
  for (const auto& name : terminals) {
    if (job.stopRequested()) break;
    TTERMINAL t;
    // A terminal that cannot be read is skipped without itemDone, so the bar does not advance for
    // it.
    if (!READTERMINAL(st, name, "FLC", t)) continue;
    const std::string cls = classOfTerminal(name);
    // One context for every threshold: its buffers are reused and a
    // recording skipped for its bandwidth is said once.
    ScanContext ctx;
    ctx.ui = &job.ui();
    std::vector<EvaluationRow> rows;
    for (double th : thresholds) {
      // Each threshold gets its own copy, so the terminal as read keeps its PRCTH.
      auto copy = std::make_shared<TTERMINAL>(t);
      copy->MH.PRCTH = th;
      const TTIL group = {copy};
      std::vector<TimedHit> hits;
      for (std::size_t w = 0; w < waves.size(); ++w) {
        if (!readable[w]) continue;
        TISQ found;
        for (std::int64_t c = 1; c <= headers[w].NOC; ++c)
          GENTISR(env, waves[w], 0, headers[w].DCSIZE, c, group, found, ctx);
        for (const TTINST& h : found)
          hits.push_back({waves[w], h.ICOO.T1 / static_cast<double>(headers[w].SPS),
                          (static_cast<double>(h.ICOO.T1) + h.ICOO.DT) / headers[w].SPS});
      }
      // A stop during the scans leaves this threshold's hits incomplete: its
      // figures are not taken.
      if (job.stopRequested()) break;
      rows.push_back({th, scoreHits(hits, refs, cls, waves)});
      job.progress().SHOWFEEDBACK();  // pending events run: a Stop takes effect between thresholds
    }
    // rows is empty only when a Stop came before the first threshold finished.
    if (rows.empty()) break;  // stopped before the first threshold was done
    const bool partial = rows.size() < thresholds.size();
    std::size_t bestRow = 0;
    for (std::size_t i = 1; i < rows.size(); ++i)
      if (rows[i].score.f1 > rows[bestRow].score.f1) bestRow = i;
    const DetectionScore& best = rows[bestRow].score;
    const double bestThreshold = rows[bestRow].threshold;
    const std::string done = std::to_string(rows.size()) + " of " + std::to_string(thresholds.size()) + " thresholds";
    std::ostringstream csv;
    csv << "\"Threshold\",\"Hits\",\"References\",\"True Positives\",\"Precision\",\"Recall\",\"F1\"\r\n";
    for (const EvaluationRow& r : rows)
      csv << FORMATR4(r.threshold) << "," << r.score.hits << "," << r.score.references << "," << r.score.truePositives
          << "," << FORMATR4(r.score.precision) << "," << FORMATR4(r.score.recall) << "," << FORMATR4(r.score.f1)
          << "\r\n";
    // The mark of a stopped evaluation: one field, so readers of the seven
    // columns pass over it.
    if (partial) csv << "\"Partial: stopped after " << done << "\"\r\n";
    const std::string folder = joinPath(st.GPR.EXPORTDIR.str(), "Evaluation/");
    const std::string base = folder + EXTRACTCFN(toStoredSeparators(name));
    const std::string out = base + ".csv";
    const std::string text = csv.str();
    // After a failed write the next terminal is tried, unless this one was partial, which ends the
    // run.
    if (!FORCEDIRECTORIES(folder) || !replaceFile(out, std::vector<std::uint8_t>(text.begin(), text.end()))) {
      EEE(job.ui(), "File write error! " + out);
      if (partial) break;
      continue;
    }
    // figures is optional. A partial terminal's name carries how many thresholds were done.
    if (figures) figures(partial ? name + " (partial: " + done + ")" : name, rows, bestThreshold, base);
    const std::string scores = " (precision " + FORMATR2(best.precision) + ", recall " + FORMATR2(best.recall) +
                               ", F1 " + FORMATR2(best.f1) + ")";
    const std::string head = name + " (class \"" + cls + "\", " + std::to_string(best.references) + " references): ";
    if (partial)
      job.ui().message(head + "stopped after " + done +
                       "; the figures written are partial. Suggested Threshold of those " + FORMATR4(bestThreshold) +
                       scores);
    else
      job.ui().message(head + "suggested Threshold " + FORMATR4(bestThreshold) + scores);
    ++processed;
    job.progress().itemDone(name);
    // A partial terminal means a Stop was requested, so no further terminal is started.
    if (partial) break;
  }
  // A stop returns false with "sa", even when some CSVs were written.
  if (job.stopRequested()) {
    EEE(job.ui(), "sa");
    return false;
  }
  // The result is what reportProcessed gives for the processed count against the number of
  // terminals.
  return reportProcessed(job.ui(), processed, terminals.size());
}

std::optional<double> suggestedThreshold(AppState& st, const std::string& terminal) {
  const std::string path =
      joinPath(st.GPR.EXPORTDIR.str(), "Evaluation/" + EXTRACTCFN(toStoredSeparators(terminal)) + ".csv");
  std::ifstream in(path);
  std::string line;
  // A missing or empty file gives nullopt; the first line, the header, is skipped.
  if (!std::getline(in, line)) return std::nullopt;
  std::optional<double> best;
  double bestF1 = -1;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::string field;
    std::istringstream row(line);
    while (std::getline(row, field, ',')) f.push_back(field);
    // Only rows of exactly seven fields are read, so the one-field partial mark is passed over.
    if (f.size() != 7) continue;
    const auto th = parseReal(f[0]);
    std::string last = f[6];
    // The lines end in "\r\n", so the CR stays on the last field after getline.
    if (!last.empty() && last.back() == '\r') last.pop_back();
    const auto f1 = parseReal(last);
    // As when the file was written, the first of equal F1 values wins. The threshold read back is
    // the FORMATR4 text written.
    if (th && f1 && *f1 > bestF1) {
      bestF1 = *f1;
      best = th;
    }
  }
  return best;
}

void registerEvaluationCommands(CommandRegistry& registry, EvaluationFigures figures) {
  // The settings offer the tables found below the instance folder, with the first one preselected.
  registry.add({"Evaluate Terminals", 3, ObjectSet::Terminals, ObjectSet::Waves,
                [](AppState& st, const CommandInput&) {
                  SettingsTable s;
                  SettingRow tables{"Reference Table", "", {}};
                  tables.picks = tablesBelow(st.GPR.TISRDIR.str());
                  if (!tables.picks.empty()) tables.value = tables.picks.front();
                  s.add(tables);
                  s.add({"Threshold from", "0.02", {}});
                  s.add({"Threshold to", "0.5", {}});
                  s.add({"Steps", "25", {}});
                  return s;
                },
                [figures](AppState& st, JobContext& job, const CommandInput& in) {
                  // in.a holds the chosen terminals and in.b the chosen recordings, in the order
                  // of the two object sets above.
                  return EVALUATETERMINALS(st, job, in.a, in.b, in.settings, figures);
                }});
}

}  // namespace stridula
