/*
 * Builds survey summary files from annotation tables below the project's Annotations folder.
 * createSurveyTable opens each table, asks the SurveyKind's line builder for one CSV line, and
 * writes all lines together under the export folder's Survey folder. Each builder reads the first
 * instance's wave header for the recording length and uses blockOf to place instance start frames
 * into blocks. A table that fails any step is reported and left out.
 */
#include "database/survey_tables.h"

#include <algorithm>

#include "audio/wave_header.h"
#include "commands/registry.h"
#include "database/annotation_table_model.h"
#include "state/app_state.h"
#include "state/job.h"
#include "ui/ui.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "util/text_file.h"

namespace stridula {
namespace {

// The header always names ten minute columns, while a terminal line has one count per minute of
// its recording, which can be more or fewer than ten.
constexpr int kHeaderMinutes = 10;
// First totals of the upper classes.
constexpr std::int64_t kLowRisk = 2;
constexpr std::int64_t kRisk = 3;
constexpr std::int64_t kHighRisk = 5;
constexpr std::int64_t kVeryHighRisk = 10;

// The block of `blocksPerLength` blocks per `length` frames that contains
// the frame t1: floor(t1 * blocksPerLength / length), exact in integers,
// clamped to 0 .. last. A recording without frames gives block 0.
std::int64_t blockOf(std::int64_t t1, std::int64_t blocksPerLength, std::int64_t length, std::int64_t last) {
  if (length <= 0) return 0;
  // t1 * blocksPerLength is formed in 128 bits, so a large frame index cannot overflow before the
  // division. A negative t1 counts as frame 0, and anything at or past length lands in last.
  __extension__ typedef __int128 Wide;
  const Wide product = static_cast<Wide>(std::max<std::int64_t>(t1, 0)) * blocksPerLength;
  return static_cast<std::int64_t>(std::min<Wide>(product / length, last));
}

// Adds one ',' + count per block; shown must not exceed counts.size().
std::string blockCounts(const std::vector<std::int64_t>& counts, std::size_t shown) {
  std::string s;
  for (std::size_t i = 0; i < shown; ++i) s += ',' + std::to_string(counts[i]);
  return s;
}

// The header of the first instance's wave; reported with the table's path
// when it cannot be read.
std::optional<TWH> firstWaveHeader(AppState& st, UI& ui, const AnnotationTable& table, const std::string& wave) {
  TWH wh;
  if (!READWH(st, wave, wh)) {
    ui.message(K2S("fre") + " " + wave + " (" + table.path + ")");
    return std::nullopt;
  }
  return wh;
}

// Which kind of survey a command writes.
struct SurveyKind {
  const char* defaultName;
  // Builds one summary line from an opened table, or nullopt after reporting why.
  std::optional<std::string> (*line)(AppState&, UI&, const AnnotationTable&);
};

bool createSurveyTable(AppState& st, JobContext& job, const std::vector<std::string>& tables, const SurveyKind& kind) {
  UI& ui = job.ui();
  // An empty list returns before the name question, so nothing is asked or written.
  if (tables.empty()) return processedAny(0, 0);
  const auto answer = ui.inputText("Output Directory ", "Directory Name", kind.defaultName);
  if (!answer) return false;
  // The answer must stay inside the Survey folder; a refused name ends the whole command.
  if (!isContainedName(*answer)) {
    ui.message("Name not valid: " + *answer);
    return false;
  }
  const std::string output = joinPath(withTrailingSeparator(st.GPR.EXPORTDIR.str()) + "Survey/", *answer);
  const std::string annotations = withTrailingSeparator(st.GPR.PRJDIR.str()) + "Annotations/";

  BusyCursor busy(ui);
  std::vector<std::string> lines{kSurveyFirstLine, "", CTROWHEADER()};
  std::size_t summarised = 0;
  for (const std::string& name : tables) {
    // A stop request returns false before anything is written, so lines already built are dropped.
    if (job.stopRequested()) return false;
    const std::string path = joinPath(annotations, name);
    if (!isContainedName(name)) {
      ui.message("Name not valid: " + name);
      continue;
    }
    if (lowerExtension(name) != ".csv") {
      ui.message("Not an annotation table: " + name);
      continue;
    }
    if (!FILEEXISTS(path)) {
      ui.message(K2S("nf") + " " + name);
      continue;
    }
    // The opener says "Empty Table!" also for a file it cannot read, and
    // names neither; the reason is reported here with the table's name.
    AnnotationTable table;
    // The opener reports into NullUI, so only the message below, naming the table, reaches the
    // user. A negative line count marks a file that cannot be read, as opposed to one without
    // rows.
    NullUI quiet;
    if (!OPENSRLIST(quiet, path, table)) {
      ui.message((countTextLines(path) < 0 ? K2S("fre") : std::string("Empty Table!")) + " " + name);
      continue;
    }
    // The builder reports its own failures, so a nullopt is skipped here without another message.
    auto line = kind.line(st, ui, table);
    if (!line) continue;
    lines.push_back(std::move(*line));
    ++summarised;
  }
  if (summarised == 0) return processedAny(0, tables.size());
  if (!writeTextLines(output, lines)) {
    ui.message("Cannot write " + output);
    return false;
  }
  return reportProcessed(ui, summarised, tables.size());
}

}  // namespace

std::string CTROWHEADER() {
  std::string s = "File,Channel,Infestation,Insect Sounds";
  for (int minute = 1; minute <= kHeaderMinutes; ++minute) s += ",Minute " + std::to_string(minute);
  return s + ",Remarks";
}

// Thresholds are tested from the highest down: k = 4 fails 10 and 5 and stops at "Risk", and k
// below 2 gives the empty class.
std::string infestationClass(std::int64_t k) {
  if (k >= kVeryHighRisk) return "Very High Risk";
  if (k >= kHighRisk) return "High Risk";
  if (k >= kRisk) return "Risk";
  if (k >= kLowRisk) return "Low Risk";
  return "";
}

std::optional<std::string> GETRESSTRTI(AppState& st, UI& ui, const AnnotationTable& table) {
  TISQ tisr;
  if (!EXTRACTTISR(ui, table, tisr)) return std::nullopt;
  // EXTRACTTISR leaves an empty instance for a row that is not a terminal
  // row, so an empty name means the first row is not one.
  if (tisr.empty() || tisr.front().TRMNAME.empty()) {
    ui.message("Not a terminal-annotation table: " + table.path);
    return std::nullopt;
  }
  const TTINST& first = tisr.front();
  const auto wh = firstWaveHeader(st, ui, table, first.WAVE);
  if (!wh) return std::nullopt;

  // Example: 26,460,000 frames at 44,100 per second is 600 seconds, so minutes = 10. Twenty
  // seconds rounds to 0 and becomes 1.
  const std::int64_t minutes = std::max<std::int64_t>(1, roundEven(static_cast<double>(wh->DCSIZE) / wh->SPS / 60.0));
  std::vector<std::int64_t> counts(static_cast<std::size_t>(minutes), 0);
  std::int64_t k = 0;
  for (const TTINST& t : tisr) {
    // Only survey-classifier rows with a similarity of at least kInsectSoundSimilarity count, both
    // in their minute and in k.
    if (t.TRMNAME != kSurveyTerminal || t.SIM < kInsectSoundSimilarity) continue;
    ++counts[static_cast<std::size_t>(blockOf(t.ICOO.T1, minutes, wh->DCSIZE, minutes - 1))];
    ++k;
  }
  // The channel column is always 1 here and the full WAVE is used, whereas the predicate line uses
  // the row's channel and EXTRACTCFN of the wave.
  return "D" + first.WAVE + ",1," + infestationClass(k) + "," + std::to_string(k) +
         blockCounts(counts, static_cast<std::size_t>(minutes));
}

// Example: dcsize 3,000,000 and T1 250,000 give 250,000 * 30 / 3,000,000 = 2.5, rounded down to
// block 2.
std::string GETBLKSPI(const TPISET& pisr, std::int64_t dcsize) {
  std::vector<std::int64_t> counts(kPredicateSurveyBlocks, 0);
  for (const TPINST& p : pisr)
    if (p.PRDNAME == kSurveyPredicate)
      ++counts[static_cast<std::size_t>(
          blockOf(p.ICOO.T1, kPredicateSurveyBlocks, dcsize, kPredicateSurveyBlocks - 1))];
  return blockCounts(counts, counts.size());
}

std::optional<std::string> GETRESSTRPI(AppState& st, UI& ui, const AnnotationTable& table) {
  TPISET pisr;
  if (!EXTRACTPISR(ui, table, pisr)) return std::nullopt;
  if (pisr.empty() || pisr.front().PRDNAME.empty()) {
    ui.message("Not a predicate-annotation table: " + table.path);
    return std::nullopt;
  }
  const TPINST& first = pisr.front();
  const auto wh = firstWaveHeader(st, ui, table, first.WAVE);
  if (!wh) return std::nullopt;
  // One instance gives N = 0 and "IO"; three give N = 2 and "NIO".
  const std::int64_t n = static_cast<std::int64_t>(pisr.size()) - 1;
  // Only the status depends on N; the blocks count every kSurveyPredicate instance, the first one
  // included.
  return "D" + EXTRACTCFN(first.WAVE) + "," + std::to_string(first.CCH) + "," + (n > 0 ? "NIO" : "IO") + "," +
         std::to_string(n) + GETBLKSPI(pisr, wh->DCSIZE);
}

bool CREATETABLETI(AppState& st, JobContext& job, const std::vector<std::string>& tables) {
  return createSurveyTable(st, job, tables, {"Table TI.csv", &GETRESSTRTI});
}

bool CREATETABLEPI(AppState& st, JobContext& job, const std::vector<std::string>& tables) {
  return createSurveyTable(st, job, tables, {"Table PI.csv", &GETRESSTRPI});
}

// Both commands pass the input's first object list as the table names.
void registerSurveyCommands(CommandRegistry& registry) {
  registry.add({"Create Table TI",
                1,
                ObjectSet::AllDatasets,
                ObjectSet::None,
                {},
                [](AppState& st, JobContext& job, const CommandInput& in) { return CREATETABLETI(st, job, in.a); }});
  registry.add({"Create Table PI",
                1,
                ObjectSet::AllDatasets,
                ObjectSet::None,
                {},
                [](AppState& st, JobContext& job, const CommandInput& in) { return CREATETABLEPI(st, job, in.a); }});
}

}  // namespace stridula
