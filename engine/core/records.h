#pragma once
// The shared records of the system. Records that go to disk (TCH, TWH, TECP,
// TMH, TPH, TICOO, TPCI, TPF, TPROJECT) have their stored layout in
// core/record_layout.h; the structs here are the in-memory form and carry no
// layout promise of their own.
//
// Units: sample frames are int64 in channel records and int32 in instance
// boxes; frequencies are Hz (double); channels are 1-based; columns are image
// pixels; bins are DFT frequency bins.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/short_string.h"
#include "core/single_matrix.h"

namespace stridula {

// --- dynamic arrays -------------------------------------------------------
using TSINGLEA = std::vector<float>;
using TDOUBLEA = std::vector<double>;
using TLONGINTA = std::vector<std::int32_t>;  // audio tracks: full-scale 32-bit samples
using TLONGINTAA = std::vector<TLONGINTA>;

struct TSCPLX {
  float RE = 0;
  float IM = 0;
};

// --- stored records ---------------------------------------------------------

// Model point of a terminal. X is a column counted from the model rectangle's
// left edge ML, Y an absolute frequency bin, Z the matrix value there.
struct TPF {
  std::int32_t X = 0;
  std::int32_t Y = 0;
  double Z = 0;
  friend bool operator==(const TPF&, const TPF&) = default;
};
using TPA = std::vector<TPF>;

struct IJR {
  std::int32_t I = 0;
  std::int32_t J = 0;
};
using IJA = std::vector<IJR>;

// Audio file header.
struct TWH {
  Str20 FTYPE;                  // "MS PCM (.wav)" or "PCM Raw Data (.dat)"
  std::int64_t FSIZE = 0;       // file size, bytes
  std::int32_t FORMATCODE = 0;  // 1 integer PCM, 3 IEEE float
  std::int32_t SPS = 0;         // sample frames per second
  std::int32_t NOC = 0;         // channels
  std::int32_t BPS = 0;         // bits per sample
  std::int64_t DCSIZE = 0;      // sample frames in the file
  std::int32_t OFFSET = 0;      // byte offset of the first frame
  std::int32_t FMAX = 0;        // SPS div 2, Hz
};

// Colour palette parameters on the 0..1023 colour index scale.
struct TECP {
  bool INV = false;
  std::int32_t RED1 = 0, RED2 = 0;
  std::int32_t GREEN1 = 0, GREEN2 = 0;
  std::int32_t BLUE1 = 0, BLUE2 = 0;
  friend bool operator==(const TECP&, const TECP&) = default;
};

// Channel parameters of one visualization.
struct TCH {
  Str255 ROOT;            // audio file relative to the audio folder, "\"-separated
  std::int32_t SCRX = 0;  // image width, pixels (one column per pixel)
  std::int32_t SCRY = 0;  // image height, pixels
  std::int64_t T1 = 0;    // first frame shown
  std::int64_t DT = 0;    // frames shown
  double F1 = 0;          // lowest frequency shown, Hz
  double F2 = 0;          // highest frequency shown, Hz
  double DF = 0;          // F2 - F1, Hz
  Str10 MODE;             // "DFT", "DFTP", "TEA", "CEP"
  std::int32_t WW = 0;    // time-energy window, frames
  double GAIN = 0;
  double CSC = 0;          // colour scaling factor
  std::int32_t LILO = 0;   // 0 Log10, 1 Log2, 2 Ln, 3 dB, 4 Linear
  double SDT = 0;          // hop between columns, frames (not rounded)
  std::int32_t WF = 0;     // window function 0..6
  std::int32_t DFTWW = 0;  // DFT window length, samples
  std::int32_t BWW = 0;    // shortest window of the multi-width average
  std::int32_t IWW = 0;    // step between window lengths
  std::int32_t HFB = 0;    // bin of F2
  std::int32_t LFB = 0;    // bin of F1
  std::int32_t DB = 0;     // HFB - LFB
  std::int32_t BMAX = 0;   // DFTWW div 2
  TWH WH;
  TECP ECP;
  std::int32_t CCH = 0;  // channel analysed, 1-based
};

// Terminal model header (meaning completed with the terminal model).
struct TMH {
  std::int32_t NOM = 0;
  std::int32_t SW = 0, SH = 0, ST = 0, SL = 0, SR = 0, SB = 0;
  std::int32_t MW = 0, MH = 0, ML = 0, MT = 0, MR = 0, MB = 0;
  std::int32_t MAXIMA = 0;
  double THP = 0, THN = 0;
  std::int32_t XINC = 0, YINC = 0;
  std::int32_t PP = 0, NP = 0, YP = 0;
  std::int32_t XRADIUS = 0, YRADIUS = 0;
  std::int32_t SMOOTH = 0;
  std::int32_t CORR = 0;
  std::int32_t BGND = 0;
  double PRCCP = 0, PRCCN = 0, PRCTH = 0, CSIM = 0, DY = 0;
};

// Predicate header.
struct TPH {
  std::int32_t NOK = 0;   // constituents; equals the length of PISQ
  std::int32_t NOM = 0;   // merge count
  double PTTOL = 0;       // time tolerance (fraction of a constituent's duration)
  std::int32_t ITOL = 0;  // item tolerance
};

// Time-frequency box of an instance (32-bit frames).
struct TICOO {
  std::int32_t T1 = 0;
  std::int32_t DT = 0;
  double FTOP = 0;
  double DF = 0;
  friend bool operator==(const TICOO&, const TICOO&) = default;
};

// Place of a terminal instance inside a predicate tree.
struct TPCI {
  Str255 ID;
  Str255 PARENT;
  std::int32_t VMODE = 0;
  std::int32_t STATE = 0;
  bool VISIBLE = true;
  char OP = 'A';  // 'A' AND, 'N' NAND
  std::int32_t NOM = 1;
  std::int32_t TRELATIVE = 0;
};

// --- in-memory records --------------------------------------------------------

struct TTINST {
  std::string WAVE;  // audio file relative to the audio folder
  std::int32_t CCH = 0;
  std::string TRMNAME;  // terminal relative to the terminal folder
  double SIM = 0;       // distance: smaller is closer
  TICOO ICOO;
  TPCI PCI;
};
using TISQ = std::vector<TTINST>;
using TISQSET = std::vector<TISQ>;

struct TPINST {
  std::string WAVE;
  std::int32_t CCH = 0;
  std::string PRDNAME;
  double SIM = 0;
  bool FALSIFIED = false;
  std::int32_t STATE = 0;
  TICOO ICOO;
  TISQ PISQ;
};
using TPISET = std::vector<TPINST>;

struct TXYCOO {
  std::int32_t LEFT = 0, RIGHT = 0, WIDTH = 0, TOP = 0, BOTTOM = 0, HEIGHT = 0;
};

// The open project. Folder fields are absolute paths ending in a separator.
struct TPROJECT {
  bool OPEN = false;
  Str255 PRJDIR;
  Str255 PRJFILE;
  Str255 EXPORTDIR;
  Str255 WAVEDIR;
  Str255 MODDIR;
  Str255 PREDDIR;
  Str255 CUEDIR;
  Str255 TISRDIR;
  Str255 PISRDIR;
  Str255 SETDIR;
  std::int32_t FORMATCODE = 0;  // raw .dat files: format tag
  std::int32_t NOC = 0;
  std::int32_t BPS = 0;
  std::int32_t SPS = 0;
  std::int32_t OFFSET = 0;
};

// Parameters of the audio filters and conversions.
struct TWFP {
  double F1 = 0, F2 = 0;
  double T1MS = 0, T2MS = 0;
  std::int32_t NEWDB = 0;
  std::int32_t FORMATCODE = 0;
  std::int32_t BPS = 0;
  std::int32_t DFTWW = 0;
  std::string MODE;
  bool RENAME = false;
  bool IL = false;
};

// Parameters of wave extraction.
struct TWEF {
  double F1 = 0, F2 = 0;
  std::int32_t T1 = 0, DT = 0;
  std::int32_t CCH = 0;
  std::int32_t BPS = 0;
  std::string MODE;
  bool ALL = false;
};

// Sequencer interval filter.
struct TIFS {
  std::int32_t LMIN = 0, LMAX = 0;
  std::int32_t DTMIN = 0, DTMAX = 0;
  double DFMIN = 0, DFMAX = 0;
};

// Merge filter.
struct TMFS {
  std::int32_t ITOL = 0, RTOL = 0;
  double TTOL = 0;
};

// One measured instance.
struct TMES {
  std::string WAVE, CLASSIFIER;
  double WAVEDT = 0, T0 = 0, F0 = 0, PEAKT = 0, T0ABS = 0;
  double PITCHFQ = 0, PEAKFQ = 0, PITCHSUME = 0, PITCHAVE = 0, PEAKE = 0;
  std::int32_t SPS = 0;
  double DT = 0, TT = 0, BT = 0, LT = 0, RT = 0;
  double DF = 0, TF = 0, BF = 0, LF = 0, RF = 0;
};

struct TPMES {
  std::int32_t IT = 0, NOM = 0;
  double IPS = 0, CR = 0;
};

struct TTRMES {
  std::int32_t NOM = 0;
  double SL = 0, SR = 0, ST = 0, SB = 0, SW = 0, ML = 0, MR = 0, MT = 0, MB = 0, MW = 0;
  std::int32_t POS = 0, NEG = 0, NEUT = 0;
};

using TMESSET = std::vector<TMES>;
using TPMESSET = std::vector<TPMES>;
using TTRMESSET = std::vector<TTRMES>;

// --- object classes -------------------------------------------------------------

struct TCUE {
  std::string NAME;  // relative to the visualization folder
  TCH CH;
};

struct TMODEL {
  std::string NAME;
  TCH CH;
  TMH MH;
  TSINGLEAA MA;  // [column][bin]
};

struct TTERMINAL {
  std::string NAME;  // relative to the terminal folder
  TCH CH;
  TMH MH;
  TPA PPA, NPA, YPA;
};
using TTIL = std::vector<std::shared_ptr<TTERMINAL>>;
using TTILA = std::vector<TTIL>;

struct TPREDICATE {
  std::string NAME;  // relative to the predicate folder
  TCH CH;
  TPH PH;
  TICOO ICOO;
  TISQ PISQ;
  TTIL TIL;  // TIL[i] is the terminal of PISQ[i]; owned by the predicate
};

}  // namespace stridula
