// make_corpus CORPUS RECORDINGS: writes the seed inputs of every harness into
// CORPUS/<harness>/, replacing files of the same name. The seeds are the files
// the system itself writes for the demo project (created in a temporary
// folder), a predicate and a predicate table built from the demo's scan, and
// short cuts of the field recordings in RECORDINGS plus a few generated sample
// formats. Every seed stays below kMaxSeedBytes.
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/wave_access.h"
#include "audio/wave_header.h"
#include "core/le.h"
#include "database/annotation_tables.h"
#include "demo/demo_project.h"
#include "files/object_files.h"
#include "fuzz_project.h"
#include "predicates/predicate_structure.h"
#include "project/project.h"
#include "terminals/terminal_model.h"
#include "util/files.h"
#include "util/paths.h"

namespace fs = std::filesystem;

namespace stridula::fuzzing {
namespace {

using Bytes = std::vector<std::uint8_t>;

// add() ends the whole run on any seed larger than this, so a cut or generated file that grows
// past it must be shortened rather than skipped.
constexpr std::size_t kMaxSeedBytes = 8192;
constexpr std::int64_t kCutFrames = 300;

// Exits with status 1 at the first failure. Seeds already written stay in the corpus folder.
[[noreturn]] void fail(const std::string& what) {
  std::fprintf(stderr, "make_corpus: %s\n", what.c_str());
  std::exit(1);
}

// Any file that cannot be read ends the run.
Bytes readBytes(const std::string& path) {
  Bytes bytes;
  if (!readWholeFile(path, bytes)) fail("cannot read " + path);
  return bytes;
}

// Writes seeds under root_/<harness>/<name>, one folder per harness, creating the folders as
// needed.
class Corpus {
 public:
  explicit Corpus(std::string root) : root_(std::move(root)) {}

  // The size check comes before anything touches the disk, and the stream state is checked only
  // after the write, so a full disk also ends the run.
  void add(const std::string& harness, const std::string& name, const Bytes& bytes) {
    if (bytes.size() > kMaxSeedBytes) fail(harness + "/" + name + " is larger than a seed may be");
    const fs::path dir = fs::path(root_) / harness;
    fs::create_directories(dir);
    std::ofstream f(dir / name, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) fail("cannot write " + (dir / name).string());
  }
  void addFile(const std::string& harness, const std::string& name, const std::string& path) {
    add(harness, name, readBytes(path));
  }
  // A profile seed: the kind byte of the profiles harness, then the file.
  void addProfile(const std::string& name, std::uint8_t kind, const std::string& path) {
    // The kind byte goes first because the profiles harness takes data[0] % 3 as the kind: 0 is a
    // visualization, 1 a terminal and 2 a predicate profile.
    Bytes bytes{kind};
    const Bytes file = readBytes(path);
    bytes.insert(bytes.end(), file.begin(), file.end());
    add("profiles", name, bytes);
  }

 private:
  std::string root_;
};

// --- audio ----------------------------------------------------------------------

// The RIFF file with its data chunk cut to the first `frames` frames; every
// other chunk is kept where it was.
Bytes cutWave(const Bytes& in, std::int64_t frames) {
  // The 12-byte RIFF header is copied as it is; its size field is rewritten once all chunks are
  // in.
  if (in.size() < 12) fail("not a RIFF file");
  Bytes out(in.begin(), in.begin() + 12);
  std::size_t blockAlign = 0;
  std::size_t pos = 12;
  // Each chunk is an 8-byte header (id, then the size) followed by its body, padded to an even
  // length. For example, size 7 occupies 8 bytes.
  while (pos + 8 <= in.size()) {
    const std::uint32_t size = le::getU32(in, pos + 4);
    const std::size_t padded = size + (size & 1u);
    if (pos + 8 + padded > in.size()) fail("chunk runs past the end of the file");
    const std::string id(in.begin() + static_cast<std::ptrdiff_t>(pos),
                         in.begin() + static_cast<std::ptrdiff_t>(pos + 4));
    // The block align sits 12 bytes into the fmt body, after the format code, channels, rate and
    // byte rate. A data chunk that comes before fmt therefore sees blockAlign 0 and is cut to
    // nothing.
    if (id == "fmt ") blockAlign = le::getU16(in, pos + 8 + 12);
    std::size_t keep = padded;
    // With 16-bit mono, blockAlign 2 and 300 frames keep 600 bytes; with 16-bit stereo they keep
    // 1200. A data chunk already shorter than that is kept whole.
    if (id == "data") keep = std::min<std::size_t>(size, blockAlign * static_cast<std::size_t>(frames));
    Bytes chunk(in.begin() + static_cast<std::ptrdiff_t>(pos),
                in.begin() + static_cast<std::ptrdiff_t>(pos + 8 + keep));
    // The chunk's size field must match the shortened body, or readers would look past the end of
    // the file.
    if (id == "data") le::putU32(chunk, 4, static_cast<std::uint32_t>(keep));
    out.insert(out.end(), chunk.begin(), chunk.end());
    // A kept body of odd length gets its pad byte here, because the copy above stops at keep and
    // leaves out the input's own pad.
    if (keep & 1u) out.push_back(0);
    // The cursor moves over the original padded size, so chunks after data, such as a LIST chunk,
    // are still found and kept.
    pos += 8 + padded;
  }
  // The RIFF size counts everything after the "RIFF" id and the size field itself, hence the minus
  // 8.
  le::putU32(out, 4, static_cast<std::uint32_t>(out.size() - 8));
  return out;
}

// Frames [0, kCutFrames) of channel 1 of a recording, as common sample values.
TLONGINTA firstFrames(AppState& st, const std::string& path) {
  TWH wh;
  // Fewer than kCutFrames frames is an error, so every generated seed has exactly 300 frames.
  if (!readWaveHeaderFile(path, st.GPR, wh, st.ui()) || wh.DCSIZE < kCutFrames) fail("cannot read " + path);
  TLONGINTA track(kCutFrames);
  if (!READFROMTRACK(st.ui(), path, track, 1, wh, 0, kCutFrames)) fail("cannot read the samples of " + path);
  return track;
}

// A canonical WAVE file holding `track` on every channel.
Bytes canonicalWave(AppState& st, std::int32_t formatCode, std::int32_t bits, std::int32_t channels,
                    const TLONGINTA& track) {
  // Each call writes the same canonical.wav in EXPORTDIR, so its bytes are read back before the
  // next call overwrites the file.
  const TWH wh = canonicalWaveHeader(formatCode, 48000, channels, bits, static_cast<std::int64_t>(track.size()));
  const std::string path = joinPath(st.GPR.EXPORTDIR.str(), "canonical.wav");
  bool written = INITWAVEFILE(path, wh);
  // The loop stops at the first channel that fails to write, and the failure ends the run.
  for (std::int32_t c = 1; c <= channels && written; ++c) written = WRITEFULLTRACK(st.ui(), path, track, c, wh);
  if (!written) fail("cannot write " + path);
  return readBytes(path);
}

// The canonical file with an extensible "fmt " chunk (40 bytes, integer PCM
// sub-format) in place of the 16-byte one.
Bytes extensibleWave(const Bytes& canonical) {
  // This assumes the canonical layout: the RIFF header, the fmt header at 12, its 16-byte body at
  // 20 to 36, and data from 36 on. The fmt size at offset 16 becomes 40.
  Bytes out(canonical.begin(), canonical.begin() + 20);
  le::putU32(out, 16, 40);
  Bytes fmt(canonical.begin() + 20, canonical.begin() + 36);
  const std::uint16_t channels = le::getU16(fmt, 2);
  const std::uint16_t bits = le::getU16(fmt, 14);
  // 65534 is the WAVE_FORMAT_EXTENSIBLE format code; the original format code is expressed by the
  // sub-format instead.
  le::putU16(fmt, 0, 65534);
  // The extension is 24 bytes: cbSize 22 counts what follows it (2 bytes of valid bits, a 4-byte
  // mask and a 16-byte sub-format), so 16 + 24 = 40 bytes of fmt body.
  Bytes extension(24, 0);
  le::putU16(extension, 0, 22);                       // cbSize
  le::putU16(extension, 2, bits);                     // valid bits
  // The speaker bits are front left and front right (3) for stereo, and front centre (4) for
  // anything else.
  le::putU32(extension, 4, channels == 2 ? 3u : 4u);  // channel mask
  const std::uint8_t subFormat[16] = {1, 0, 0, 0, 0, 0, 0x10, 0, 0x80, 0, 0, 0xaa, 0, 0x38, 0x9b, 0x71};
  std::copy(std::begin(subFormat), std::end(subFormat), extension.begin() + 8);
  out.insert(out.end(), fmt.begin(), fmt.end());
  out.insert(out.end(), extension.begin(), extension.end());
  out.insert(out.end(), canonical.begin() + 36, canonical.end());
  // The file is now 24 bytes longer than the canonical one, and the RIFF size follows.
  le::putU32(out, 4, static_cast<std::uint32_t>(out.size() - 8));
  return out;
}

// A ".dat" seed of the wave harness: the raw-audio settings (FORMATCODE, NOC,
// BPS, SPS, OFFSET), then the file, whose samples start after `offset` bytes.
Bytes rawSeed(std::int32_t formatCode, std::int32_t channels, std::int32_t bits, std::int32_t rate, std::int32_t offset,
              const Bytes& samples) {
  // The first 20 bytes hold the settings, then come offset zero bytes; offset 8 gives 28 bytes
  // before the first sample. The wave harness reads the same layout back.
  Bytes out(20 + static_cast<std::size_t>(offset), 0);
  std::int32_t settings[5] = {formatCode, channels, bits, rate, offset};
  // Five little-endian int32 at offsets 0, 4, 8, 12 and 16, in the order the harness parses them.
  for (std::size_t i = 0; i < 5; ++i) le::putU32(out, 4 * i, static_cast<std::uint32_t>(settings[i]));
  out.insert(out.end(), samples.begin(), samples.end());
  return out;
}

void waveSeeds(AppState& st, Corpus& corpus, const std::string& recordings) {
  const struct {
    const char* file;
    const char* seed;
  } cuts[] = {
      {"maad_spinetail.wav", "maad_spinetail_300f_44100_s16_mono.wav"},
      {"oss_great_plains_toad.wav", "oss_toad_300f_44100_s16_mono_list_id3.wav"},
      {"oss_rugr_drum.wav", "oss_rugr_drum_300f_32000_s16_mono.wav"},
      {"tad_Cir106-2008-Pass1-Tron3-Chiro_extr.wav", "tad_chiro_300f_44100_s16_stereo_fmt18.wav"},
  };
  // Each field recording is cut to 300 frames with its other chunks left in place.
  for (const auto& c : cuts) corpus.add("wave", c.seed, cutWave(readBytes(joinPath(recordings, c.file)), kCutFrames));

  // One channel-1 track of the spinetail recording feeds every generated format, so those seeds
  // differ only in encoding.
  const TLONGINTA track = firstFrames(st, joinPath(recordings, "maad_spinetail.wav"));
  // Format code 1 is integer PCM and 3 is IEEE float.
  const Bytes s24 = canonicalWave(st, 1, 24, 2, track);
  const Bytes f32 = canonicalWave(st, 3, 32, 2, track);
  const Bytes s32 = canonicalWave(st, 1, 32, 2, track);
  corpus.add("wave", "maad_300f_48000_s24_stereo.wav", s24);
  corpus.add("wave", "maad_300f_48000_f32_stereo.wav", f32);
  corpus.add("wave", "maad_300f_48000_s32_stereo_extensible.wav", extensibleWave(s32));

  const Bytes s16 = canonicalWave(st, 1, 16, 1, track);
  // Dropping the 44-byte canonical header leaves only the sample bytes for the raw seeds.
  corpus.add("wave", "maad_300f_44100_s16_mono.dat", rawSeed(1, 1, 16, 44100, 0, Bytes(s16.begin() + 44, s16.end())));
  corpus.add("wave", "maad_300f_48000_s24_stereo_offset8.dat",
             rawSeed(1, 2, 24, 48000, 8, Bytes(s24.begin() + 44, s24.end())));
  corpus.add("wave", "maad_300f_48000_f32_stereo.dat", rawSeed(3, 2, 32, 48000, 0, Bytes(f32.begin() + 44, f32.end())));
}

// --- objects, profiles, tables --------------------------------------------------

// The demo terminal with at most `points` points per list.
Bytes trimmedTerminal(AppState& st, const TTERMINAL& t, std::size_t points) {
  TTERMINAL copy;
  COPYTERMINAL(copy, t);
  // Lists already shorter than points are left as they are, and points 0 leaves only the header.
  for (TPA* list : {&copy.PPA, &copy.NPA, &copy.YPA}) list->resize(std::min(list->size(), points));
  // Every call overwrites seed.trm in the model folder and reads it straight back.
  if (!WRITETERMINAL(st, "seed.trm", copy)) fail("cannot write a terminal");
  return readBytes(joinPath(st.GPR.MODDIR.str(), "seed.trm"));
}

// A predicate of the first `count` hits of the demo scan, each the child of the
// one before it.
TPREDICATE chainPredicate(AppState& st, const TISQ& hits, const TCH& view, std::size_t count) {
  if (hits.size() < count) fail("the demo scan has too few hits");
  TPREDICATE p;
  p.CH = view;
  INITPH(p.PH);
  // The first hit's ICOO.T1 is passed as the same dt for every hit.
  const std::int64_t dt = hits.front().ICOO.T1;
  for (std::size_t i = 0; i < count; ++i) {
    APPENDTINST2PRED(st, hits[i], dt, p);
    // The chain relies on hit i landing at PISQ[i]: hit i's parent is hit i-1, and the first hit
    // gets no parent set here.
    if (i > 0) p.PISQ[i].PCI.PARENT = p.PISQ[i - 1].PCI.ID;
  }
  // The boundaries are set only once all constituents are in.
  SETTBOUNDARIES(p);
  SETFBOUNDARIES(p);
  return p;
}

Bytes predicateFile(AppState& st, const TPREDICATE& p) {
  // The file is written under p.NAME, so a caller sets NAME before calling.
  if (!WRITEPREDICATE(st, p.NAME, p)) fail("cannot write a predicate");
  return readBytes(joinPath(st.GPR.PREDDIR.str(), p.NAME));
}

void projectSeeds(AppState& st, Corpus& corpus, const std::string& projectFile) {
  const std::string set = st.GPR.SETDIR.str();
  corpus.addFile("project", "stridula_demo.srp", projectFile);

  TCUE cue;
  // The visualization is read here for its CH, which both predicates take as their view.
  if (!READCUE(st, "Meadow Crickets.vis", cue)) fail("the demo has no visualization");
  corpus.addFile("visualization", "meadow_crickets.vis", joinPath(st.GPR.CUEDIR.str(), "Meadow Crickets.vis"));
  // Init.visp also serves as a visualization seed, since the same reader opens both.
  corpus.addFile("visualization", "init_profile_as.vis", joinPath(set, "Init.visp"));

  TTERMINAL chirp;
  if (!READTERMINAL(st, "Crickets\\Chirp.trm", "SEED", chirp)) fail("the demo has no terminal");
  corpus.add("terminal", "chirp_40_points_per_list.trm", trimmedTerminal(st, chirp, 40));
  corpus.add("terminal", "chirp_4_points_per_list.trm", trimmedTerminal(st, chirp, 4));
  corpus.add("terminal", "chirp_header_only.trm", trimmedTerminal(st, chirp, 0));

  corpus.addProfile("init_visp.bin", 0, joinPath(set, "Init.visp"));
  corpus.addProfile("default_trmp.bin", 1, joinPath(set, "Default.trmp"));
  corpus.addProfile("default_prdp.bin", 2, joinPath(set, "Default.prdp"));
  // Sorting fixes the seed order. Names are lowercased with spaces turned into underscores, so "A
  // B.colp" becomes "a_b.colp".
  std::vector<fs::path> palettes;
  for (const auto& e : fs::directory_iterator(set))
    if (e.path().extension() == ".colp") palettes.push_back(e.path());
  std::sort(palettes.begin(), palettes.end());
  for (const fs::path& palette : palettes) {
    std::string name = palette.filename().string();
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return c == ' ' ? '_' : std::tolower(c); });
    corpus.addFile("palette", name, palette.string());
  }

  TISQ hits;
  EXTRACTTISRBYNAME(st, "Soundscapes.csv", hits);
  // At most 12 hits are kept, which keeps both tables under the seed size limit.
  hits.resize(std::min<std::size_t>(hits.size(), 12));
  if (!ADDTISR2DB(st, "seed.csv", hits)) fail("cannot write a terminal table");
  corpus.addFile("annotation_tables", "soundscapes_12_terminal_rows.csv", joinPath(st.GPR.TISRDIR.str(), "seed.csv"));

  // NAME is set after building, before predicateFile writes each predicate under its own name.
  TPREDICATE three = chainPredicate(st, hits, cue.CH, 3);
  three.NAME = "Chirps3.prd";
  TPREDICATE one = chainPredicate(st, hits, cue.CH, 1);
  one.NAME = "Chirp1.prd";
  corpus.add("predicate", "chirps_chain_of_3.prd", predicateFile(st, three));
  corpus.add("predicate", "chirp_1.prd", predicateFile(st, one));

  TPISET rows;
  // The rows come from consecutive triples of hits (first = 0, 3, 6), at most three of them. With
  // 12 hits this gives SIM 0.5, 3.5 and 6.5.
  for (std::size_t first = 0; first + 3 <= hits.size() && rows.size() < 3; first += 3) {
    TPINST row;
    row.WAVE = hits[first].WAVE;
    row.CCH = hits[first].CCH;
    row.PRDNAME = three.NAME;
    row.SIM = 0.5 + static_cast<double>(first);
    // Each row takes the predicate's coordinates but starts at its own triple's first hit.
    row.ICOO = three.ICOO;
    row.ICOO.T1 = hits[first].ICOO.T1;
    row.PISQ.assign(hits.begin() + static_cast<std::ptrdiff_t>(first),
                    hits.begin() + static_cast<std::ptrdiff_t>(first + 3));
    rows.push_back(row);
  }
  // The name matches the terminal table, but this file lands in the predicate folder, PISRDIR.
  if (!ADDPISR2DB(st, "seed.csv", rows)) fail("cannot write a predicate table");
  corpus.addFile("annotation_tables", "chirps3_predicate_rows.csv", joinPath(st.GPR.PISRDIR.str(), "seed.csv"));

  const std::string calibration = joinPath(set, kCalibrationSettingsFile);
  // The default settings give the calibration-off seed. The second seed names the same two tone
  // files that the calibration harness writes into its audio folder.
  if (!INITCALSETTINGS(st)) fail("cannot write the calibration settings");
  corpus.addFile("calibration_settings", "off_no_files.inf", calibration);
  st.GCF1 = "94dB.wav";
  st.GCF2 = "60dB.wav";
  st.calibrationEnabled = true;
  if (!SAVECALSETTINGS(st)) fail("cannot write the calibration settings");
  corpus.addFile("calibration_settings", "on_94dB_60dB.inf", calibration);

  const std::string keys = joinPath(set, kManualAnnotationsFile);
  // The default keys are saved first. The list is then cut or grown to three, with keys 0 and 2
  // named and key 1 left as it was.
  INITVLE(st);
  if (!SAVEVLE(st)) fail("cannot write the manual-annotation keys");
  corpus.addFile("manual_annotations", "default_keys.tab", keys);
  st.manualAnnotationKeys.resize(3);
  st.manualAnnotationKeys[0].second = "Crickets\\Chirp.trm";
  st.manualAnnotationKeys[2].second = "Frog croak";
  if (!SAVEVLE(st)) fail("cannot write the manual-annotation keys");
  corpus.addFile("manual_annotations", "three_keys_named.tab", keys);
}

}  // namespace
}  // namespace stridula::fuzzing

int main(int argc, char** argv) {
  using namespace stridula;
  // Exit status 2 marks wrong usage, apart from the 1 that fail() returns.
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_corpus CORPUS RECORDINGS\n");
    return 2;
  }
  fuzzing::Corpus corpus(argv[1]);
  // The scratch project is never reset here; the demo goes into its export folder and is removed
  // with the temporary folder at exit.
  fuzzing::FuzzProject& scratch = fuzzing::FuzzProject::get();
  AppState& st = scratch.state();
  const std::string parent = st.GPR.EXPORTDIR.str();
  const auto projectFile = createDemoProject(st, parent, "");
  if (!projectFile) fuzzing::fail("cannot create the demo project");
  // projectSeeds reads the demo's objects by name through st, so it runs right after the demo is
  // created.
  fuzzing::projectSeeds(st, corpus, *projectFile);
  fuzzing::waveSeeds(st, corpus, argv[2]);
  return 0;
}
