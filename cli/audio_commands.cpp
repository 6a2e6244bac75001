// stridula header | matrix
#include <chrono>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>

#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "cli_commands.h"
#include "core/record_layout.h"
#include "npy.h"
#include "project/project.h"
#include "spectral/matrix.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/paths.h"
#include "view/analysis_parameters.h"
#include "view/channel_ops.h"
#include "view/navigation.h"

namespace stridula::cli {

// Starts from a copy of base and returns it unchanged for an empty option. "1420x710" reads w
// 1420, the char 'x' and h 710 and ends the stream. "1420x710px" fails the eof check, "9x500"
// fails the minimum of 10, and "1420-710" fails the separator test. Only GX and GY change.
Geometry screenGeometry(const Geometry& base, const std::string& screen) {
  Geometry g = base;
  if (screen.empty()) return g;
  int w = 0, h = 0;
  char x = 0;
  std::istringstream in(screen);
  if (!(in >> w >> x >> h) || x != 'x' || w < 10 || h < 10 || !in.eof())
    throw UsageError("--screen needs WxH, e.g. 1420x710");
  // Each side is capped on its own by the layout limits.
  if (w > layout::kMaxColumns || h > layout::kMaxRows)
    throw UsageError("--screen is at most " + std::to_string(layout::kMaxColumns) + "x" +
                     std::to_string(layout::kMaxRows));
  g.GX = w;
  g.GY = h;
  return g;
}

// Each option writes straight into a field of v, so v must outlive parsing. The optional fields
// stay empty unless typed, and the IsMember and Range checks refuse bad values while the command
// line is parsed.
void addViewOptions(CLI::App* command, ViewOptions& v, const std::string& screenHelp) {
  command->add_option("--mode", v.mode, "Analysis mode")->check(CLI::IsMember({"DFT", "DFTP", "TEA", "CEP"}));
  command->add_option("--dftww", v.dftww, "DFT window length (Max. Width)")->check(CLI::Range(8, 1 << 20));
  command->add_option("--bww", v.bww, "Shortest window of the multi-width average (Min. Width)")
      ->check(CLI::Range(2, 1 << 20));
  command->add_option("--iww", v.iww, "Step between window lengths (Increment)")->check(CLI::Range(1, 1 << 20));
  command->add_option("--wf", v.wf, "Window function 0..6")->check(CLI::Range(0, 6));
  command->add_option("--lilo", v.lilo, "Energy scale 0 Log10, 1 Log2, 2 Ln, 3 dB, 4 Linear")->check(CLI::Range(0, 4));
  command->add_option("--gain", v.gain, "Factor applied to every sample");
  command->add_option("--screen", v.screen, screenHelp);
}

// Builds one AnalysisChoice and hands it to setAnalysis in a single call. Mode is copied only when
// given, so an empty --mode keeps the default of a fresh AnalysisChoice.
void applyViewOptions(const ViewOptions& v, TCH& ch) {
  AnalysisChoice analysis;
  if (!v.mode.empty()) analysis.mode = v.mode;
  analysis.dftww = v.dftww;
  analysis.bww = v.bww;
  analysis.iww = v.iww;
  analysis.wf = v.wf;
  analysis.lilo = v.lilo;
  analysis.gain = v.gain;
  setAnalysis(ch, analysis);
}

// With a project, FILE comes back unchanged as a name inside the project's audio folder. Without
// one, GPR is reset and given raw-audio settings (format 1, one channel, 16 bits, 96000 samples a
// second, no offset). FILE is then split: rec/a.wav under /data gives the audio folder /data/rec/
// and the result "a.wav".
std::optional<std::string> openAudioForCli(AppState& st, CliUI&, const std::string& file, const std::string& project) {
  if (!project.empty()) {
    if (!OPENPROJECTQ(st, project)) return std::nullopt;
    return file;
  }
  std::error_code ec;
  const std::filesystem::path abs = std::filesystem::absolute(file, ec);
  st.GPR = TPROJECT{};
  st.GPR.FORMATCODE = 1;
  st.GPR.NOC = 1;
  st.GPR.BPS = 16;
  st.GPR.SPS = 96000;
  st.GPR.OFFSET = 0;
  st.GPR.WAVEDIR = withTrailingSeparator(abs.parent_path().string());
  return abs.filename().string();
}

void addHeaderCommand(CLI::App& app, AppState& st, CliUI& ui, int& status) {
  struct Args {
    std::string file, project;
  };
  // Args is held by the callback through a shared_ptr, so the strings the options fill outlive
  // this function. st, ui and status are captured by reference and must outlive parsing.
  auto args = std::make_shared<Args>();
  auto* h = app.add_subcommand("header", "Print the header fields of a recording");
  h->add_option("FILE", args->file, "Recording (relative to the project's audio folder with --project)")->required();
  h->add_option("--project", args->project, "Project file (.srp)");
  h->callback([&st, &ui, args, &status] {
    auto rel = openAudioForCli(st, ui, args->file, args->project);
    if (!rel) {
      status = 1;
      return;
    }
    TWH wh;
    // Checking existence first gives the not-found message with the name as typed.
    if (!FILEEXISTS(joinPath(st.GPR.WAVEDIR.str(), *rel))) {
      ui.message(K2S("nf") + " " + args->file);
      status = 1;
    } else if (!READWH(st, *rel, wh)) {
      status = 1;
    } else {
      std::cout << "FTYPE: " << wh.FTYPE.str() << "\nFSIZE: " << wh.FSIZE << "\nFORMATCODE: " << wh.FORMATCODE
                << "\nSPS: " << wh.SPS << "\nNOC: " << wh.NOC << "\nBPS: " << wh.BPS << "\nDCSIZE: " << wh.DCSIZE
                << "\nOFFSET: " << wh.OFFSET << "\nFMAX: " << wh.FMAX << "\n";
    }
    // Only a project opened through --project is closed; without one, the raw-audio settings stay
    // in GPR.
    if (!args->project.empty()) CLOSEPROJECT(st);
  });
}

void addMatrixCommand(CLI::App& app, AppState& st, CliUI& ui, int& status) {
  struct Args {
    std::string file, project, out, levels;
    std::optional<int> channel;
    std::optional<std::int64_t> t1, dt;
    std::optional<double> f1, f2;
    ViewOptions view;
  };
  auto a = std::make_shared<Args>();
  auto* m = app.add_subcommand("matrix", "Compute the spectral matrix of a view and write it as .npy");
  m->add_option("FILE", a->file, "Recording (relative to the project's audio folder with --project)")->required();
  m->add_option("--project", a->project, "Project file (.srp)");
  m->add_option("--channel", a->channel, "Channel, 1-based");
  m->add_option("--t1", a->t1, "First frame shown");
  m->add_option("--dt", a->dt, "Frames shown");
  m->add_option("--f1", a->f1, "Lowest frequency shown, Hz");
  m->add_option("--f2", a->f2, "Highest frequency shown, Hz");
  addViewOptions(m, a->view, "Image size WxH (default: the headless screen's)");
  m->add_option("--out", a->out, "Matrix output (.npy, float32 [columns, rows])")->required();
  m->add_option("--levels", a->levels, "Signal levels output (.npy, float32 [columns, 10])");
  m->callback([&st, &ui, a, &status] {
    // Parsed before anything is opened, so a malformed --screen throws while no project is open.
    const Geometry g = screenGeometry(st.geometry, a->view.screen);
    auto rel = openAudioForCli(st, ui, a->file, a->project);
    if (!rel) {
      status = 1;
      return;
    }
    TCH ch;
    if (!INITCH(st, ch, *rel)) {
      status = 1;
      return;
    }
    if (a->channel) {
      // 1-based and checked against the header's channel count: a two-channel file takes 1 or 2.
      if (*a->channel < 1 || *a->channel > ch.WH.NOC)
        throw UsageError("--channel must be 1.." + std::to_string(ch.WH.NOC));
      ch.CCH = *a->channel;
    }
    if (a->t1) ch.T1 = *a->t1;
    if (a->dt) ch.DT = *a->dt;
    if (a->f1) ch.F1 = *a->f1;
    if (a->f2) ch.F2 = *a->f2;
    // DF is kept equal to the band width whenever either edge is given: with F1 at 1000 and --f2
    // 5000, DF becomes 4000.
    if (a->f1 || a->f2) ch.DF = ch.F2 - ch.F1;
    applyViewOptions(a->view, ch);
    // Runs after every override, so the view it fits to g is the one the options asked for.
    AUTOCORRECT(ch, g);
    // The matrix goes to the file span after span (about 4 MiB each), so a
    // view of any length costs the span, not the whole matrix.
    constexpr std::size_t kSpanBytes = std::size_t{4} << 20;
    MappedFile audio = MappedFile::openRead(joinPath(st.GPR.WAVEDIR.str(), ch.ROOT.str()));
    const SpectralSource src{&audio, st.GCCAL};
    SpectralContext ctx;
    NpyWriter out;
    bool opened = false, written = true;
    double seconds = 0;
    auto started = std::chrono::steady_clock::now();
    // Only computing time is counted: started is reset after each write, so seconds sums the gaps
    // before each span arrives. The first span opens the file with the view's column count and the
    // span's row count, and each span then appends size() × rows() floats. After a failed write,
    // written stays false, no append is tried and the callback returns false.
    const MatrixShape shape = FGENASPANS(ch, src, ctx, kSpanBytes, [&](std::int64_t, const TSINGLEAA& span) {
      const auto computed = std::chrono::steady_clock::now();
      seconds += std::chrono::duration<double>(computed - started).count();
      if (!opened) {
        opened = true;
        written = out.open(a->out, matrixColumns(ch), static_cast<std::int64_t>(span.rows()));
      }
      written = written && out.append(span.data(), span.size() * span.rows());
      started = std::chrono::steady_clock::now();
      return written;
    });
    // With no span, the file is still created as a 0 × 0 array.
    if (!opened) {  // nothing computed: an empty array, as before
      written = out.open(a->out, 0, 0);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    // close runs even after a failed append, and either failure fails the command.
    written = out.close() && written;
    // The levels (10 values a column) are small and computed whole, for every
    // mode that computes a matrix.
    const std::string_view mode = ch.MODE.view();
    // Levels follow only a good matrix. GTEA is released first, so when FGENTEA is skipped (TEA
    // with ch.WW above ch.DT), writeNpy writes the released GTEA.
    if (!a->levels.empty() && written) {
      st.GTEA.release();
      const auto levelsStarted = std::chrono::steady_clock::now();
      if (mode == "DFT" || mode == "DFTP" || mode == "CEP" || (mode == "TEA" && ch.WW <= ch.DT))
        FGENTEA(ch, src, st.GTEA);
      seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - levelsStarted).count();
      written = writeNpy(a->levels, st.GTEA);
    }
    if (!written) {
      ui.message("Cannot write " + (a->levels.empty() ? a->out : a->out + " or " + a->levels));
      status = 1;
      return;
    }
    const std::int64_t columns = shape.columns, rows = shape.rows;
    // Printed as 0 when no time was measured, so there is no division by zero.
    std::cout << "columns=" << columns << " rows=" << rows << " seconds=" << std::setprecision(6) << seconds
              << " columns_per_second=" << std::setprecision(8)
              << (seconds > 0 ? static_cast<double>(columns) / seconds : 0.0) << std::endl;
    if (!a->project.empty()) CLOSEPROJECT(st);
  });
}

}  // namespace stridula::cli
