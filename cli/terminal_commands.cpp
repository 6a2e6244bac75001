// stridula terminal cut | set | info
#include <algorithm>
#include <cstdint>
#include <iostream>
#include <limits>
#include <sstream>

#include "cli_commands.h"
#include "coords/coords.h"
#include "files/object_files.h"
#include "files/profiles.h"
#include "project/project.h"
#include "terminals/scanning.h"
#include "terminals/terminal_lifecycle.h"
#include "terminals/terminal_model.h"
#include "util/files.h"
#include "util/messages.h"
#include "util/numformat.h"
#include "util/paths.h"
#include "view/channel_ops.h"
#include "view/navigation.h"

namespace stridula::cli {

namespace {

// Header edits of the command line: a terminal profile of the settings folder,
// then FIELD=VALUE assignments in the order given.
struct HeaderEdits {
  std::string profile;
  std::vector<std::string> sets;
  // Mutable because readProfile receives the edits as const yet has READMODP write the profile's
  // levels through a pointer to this field.
  mutable TerminalLevels profileLevels = TerminalLevels::Absolute;  // of the profile, once read
};

void addHeaderEditOptions(CLI::App* c, HeaderEdits& e) {
  c->add_option("--profile", e.profile, "Terminal profile (.trmp) of the project's settings folder");
  // take_all keeps every value of --set, in the order given, instead of only the last one.
  c->add_option("--set", e.sets, "Profile field of the header, FIELD=VALUE (THP, THN, XINC, ...)")->take_all();
}

// Checks the --set assignments before anything is opened (usage errors).
void checkSets(const HeaderEdits& e) {
  // Each assignment is tried on a throwaway header, so a bad field or value fails before anything
  // is opened.
  for (const auto& s : e.sets) {
    const auto eq = s.find('=');
    TMH probe;
    // Split at the first '=', so "THP=0.5" sets field THP to 0.5, and any later '=' stays part of
    // the value.
    if (eq == std::string::npos || !setProfileField(probe, s.substr(0, eq), s.substr(eq + 1))) {
      std::string fields;
      for (const auto& f : profileFieldNames()) fields += (fields.empty() ? "" : ", ") + f;
      throw UsageError("--set " + s + ": needs FIELD=VALUE with FIELD one of " + fields +
                       " and a value in the field's range");
    }
  }
}

// Reads the profile named by --profile into profile. False, with a message and
// profile left empty, when it cannot be found or cannot be read (short, empty,
// values outside their limits): the command then changes nothing.
bool readProfile(AppState& st, CliUI& ui, const HeaderEdits& e, std::optional<TMH>& profile) {
  // Without --profile there is nothing to read; that counts as success and the profile stays
  // empty.
  if (e.profile.empty()) return true;
  // The profile name must stay inside the settings folder and exist there.
  if (!isContainedName(e.profile) || !FILEEXISTS(joinPath(st.GPR.SETDIR.str(), e.profile))) {
    ui.message(K2S("nf") + " " + e.profile);
    return false;
  }
  TMH read{};
  const ProfileRead r = READMODP(st, e.profile, read, &e.profileLevels);
  // A profile that has gone missing since the check is reported as not found as well; every result
  // other than Read is then passed to profileUsable.
  if (r == ProfileRead::Missing) ui.message(K2S("nf") + " " + e.profile);  // gone since the check
  if (r != ProfileRead::Read) {
    profileUsable(st.ui(), r, e.profile);
    return false;
  }
  profile = read;
  return true;
}

// The profile is applied first and the --set assignments after it, so a --set overrides the
// profile and a later --set of a field overrides an earlier one.
void applyEdits(const HeaderEdits& e, const std::optional<TMH>& profile, TMH& mh) {
  if (profile) {
    // a profile whose levels come from the call leaves the levels to the call
    const double thp = mh.THP, thn = mh.THN;
    MODP2MH(*profile, mh);
    if (e.profileLevels == TerminalLevels::FromTheCall) mh.THP = thp, mh.THN = thn;
  }
  for (const auto& s : e.sets) {
    const auto eq = s.find('=');
    // Already validated by checkSets, so the result is not checked again here.
    setProfileField(mh, s.substr(0, eq), s.substr(eq + 1));
  }
}

void printCounts(const std::string& name, const TTERMINAL& t) {
  std::cout << name << ": PP=" << t.MH.PP << " NP=" << t.MH.NP << " YP=" << t.MH.YP << " MW=" << t.MH.MW
            << " MH=" << t.MH.MH << "\n";
}

void addCutCommand(CLI::App* terminal, AppState& st, CliUI& ui, int& status) {
  struct Args {
    std::string project, audio, name;
    std::int64_t t1 = 0, dt = 0;
    double ftop = 0, df = 0;
    std::optional<int> channel;
    std::optional<std::int64_t> viewT1, viewDt;
    ViewOptions view;
    HeaderEdits edits;
    std::string levels;
  };
  auto a = std::make_shared<Args>();
  auto* c = terminal->add_subcommand("cut", "Cut a terminal from a box of a recording and write it as .trm");
  c->add_option("--project", a->project, "Project file (.srp)")->required();
  c->add_option("--audio", a->audio, "Recording, relative to the project's audio folder")->required();
  // These checks run while parsing, so a negative start or an empty box is a usage error.
  c->add_option("--t1", a->t1, "First frame of the box")->required()->check(CLI::NonNegativeNumber);
  c->add_option("--dt", a->dt, "Frames of the box")->required()->check(CLI::PositiveNumber);
  c->add_option("--ftop", a->ftop, "Top frequency of the box, Hz")->required()->check(CLI::PositiveNumber);
  c->add_option("--df", a->df, "Height of the box, Hz")->required()->check(CLI::PositiveNumber);
  c->add_option("--name", a->name, "Terminal name relative to the Terminals folder (NAME.trm)")->required();
  c->add_option("--channel", a->channel, "Channel, 1-based");
  c->add_option("--view-t1", a->viewT1, "First frame of the view (default: the view centred on the box)");
  c->add_option("--view-dt", a->viewDt,
                "Frames of the view (default: four times the box, at least DFTWW, at most the recording)");
  addViewOptions(c, a->view, "Picture size WxH (default: the headless screen's)");
  addHeaderEditOptions(c, a->edits);
  c->add_option("--levels", a->levels,
                "\"call\": Minimum and Maximum from the call (10 dB below its peak; just above the quietest quarter "
                "beside its ridge), with Positive signatures and Threshold 0.1; \"absolute\": as the header has them "
                "(default: call, unless a profile of absolute levels or --set THP/THN gives them)")
      ->check(CLI::IsMember({"call", "absolute"}));
  c->callback([&st, &ui, a, &status] {
    // The start and the length are later stored as 32-bit box fields, so their sum must stay below
    // 2^31.
    if (a->t1 + a->dt > std::numeric_limits<std::int32_t>::max())
      throw UsageError("--t1 + --dt must stay below 2^31 frames");
    // Usage checks and the geometry from the picture size come before the project is opened.
    checkSets(a->edits);
    st.geometry = screenGeometry(st.geometry, a->view.screen);
    if (!OPENPROJECTQ(st, a->project)) {
      status = 1;
      return;
    }
    // The work is kept in a lambda so that each early false still falls through to releasing the
    // cue and closing the project.
    auto run = [&]() -> bool {
      std::optional<TMH> profile;
      if (!readProfile(st, ui, a->edits, profile)) return false;
      TCH ch;
      if (!INITCH(st, ch, a->audio)) return false;
      if (a->channel) {
        // The channel count is known only after INITCH, so the channel range is checked here
        // rather than while parsing.
        if (*a->channel < 1 || *a->channel > ch.WH.NOC)
          throw UsageError("--channel must be 1.." + std::to_string(ch.WH.NOC));
        ch.CCH = *a->channel;
      }
      applyViewOptions(a->view, ch);
      const std::int64_t frames = ch.WH.DCSIZE;
      // For example, t1 900 with dt 200 fails for a recording of 1000 frames.
      if (a->t1 + a->dt > frames) {
        ui.message("The box (frames " + std::to_string(a->t1) + " + " + std::to_string(a->dt) +
                   ") lies outside the recording (" + std::to_string(frames) + " frames)");
        return false;
      }
      // The default view: four times the box (at least DFTWW) centred on it,
      // no longer than the recording and moved inside it; the box, inside
      // the recording, stays inside the view.
      ch.DT = a->viewDt ? *a->viewDt : std::min(std::max<std::int64_t>(4 * a->dt, ch.DFTWW), frames);
      ch.T1 = a->viewT1 ? *a->viewT1 : std::clamp<std::int64_t>(a->t1 + a->dt / 2 - ch.DT / 2, 0, frames - ch.DT);
      // AUTOCORRECT may change the view, so the box is checked against the corrected view below.
      AUTOCORRECT(ch, st.geometry);

      // The box must also fit in frequency: its top at or below F2 and its bottom, ftop − df, at
      // or above F1.
      const bool inView =
          a->t1 >= ch.T1 && a->t1 + a->dt <= ch.T1 + ch.DT && a->ftop <= ch.F2 && a->ftop - a->df >= ch.F1;
      if (!inView) {
        ui.message("The box (frames " + std::to_string(a->t1) + " + " + std::to_string(a->dt) + ", " +
                   formatReal(a->ftop - a->df) + " .. " + formatReal(a->ftop) + " Hz) lies outside the view (frames " +
                   std::to_string(ch.T1) + " + " + std::to_string(ch.DT) + ", " + formatReal(ch.F1) + " .. " +
                   formatReal(ch.F2) + " Hz)");
        return false;
      }
      // The cue that CREATEVMOD works on gets the corrected view, and GTFA is cleared before
      // cutting.
      st.GCUE = std::make_unique<TCUE>();
      st.GCUE->CH = ch;
      st.GTFA.clear();

      TTINST inst;
      INITTINST(inst);
      inst.WAVE = toStoredSeparators(a->audio);
      inst.CCH = ch.CCH;
      // These casts fit because t1 + dt was checked to stay below 2^31 frames.
      inst.ICOO.T1 = static_cast<std::int32_t>(a->t1);
      inst.ICOO.DT = static_cast<std::int32_t>(a->dt);
      inst.ICOO.FTOP = a->ftop;
      inst.ICOO.DF = a->df;
      // levels from the call unless a profile of absolute levels or THP/THN are given
      bool thresholdsGiven = profile && a->edits.profileLevels == TerminalLevels::Absolute;
      for (const auto& set : a->edits.sets)
        thresholdsGiven = thresholdsGiven || set.rfind("THP=", 0) == 0 || set.rfind("THN=", 0) == 0;
      // An explicit --levels wins; otherwise levels come from the call unless thresholds are
      // given, so --set THP=0.3 alone yields absolute levels.
      const bool fromCall = a->levels.empty() ? !thresholdsGiven : a->levels == "call";
      // CREATEVMOD receives a callback that applies the profile and the --set edits to the header
      // it builds.
      if (!CREATEVMOD(
              st, inst, a->name, [&](TMH& mh) { applyEdits(a->edits, profile, mh); },
              fromCall ? TerminalLevels::FromTheCall : TerminalLevels::Absolute))
        return false;
      TTERMINAL t;
      // The written .trm is read back, so the printed counts are those held by the file.
      if (!READTERMINAL(st, changeExtension(a->name, ".trm"), "FLC", t)) return false;
      printCounts(t.NAME, t);
      return true;
    };
    if (!run()) status = 1;
    st.GCUE.reset();
    CLOSEPROJECT(st);
  });
}

void addSetCommand(CLI::App* terminal, AppState& st, CliUI& ui, int& status) {
  struct Args {
    std::string name, project;
    HeaderEdits edits;
  };
  auto a = std::make_shared<Args>();
  auto* s = terminal->add_subcommand("set", "Change profile fields of a stored terminal and re-derive its points");
  s->add_option("NAME", a->name, "Terminal, relative to the Terminals folder")->required();
  s->add_option("--project", a->project, "Project file (.srp)")->required();
  addHeaderEditOptions(s, a->edits);
  s->callback([&st, &ui, a, &status] {
    checkSets(a->edits);
    if (!OPENPROJECTQ(st, a->project)) {
      status = 1;
      return;
    }
    auto run = [&]() -> bool {
      std::optional<TMH> profile;
      if (!readProfile(st, ui, a->edits, profile)) return false;
      TTERMINAL t;
      // A wrong file type and a failed read are both reported as not found.
      if (!FILEISTERMINAL(a->name) || !READTERMINAL(st, a->name, "FLC", t)) {
        ui.message(K2S("nf") + " " + a->name);
        return false;
      }
      applyEdits(a->edits, profile, t.MH);
      // The terminal is saved and then read back, so the counts printed are those of the stored
      // file.
      if (!SAVETIDYNACAST(st, a->name, t)) return false;
      TTERMINAL back;
      if (!READTERMINAL(st, a->name, "FLC", back)) return false;
      printCounts(back.NAME, back);
      const auto report = pointReport(back, nullptr);
      // Only the second line of the point report is shown, and only when the report has one.
      if (report.size() > 1) ui.message(back.NAME + ": " + report[1]);
      return true;
    };
    if (!run()) status = 1;
    CLOSEPROJECT(st);
  });
}

void addInfoCommand(CLI::App* terminal, AppState& st, CliUI& ui, int& status) {
  struct Args {
    std::string name, project;
  };
  auto a = std::make_shared<Args>();
  auto* i = terminal->add_subcommand("info", "Print every header and channel field of a stored terminal");
  i->add_option("NAME", a->name, "Terminal, relative to the Terminals folder")->required();
  i->add_option("--project", a->project, "Project file (.srp)")->required();
  i->callback([&st, &ui, a, &status] {
    if (!OPENPROJECTQ(st, a->project)) {
      status = 1;
      return;
    }
    TTERMINAL t;
    if (!FILEISTERMINAL(a->name) || !READTERMINAL(st, a->name, "FLC", t)) {
      ui.message(K2S("nf") + " " + a->name);
      status = 1;
    } else {
      // All header fields are printed first, then all channel fields, one "field: value" line
      // each.
      for (const auto& [field, value] : headerFields(t.MH)) std::cout << field << ": " << value << "\n";
      for (const auto& [field, value] : channelFields(t.CH)) std::cout << field << ": " << value << "\n";
    }
    CLOSEPROJECT(st);
  });
}

}  // namespace

void addTerminalCommands(CLI::App& app, AppState& st, CliUI& ui, int& status) {
  auto* terminal = app.add_subcommand("terminal", "Cut, change and inspect terminals");
  // A bare "terminal" without cut, set or info is rejected by the parser.
  terminal->require_subcommand(1);
  addCutCommand(terminal, st, ui, status);
  addSetCommand(terminal, st, ui, status);
  addInfoCommand(terminal, st, ui, status);
}

}  // namespace stridula::cli
