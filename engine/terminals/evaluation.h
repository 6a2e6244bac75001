#pragma once
// "Evaluate Terminals": how well terminals find the calls of a reference
// table, over a range of "Threshold" values, to choose a threshold by
// figures rather than by trial.
//
// References are read from a table below the terminal-annotation folder:
// a terminal-annotation table (".csv": its rows' recordings and spans; the
// class of a row is the clean name of its terminal after the last "_", as
// the manual-annotation keys name them: "Manual\rec_1200_Chirp.trm" is
// "Chirp") or a tab-separated selection table (".txt" with the columns
// "Begin Time (s)", "End Time (s)" and an annotation column, "Annotation" or
// else the last one; "Begin File" names the recording when present, else
// the table is taken to belong to every recording evaluated).
//
// A hit counts when its span overlaps a reference of the terminal's class in
// the same recording by at least half of the shorter span; each reference
// counts once, hits are matched in time order.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/records.h"

namespace stridula {

class AppState;
class CommandRegistry;
class JobContext;
class SettingsTable;

struct Reference {
  std::string wave;       // relative to the audio folder, "\" separated; empty: every recording
  double t0 = 0, t1 = 0;  // seconds
  std::string cls;
};

struct DetectionScore {
  int hits = 0, references = 0, truePositives = 0;
  double precision = 0, recall = 0, f1 = 0;
};

// The class a terminal finds: its clean name after the last "_".
std::string classOfTerminal(const std::string& terminalName);
// Reads the references of a table (relative to the terminal-annotation
// folder); false (reported) when it cannot be read.
bool readReferences(AppState& st, const std::string& table, std::vector<Reference>& out);
// Scores hits (spans in seconds, with their recordings) against the references of cls.
struct TimedHit {
  std::string wave;
  double t0 = 0, t1 = 0;
};
DetectionScore scoreHits(std::vector<TimedHit> hits, const std::vector<Reference>& refs, const std::string& cls,
                         const std::vector<std::string>& waves);

// The command: settings "Reference Table", "Threshold from", "Threshold to",
// "Steps". For every terminal, every recording is scanned at each threshold
// (the other settings as stored) and the figures are written to the export
// folder as "Evaluation\" + the terminal's clean name + ".csv" with the
// columns "Threshold", "Hits", "References", "True Positives", "Precision",
// "Recall", "F1"; the suggested threshold (the best F1, the lowest threshold
// among equals) is reported. A stop keeps the thresholds whose scans were
// complete: the terminal at hand gets its figures for those, with a last
// line "Partial: stopped after N of M thresholds" (one field, which readers
// of the seven columns pass over), and its picture says so; the command then
// says "Search aborted!" and is false.
struct EvaluationRow {
  double threshold = 0;
  DetectionScore score;
};
// Called for each terminal evaluated with its rows, the suggested threshold
// and the path of its figures without extension (the ".csv" is written): the
// precision-recall picture is drawn there (render/ draws it; engine code
// draws nothing).
using EvaluationFigures = std::function<void(const std::string& terminal, const std::vector<EvaluationRow>& rows,
                                             double suggested, const std::string& basePath)>;
bool EVALUATETERMINALS(AppState& st, JobContext& job, const std::vector<std::string>& terminals,
                       const std::vector<std::string>& waves, const SettingsTable& settings,
                       const EvaluationFigures& figures = {});

// The suggested threshold of a terminal from its figures in the export
// folder (the best F1, the lowest threshold among equals); none without them.
std::optional<double> suggestedThreshold(AppState& st, const std::string& terminal);

// Registers "Evaluate Terminals" (wizard 3: terminals, recordings) with the
// picture drawer.
void registerEvaluationCommands(CommandRegistry& registry, EvaluationFigures figures);

}  // namespace stridula
