/*
 * Registers the audio batch commands; each pairs a settings-table builder with the routine that
 * runs on the selected objects and the filled-in settings. All but two go through audioCommand,
 * which adapts a routine taking the files and settings to the registry's callback. Extract Audio
 * Files works on cues and judges success from the count CUES2WAVES returns, and Split Tracks
 * passes no settings builder, so its routine receives the files alone.
 */
#include "processing/audio_commands.h"

#include "audio/wave_header.h"
#include "commands/registry.h"
#include "processing/extraction.h"
#include "processing/filters.h"
#include "util/messages.h"
#include "util/numformat.h"

namespace stridula {
namespace {

using Routine = bool (*)(AppState&, JobContext&, const std::vector<std::string>&, const SettingsTable&);

// Every command built here takes ObjectSet::Waves and no second object set; the routine pointer is
// captured by value, so the callback stays valid after this call returns.
BatchCommand audioCommand(const std::string& name, std::function<SettingsTable(AppState&, const CommandInput&)> rows,
                          Routine routine) {
  return {
      name,
      2,
      ObjectSet::Waves,
      ObjectSet::None,
      std::move(rows),
      [routine](AppState& st, JobContext& job, const CommandInput& in) { return routine(st, job, in.a, in.settings); }};
}

// "Bottom/Top Frequency Hz": the shown visualization's band rounded, else 0
// and FMAX of the first selected file ("wf" when its header cannot be read;
// the top is then 0). Without a selection (a listing of the commands) the top
// is 0 too.
SettingsTable bandpassSettings(AppState& st, const CommandInput& in) {
  double bottom = 0, top = 0;
  // A shown visualization takes precedence: its band fills both fields, and the selected file's
  // header then only serves to report "wf", its FMAX never being used.
  if (st.GCUE) {
    bottom = static_cast<double>(roundEven(st.GCUE->CH.F1));
    top = static_cast<double>(roundEven(st.GCUE->CH.F2));
  }
  if (!in.a.empty()) {
    TWH wh;
    if (!READWH(st, in.a.front(), wh))
      EEE(st.ui(), "wf");
    else if (!st.GCUE)
      top = wh.FMAX;
  }
  SettingsTable t;
  t.addBool("Overwrite files", false);
  t.add({"Top Frequency Hz", formatReal(top), {}});
  t.add({"Bottom Frequency Hz", formatReal(bottom), {}});
  return t;
}

}  // namespace

void registerAudioCommands(CommandRegistry& r) {
  r.add({"Extract Audio Files", 2, ObjectSet::Cues, ObjectSet::None,
         [](AppState&, const CommandInput&) {
           SettingsTable t;
           t.addBool("Filtered", true);
           return t;
         },
         [](AppState& st, JobContext& job, const CommandInput& in) {
           // CUES2WAVES returns -1 when the output-folder dialog is cancelled, which fails the
           // command; otherwise its count of written files is judged against all cue entries.
           const int written = CUES2WAVES(st, job, in.a, in.settings.boolValue("Filtered", true));
           return written >= 0 && processedAny(static_cast<std::size_t>(written), in.a.size());
         }});
  r.add(audioCommand(
      "Apply dB(a) Filter",
      [](AppState&, const CommandInput&) {
        SettingsTable t;
        t.addBool("Overwrite files", false);
        return t;
      },
      FILTERWAVESDBA));
  r.add(audioCommand(
      "Silence Intervals",
      [](AppState&, const CommandInput&) {
        SettingsTable t;
        t.addBool("Overwrite files", false);
        t.add({"Start (ms)", "0", {}});
        t.add({"Stop (ms)", "0", {}});
        return t;
      },
      SILENCEINTERVALS));
  r.add(audioCommand(
      "Fade-In",
      [](AppState&, const CommandInput&) {
        SettingsTable t;
        t.addBool("Overwrite files", false);
        t.add({"Stop (ms)", "500", {}});
        return t;
      },
      FADEINWAVES));
  r.add(audioCommand(
      "Change Bit-Depth",
      [](AppState&, const CommandInput&) {
        SettingsTable t;
        t.addBool("Overwrite files", false);
        t.add({"New Bit-Depth", "16 Bit PCM", {"16 Bit PCM", "24 Bit PCM", "32 Bit PCM", "32 Bit IEEE Float"}});
        return t;
      },
      CHANGEBITDEPTH));
  // The bandpass defaults depend on the shown visualization and the selection, so this command's
  // builder is bandpassSettings rather than a fixed table.
  r.add(audioCommand("FFT-Bandpass Filter Audio Files", bandpassSettings, FILTERWAVESFFT));
  r.add(audioCommand(
      "Extract Time Intervals from Audio Files",
      [](AppState&, const CommandInput&) {
        SettingsTable t;
        // Times of day as timeOfDayMs parses them: H:MM or H:MM:SS with an optional fraction of
        // the seconds.
        t.add({"Start Time", "11:55:00", {}});
        t.add({"Stop Time", "12:00:00", {}});
        return t;
      },
      EXTRACTTIMEINTERVALS));
  // No settings builder is given: SPLITTRACKS receives only the selected files and asks for its
  // output folder itself.
  r.add({"Split Tracks",
         1,
         ObjectSet::Waves,
         ObjectSet::None,
         {},
         [](AppState& st, JobContext& job, const CommandInput& in) { return SPLITTRACKS(st, job, in.a); }});
}

}  // namespace stridula
