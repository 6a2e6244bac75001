// Predicates over the visualization: the colours of the editing marks inside
// each constituent's rectangle, constituents placed at the predicate's start
// plus their relative times, invisible constituents with visible children,
// hierarchy and compression colours, the predicate's own reticule, and
// predicate hits read from their files (named, missing, "virtual.prd") and
// drawn only while in view.
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "audio/wave_access.h"
#include "drawing.h"
#include "files/object_files.h"
#include "overlay_fixtures.h"
#include "palette/palette.h"
#include "predicate_drawing.h"
#include "predicate_view.h"
#include "predicates/predicate_structure.h"
#include "state/app_state.h"

using namespace stridula;
using namespace stridula::render;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kGreen = 0xFF00FF00u;
constexpr QRgb kBlue = 0xFF0000FFu;
constexpr QRgb kYellow = 0xFFFFFF00u;
constexpr QRgb kCyan = 0xFF00FFFFu;
constexpr QRgb kMagenta = 0xFFFF00FFu;
constexpr QRgb kOlive = 0xFF808000u;  // the predicates' reticule colour here
constexpr QRgb k70dB = 0xFF37FF64u;   // CVB of 70 dB under ECP_RGB3

using stridula::testing::dbChannel;
using stridula::testing::RecordingUI;
using stridula::testing::viewChannel;
using stridula::testing::viewGeometry;

// M: columns 10 .. 15 (400 frames at 100 frames a column), bins 4 .. 8 of 10
// (4000 .. 8000 Hz): a bitmap of 5 x 3. A constituent of it at frame t covers
// columns t/10 .. t/10 + 39 and rows 20 .. 60 of the view; inside its frame the
// positive point (lowest bin, first column) fills the bottom left, the
// negative one (highest bin, fourth column) the top right, the neutral one
// (middle bin, second column) the middle.
TTERMINAL callTerminal() {
  TTERMINAL t;
  t.NAME = "call.trm";
  t.CH = dbChannel();
  t.CH.SCRX = 200;
  t.CH.SDT = 100;
  t.CH.BMAX = 10;
  t.CH.WH.FMAX = 10000;
  t.MH.SL = 5, t.MH.SR = 20, t.MH.SW = 14;
  t.MH.SB = 1, t.MH.ST = 10, t.MH.SH = 8;
  t.MH.ML = 10, t.MH.MR = 15, t.MH.MW = 4;
  t.MH.MB = 4, t.MH.MT = 8, t.MH.MH = 3;
  t.PPA = {{1, 5, 70}};
  t.NPA = {{4, 7, 70}};
  t.YPA = {{2, 6, 70}};
  t.MH.PP = t.MH.NP = t.MH.YP = 1;
  return t;
}

// Pixels of a constituent whose rectangle starts at column x.
struct ConstituentPixels {
  QPoint positive, negative, neutral, frame;
};
ConstituentPixels pixelsAt(int x) { return {{x + 4, 55}, {x + 28, 25}, {x + 13, 38}, {x, 30}}; }

TTINST constituent(const std::string& id, const std::string& parent, std::int32_t t1, std::int32_t state = 0) {
  TTINST k;
  k.WAVE = "rec.wav";
  k.CCH = 1;
  k.TRMNAME = "call.trm";
  k.ICOO = {t1, 400, 8000, 4000};
  k.PCI.ID = id;
  k.PCI.PARENT = parent;
  k.PCI.STATE = state;
  return k;
}

// The constituents with their times as given, the call terminal for each.
TPREDICATE predicateOf(const TISQ& constituents) {
  TPREDICATE p;
  p.NAME = "pair.prd";
  p.CH = viewChannel();
  INITPH(p.PH);
  p.PISQ = constituents;
  p.PH.NOK = static_cast<std::int32_t>(constituents.size());
  for (std::size_t i = 0; i < constituents.size(); ++i) p.TIL.push_back(std::make_shared<TTERMINAL>(callTerminal()));
  SETTBOUNDARIES(p);
  SETFBOUNDARIES(p);
  return p;
}

PredicateColours olive() {
  PredicateColours c;
  c.reticuleColour = kOlive;
  return c;
}

QImage whiteOverlay() {
  QImage img(200, 130, QImage::Format_RGB32);
  img.fill(kWhite);
  return img;
}

int countNot(const QImage& img, QRgb colour, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y)
    for (int x = area.left(); x <= area.right(); ++x) n += img.pixel(x, y) != colour;
  return n;
}

int countOf(const QImage& img, QRgb colour, const QRect& area) {
  return (area.width() * area.height()) - countNot(img, colour, area);
}

// A project folder with the call terminal, "rec.wav" (one second) and the
// predicate "pair.prd": a root at 0 and its NAND child at 1000.
struct Project {
  QTemporaryDir dir;
  RecordingUI ui;
  AppState st{ui};
  bool ok = false;  // every file written

  Project() {
    const std::string root = dir.path().toStdString() + "/";
    st.GPR.OPEN = true;
    st.GPR.MODDIR = root;
    st.GPR.PREDDIR = root;
    st.GPR.WAVEDIR = root;
    TTERMINAL t = callTerminal();
    TISQ ks{constituent("a", "", 0), constituent("b", "a", 1000)};
    ks[1].PCI.OP = 'N';
    ok = dir.isValid() && WRITETERMINAL(st, "call.trm", t) &&
         INITWAVEFILE(root + "rec.wav", canonicalWaveHeader(1, 20000, 1, 16, 20000)) &&
         WRITEPREDICATE(st, "pair.prd", predicateOf(ks));
  }
};

TPINST hitOf(const std::string& predicate, const std::string& wave, std::int32_t t1) {
  TPINST pi;
  pi.WAVE = wave;
  pi.CCH = 1;
  pi.PRDNAME = predicate;
  pi.ICOO = {t1, 1400, 8000, 4000};
  pi.PISQ = {constituent("a", "", t1), constituent("b", "a", t1 + 1000)};
  return pi;
}

}  // namespace

class PredicateDrawingTest : public QObject {
  Q_OBJECT
 private slots:
  void markColours_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<uint>("positive");
    QTest::addColumn<uint>("negative");
    QTest::addColumn<uint>("neutral");
    QTest::addColumn<uint>("reticule");
    QTest::newRow("unmarked") << 0 << uint(k70dB) << uint(k70dB) << uint(k70dB) << uint(kOlive);
    QTest::newRow("selected") << 1 << uint(kYellow) << uint(kYellow) << uint(kYellow) << uint(kCyan);
    QTest::newRow("marked") << 2 << uint(kMagenta) << uint(kMagenta) << uint(kMagenta) << uint(kMagenta);
    QTest::newRow("missing") << 3 << uint(kRed) << uint(kRed) << uint(kRed) << uint(kBlue);
    QTest::newRow("highlighted") << 4 << uint(kGreen) << uint(kBlue) << uint(kRed) << uint(kGreen);
    QTest::newRow("NAND") << 5 << uint(kBlue) << uint(kBlue) << uint(kBlue) << uint(kRed);
    QTest::newRow("unknown mark") << 7 << uint(kWhite) << uint(kWhite) << uint(kWhite) << uint(kOlive);
  }
  // The root carries the mark; its unmarked child keeps the palette and the
  // predicates' reticule colour.
  void markColours() {
    QFETCH(int, state);
    QFETCH(uint, positive);
    QFETCH(uint, negative);
    QFETCH(uint, neutral);
    QFETCH(uint, reticule);
    TPREDICATE p = predicateOf({constituent("a", "", 0, state), constituent("b", "a", 1000)});
    QImage ibmp = whiteOverlay();
    RecordingUI ui;
    DRAWPREDICATE(ibmp, viewChannel(), viewGeometry(), p, 0, 0, {}, olive(), ui);

    const ConstituentPixels root = pixelsAt(0);
    QCOMPARE(ibmp.pixel(root.positive), positive);
    QCOMPARE(ibmp.pixel(root.negative), negative);
    QCOMPARE(ibmp.pixel(root.neutral), neutral);
    QCOMPARE(ibmp.pixel(root.frame), reticule);
    // A marked constituent shows no palette colour at all.
    QCOMPARE(countOf(ibmp, k70dB, QRect(0, 20, 40, 41)) > 0, positive == k70dB);

    const ConstituentPixels child = pixelsAt(100);
    QCOMPARE(ibmp.pixel(child.positive), k70dB);
    QCOMPARE(ibmp.pixel(child.negative), k70dB);
    QCOMPARE(ibmp.pixel(child.frame), kOlive);
    QVERIFY(ui.messages.empty());
  }

  // The invisible root is drawn in no pass; its child, placed at the start
  // plus both relative times (the child lies before its parent), is. Every
  // start is set in the predicate.
  void invisibleConstituentKeepsItsVisibleChild_data() {
    QTest::addColumn<int>("state");
    QTest::newRow("unmarked") << 0;
    QTest::newRow("selected") << 1;
  }
  void invisibleConstituentKeepsItsVisibleChild() {
    QFETCH(int, state);
    TPREDICATE p = predicateOf({constituent("a", "", 1000, state), constituent("b", "a", 0)});
    QCOMPARE(p.PISQ[1].PCI.TRELATIVE, -1000);
    p.PISQ[0].PCI.VISIBLE = false;
    QImage ibmp = whiteOverlay();
    RecordingUI ui;
    DRAWPREDICATE(ibmp, viewChannel(), viewGeometry(), p, 300, 0, {}, olive(), ui);

    QCOMPARE(p.PISQ[0].ICOO.T1, 1300);
    QCOMPARE(p.PISQ[1].ICOO.T1, 300);
    // The root's rectangle, columns 130 .. 169, holds only the predicate's
    // horizontal line (row 40).
    QCOMPARE(countNot(ibmp, kWhite, QRect(QPoint(130, 0), QPoint(169, 99))), 40);
    QCOMPARE(countOf(ibmp, kOlive, QRect(QPoint(130, 40), QPoint(169, 40))), 40);
    const ConstituentPixels child = pixelsAt(30);
    QCOMPARE(ibmp.pixel(child.positive), k70dB);
    QCOMPARE(ibmp.pixel(child.frame), kOlive);
  }

  void hierarchyAndCompressionColours_data() {
    QTest::addColumn<bool>("hierarchy");
    QTest::addColumn<int>("childState");
    QTest::addColumn<uint>("rootColour");
    QTest::addColumn<uint>("childColour");
    const QRgb level0 = toQRgb(CVLEVELH(0)), level1 = toQRgb(CVLEVELH(1));
    QTest::newRow("hierarchy") << true << 0 << uint(level0) << uint(level1);
    QTest::newRow("hierarchy, marked child") << true << 7 << uint(level0) << uint(level1);
    QTest::newRow("compression") << false << 0 << uint(toQRgb(CVLEVELNOM(2, 3))) << uint(toQRgb(CVLEVELNOM(9, 3)));
  }
  // By depth, or by merge count (root 2, child 9, multiplier 3); the
  // reticules are drawn afterwards in the predicates' colour. The root is
  // drawn highlighted, so its marked child is shown in the same pass (a mark
  // without colours of its own adds no pattern later).
  void hierarchyAndCompressionColours() {
    QFETCH(bool, hierarchy);
    QFETCH(int, childState);
    QFETCH(uint, rootColour);
    QFETCH(uint, childColour);
    QVERIFY(rootColour != childColour);
    TPREDICATE p = predicateOf({constituent("a", "", 0), constituent("b", "a", 1000, childState)});
    p.PISQ[0].PCI.NOM = 2;
    p.PISQ[1].PCI.NOM = 9;
    PredicateView view;
    view.hierarchy = hierarchy;
    view.compression = !hierarchy;
    PredicateColours colours = olive();
    colours.nomColourMultiplier = 3;
    QImage ibmp = whiteOverlay();
    RecordingUI ui;
    DRAWPREDICATE(ibmp, viewChannel(), viewGeometry(), p, 0, 0, view, colours, ui);
    for (const auto& [x, colour] : {std::pair{0, rootColour}, std::pair{100, childColour}}) {
      const ConstituentPixels k = pixelsAt(x);
      QCOMPARE(ibmp.pixel(k.positive), colour);
      QCOMPARE(ibmp.pixel(k.negative), colour);
      QCOMPARE(ibmp.pixel(k.neutral), colour);
      QCOMPARE(ibmp.pixel(k.frame), kOlive);
    }
  }

  void predicateReticule_data() {
    QTest::addColumn<bool>("reticule");
    QTest::addColumn<int>("state");
    QTest::newRow("off") << false << 0;
    QTest::newRow("on") << true << 0;
    QTest::newRow("on, marked") << true << 4;
  }
  // The box: columns 0 .. 139, rows 20 .. 60. The cross runs through all of
  // it, column 70 and row 40; a marked predicate adds two frames inside.
  void predicateReticule() {
    QFETCH(bool, reticule);
    QFETCH(int, state);
    TPREDICATE p = predicateOf({constituent("a", "", 0), constituent("b", "a", 1000)});
    PredicateView view;
    view.matrix = false;
    view.reticule = reticule;
    QImage ibmp = whiteOverlay();
    RecordingUI ui;
    DRAWPREDICATE(ibmp, viewChannel(), viewGeometry(), p, 0, state, view, olive(), ui);

    const QRect between(QPoint(40, 0), QPoint(99, 129));  // between the constituents
    if (!reticule) {
      QCOMPARE(countNot(ibmp, kWhite, ibmp.rect()), 0);
      return;
    }
    QCOMPARE(countOf(ibmp, kOlive, QRect(QPoint(70, 20), QPoint(70, 59))), 40);
    QCOMPARE(countOf(ibmp, kOlive, QRect(QPoint(40, 40), QPoint(99, 40))), 60);
    const int frames = state == 4 ? 2 * 2 * 60 : 0;  // rows 21, 22 and 58, 59
    QCOMPARE(countNot(ibmp, kWhite, between), 40 + 60 - 1 + frames - (state == 4 ? 4 : 0));
    QCOMPARE(ibmp.pixel(80, 21) == kOlive, state == 4);
    QCOMPARE(ibmp.pixel(80, 22) == kOlive, state == 4);
    QCOMPARE(ibmp.pixel(80, 23), kWhite);
    QCOMPARE(ibmp.pixel(1, 30) == kOlive, state == 4);
    QCOMPARE(ibmp.pixel(137, 30) == kOlive, state == 4);
    QCOMPARE(ibmp.pixel(70, 60), kWhite);
  }

  // The stored predicate is read with its terminals and marked: the hit's
  // missing constituent red, the NAND constituent blue; with highlight all
  // highlighted.
  void hitOfAStoredPredicate() {
    Project prj;
    QVERIFY(prj.ok);
    TPINST pi = hitOf("pair.prd", "rec.wav", 500);
    pi.PISQ[0].PCI.VMODE = 1;
    QImage ibmp = whiteOverlay();
    PredicateSwitches sw;
    sw.colours = olive();
    QVERIFY(DRAWPINSTANCE(prj.st, ibmp, viewChannel(), viewGeometry(), pi, sw));
    const ConstituentPixels missing = pixelsAt(50), nand = pixelsAt(150);
    QCOMPARE(ibmp.pixel(missing.positive), kRed);
    QCOMPARE(ibmp.pixel(missing.neutral), kRed);
    QCOMPARE(ibmp.pixel(missing.frame), kBlue);
    QCOMPARE(ibmp.pixel(nand.positive), kBlue);
    QCOMPARE(ibmp.pixel(nand.negative), kBlue);
    QCOMPARE(ibmp.pixel(nand.frame), kRed);

    const auto states = [](const TPREDICATE& p) {
      std::vector<int> out;
      for (const TTINST& k : p.PISQ) out.push_back(k.PCI.STATE);
      return out;
    };
    const auto plain = predicateInstanceModel(prj.st, pi, false);
    QVERIFY(plain.has_value());
    QCOMPARE(states(*plain), (std::vector<int>{3, 5}));
    QCOMPARE(plain->TIL.size(), std::size_t{2});
    const auto highlighted = predicateInstanceModel(prj.st, pi, true);
    QVERIFY(highlighted.has_value());
    QCOMPARE(states(*highlighted), (std::vector<int>{4, 4}));
    QVERIFY(prj.ui.messages.empty());
  }

  // A hit whose predicate or terminal cannot be read draws nothing.
  void hitWithoutModelDrawsNothing() {
    Project prj;
    QVERIFY(prj.ok);
    TISQ ks{constituent("a", "", 0)};
    ks[0].TRMNAME = "gone.trm";
    QVERIFY(WRITEPREDICATE(prj.st, "gone.prd", predicateOf(ks)));
    for (const char* name : {"none.prd", "gone.prd"}) {
      QImage ibmp = whiteOverlay();
      QVERIFY(!DRAWPINSTANCE(prj.st, ibmp, viewChannel(), viewGeometry(), hitOf(name, "rec.wav", 500), {}));
      QCOMPARE(countNot(ibmp, kWhite, ibmp.rect()), 0);
    }
  }

  // "virtual.prd" is its own constituents, where the hit found them.
  void virtualHitDrawsItsConstituents() {
    Project prj;
    QVERIFY(prj.ok);
    TPINST pi = hitOf("virtual.prd", "rec.wav", 200);
    pi.PISQ[1].ICOO.T1 = 1300;  // 1100 after the first
    QImage ibmp = whiteOverlay();
    PredicateSwitches sw;
    sw.colours = olive();
    QVERIFY(DRAWPINSTANCE(prj.st, ibmp, viewChannel(), viewGeometry(), pi, sw));
    for (int x : {20, 130}) {
      const ConstituentPixels k = pixelsAt(x);
      QCOMPARE(ibmp.pixel(k.positive), k70dB);
      QCOMPARE(ibmp.pixel(k.negative), k70dB);
      QCOMPARE(ibmp.pixel(k.frame), kOlive);
    }
    QCOMPARE(countNot(ibmp, kWhite, QRect(QPoint(0, 0), QPoint(19, 129))), 0);
    QCOMPARE(countNot(ibmp, kWhite, QRect(QPoint(170, 0), QPoint(199, 129))), 0);
    QVERIFY(prj.ui.messages.empty());
  }

  // Only hits of the view's recording and channel inside its window are
  // drawn, and only those whose model can be had count.
  void hitsOutsideTheViewAreNotDrawn() {
    Project prj;
    QVERIFY(prj.ok);
    TPINST otherChannel = hitOf("pair.prd", "rec.wav", 200);
    otherChannel.CCH = 2;
    const TPISET hits{hitOf("pair.prd", "other.wav", 200), hitOf("pair.prd", "rec.wav", 2500), otherChannel,
                      hitOf("none.prd", "rec.wav", 200), hitOf("pair.prd", "rec.wav", 400)};
    QImage ibmp = whiteOverlay();
    PredicateSwitches sw;
    sw.colours = olive();
    QCOMPARE(DRAWPISR(prj.st, hits, ibmp, viewChannel(), viewGeometry(), sw), 1);
    QCOMPARE(ibmp.pixel(pixelsAt(40).frame), kOlive);
    QCOMPARE(ibmp.pixel(pixelsAt(140).frame), kRed);  // the NAND child
    QCOMPARE(countNot(ibmp, kWhite, QRect(QPoint(0, 0), QPoint(39, 129))), 0);
  }

  // The palette bars beside the predicate picture: hierarchy (five depths,
  // depth 0 at the bottom), merge counts (15 steps per 60 / multiplier, a
  // multiplier above 60 still draws), the first terminal's palette, or a
  // white bar for a predicate without terminals.
  void paletteBars() {
    const QImage h = GENBITMAPSH();
    QCOMPARE(h.size(), QSize(1, 5));
    for (int a = 0; a <= 4; ++a) QCOMPARE(h.pixel(0, 4 - a), toQRgb(CVC(SETPALETTEH(), 200.0 * a + 10)));
    QCOMPARE(GENBITMAPSNOM(1).size(), QSize(1, 15));
    const QImage nom = GENBITMAPSNOM(2);
    QCOMPARE(nom.size(), QSize(1, 30));
    QCOMPARE(nom.pixel(0, 29), toQRgb(CVC(SETPALETTENOM(), 30 + 10)));
    QVERIFY(!GENBITMAPSNOM(100).isNull());

    TPREDICATE p = predicateOf({constituent("a", "", 0)});
    p.TIL[0]->CH.ECP = ECP_BW1();
    PredicateView v;
    QCOMPARE(GENPALETTEP(p, v, ECP_RGB3(), 1), GENPALETTE(ECP_BW1()));
    v.hierarchy = true;
    QCOMPARE(GENPALETTEP(p, v, ECP_RGB3(), 1).size(), QSize(1, 5));
    v.hierarchy = false;
    v.compression = true;
    QCOMPARE(GENPALETTEP(p, v, ECP_RGB3(), 2), GENBITMAPSNOM(2));
    v.compression = false;
    p.TIL.clear();
    const QImage blank = GENPALETTEP(p, v, ECP_RGB3(), 1);
    QCOMPARE(blank.size(), QSize(1, 1024));
    QCOMPARE(countNot(blank, kWhite, blank.rect()), 0);
  }

  // The feedback of a screen scan: a full red bar at each column where a
  // terminal was found, nothing elsewhere; nothing for an empty vector.
  void scanFeedback() {
    Geometry g = viewGeometry();
    g.GGH = 50;
    QImage graph(g.GX, g.GGH, QImage::Format_RGB32);
    graph.fill(kWhite);
    PredicateFeedback fb;
    fb.FLCSA.assign(static_cast<std::size_t>(g.GX), 0.0);
    fb.SLCSA.assign(static_cast<std::size_t>(g.GX), 0.0);
    fb.FLCSA[60] = fb.FLCSA[140] = 0.5;
    QVERIFY(DRAWSAP(graph, fb, g));
    const QRgb red = qRgb(200, 0, 0);
    QVERIFY(countOf(graph, red, QRect(55, 0, 10, g.GGH - 1)) >= g.GGH - 3);
    QVERIFY(countOf(graph, red, QRect(135, 0, 10, g.GGH - 1)) >= g.GGH - 3);
    QCOMPARE(countOf(graph, red, QRect(0, 0, 50, g.GGH)), 0);
    QCOMPARE(countOf(graph, red, QRect(70, 0, 60, g.GGH)), 0);
    fb.FLCSA.assign(1, 0.0);
    QVERIFY(!DRAWSAP(graph, fb, g));
  }
};

QTEST_MAIN(PredicateDrawingTest)
#include "predicate_drawing_test.moc"
