// Terminal hits over the visualization and the terminal editor's picture:
// the point bitmap and its orientation, a hit's pattern inside its rectangle
// only, the double frame of a marked hit, hits without a terminal, clipping
// to the matrix area, and the model picture with its clamped rectangles.
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>
#include <map>
#include <string>
#include <vector>

#include "instance_drawing.h"
#include "overlay_fixtures.h"
#include "palette/palette.h"
#include "state/app_state.h"

using namespace stridula;
using namespace stridula::render;

namespace {

constexpr QRgb kWhite = 0xFFFFFFFFu;
constexpr QRgb kBlack = 0xFF000000u;
constexpr QRgb kGreen = 0xFF00FF00u;
constexpr QRgb kBlue = 0xFF0000FFu;
constexpr QRgb kRed = 0xFFFF0000u;
constexpr QRgb kGrey = 0xFF808080u;
constexpr QRgb kOrange = 0xFFFF9B00u;
constexpr QRgb k70dB = 0xFF37FF64u;          // CVB of 70 dB under ECP_RGB3
constexpr QRgb k70dBInverted = 0xFFC8009Bu;  // its inversion

using stridula::testing::dbChannel;
using stridula::testing::RecordingUI;
using stridula::testing::viewChannel;
using stridula::testing::viewGeometry;

// M: columns 10 .. 15 (4 inside), bins 20 .. 25 (4 inside): a bitmap of 5 x 4.
// One positive point at the lowest bin and first column, one negative at the
// highest bin and fourth column, one neutral at the second bin and column.
TTERMINAL callTerminal() {
  TTERMINAL t;
  t.NAME = "call.trm";
  t.CH = dbChannel();
  t.MH.ML = 10, t.MH.MR = 15, t.MH.MW = 4;
  t.MH.MB = 20, t.MH.MT = 25, t.MH.MH = 4;
  t.PPA = {{1, 21, 70}};
  t.NPA = {{4, 24, 70}};
  t.YPA = {{2, 22, 70}};
  return t;
}

TTINST hitOf(const std::string& terminal, const std::string& wave, std::int32_t t1, double ftop,
             std::int32_t state = 0) {
  TTINST h;
  h.WAVE = wave;
  h.CCH = 1;
  h.TRMNAME = terminal;
  h.ICOO = {t1, 400, ftop, 4000};
  h.PCI.STATE = state;
  return h;
}

// The overlay of a view: the matrix area and 30 rows of scale strip below it.
QImage whiteOverlay() {
  QImage img(200, 130, QImage::Format_RGB32);
  img.fill(kWhite);
  return img;
}

// The smallest rectangle holding every pixel of that colour (null for none).
QRect boxOf(const QImage& img, QRgb colour) {
  QRect box;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixel(x, y) == colour) box |= QRect(x, y, 1, 1);
  return box;
}

int countOf(const QImage& img, QRgb colour) {
  int n = 0;
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x) n += img.pixel(x, y) == colour;
  return n;
}

TerminalCache cacheOf(std::map<std::string, int>& reads) {
  return TerminalCache([&reads](const std::string& name) -> std::shared_ptr<const TTERMINAL> {
    ++reads[name];
    if (name != "call.trm") return nullptr;
    return std::make_shared<TTERMINAL>(callTerminal());
  });
}

}  // namespace

class InstanceDrawingTest : public QObject {
  Q_OBJECT
 private slots:
  void pointBitmap_data() {
    QTest::addColumn<bool>("highlight");
    QTest::addColumn<bool>("inverted");
    QTest::addColumn<bool>("positive");
    QTest::addColumn<bool>("negative");
    QTest::addColumn<bool>("neutral");
    QTest::addColumn<uint>("atPositive");
    QTest::addColumn<uint>("atNegative");
    QTest::addColumn<uint>("atNeutral");
    QTest::addColumn<uint>("background");
    QTest::newRow("highlight") << true << false << true << true << true << uint(kGreen) << uint(kBlue) << uint(kGrey)
                               << uint(kBlack);
    QTest::newRow("highlight ignores inversion")
        << true << true << true << true << true << uint(kGreen) << uint(kBlue) << uint(kGrey) << uint(kBlack);
    QTest::newRow("palette") << false << false << true << true << true << uint(k70dB) << uint(k70dB) << uint(k70dB)
                             << uint(kBlack);
    QTest::newRow("palette inverted") << false << true << true << true << true << uint(k70dBInverted)
                                      << uint(k70dBInverted) << uint(k70dBInverted) << uint(kWhite);
    QTest::newRow("shape only") << true << false << true << false << false << uint(kGreen) << uint(kBlack)
                                << uint(kBlack) << uint(kBlack);
    QTest::newRow("contour only") << true << false << false << true << false << uint(kBlack) << uint(kBlue)
                                  << uint(kBlack) << uint(kBlack);
    QTest::newRow("neutral only") << true << false << false << false << true << uint(kBlack) << uint(kBlack)
                                  << uint(kGrey) << uint(kBlack);
  }
  // Column X - 1, row Y - (MB + 1): the lowest bin is row 0.
  void pointBitmap() {
    QFETCH(bool, highlight);
    QFETCH(bool, inverted);
    QFETCH(bool, positive);
    QFETCH(bool, negative);
    QFETCH(bool, neutral);
    QFETCH(uint, atPositive);
    QFETCH(uint, atNegative);
    QFETCH(uint, atNeutral);
    QFETCH(uint, background);
    TTERMINAL t = callTerminal();
    t.CH.ECP.INV = inverted;
    RecordingUI ui;
    const QImage bmp = GENTIBMP(t, highlight, kGreen, kBlue, kGrey, {positive, negative, neutral}, ui);
    QCOMPARE(bmp.size(), QSize(5, 4));
    QCOMPARE(bmp.pixel(0, 0), atPositive);
    QCOMPARE(bmp.pixel(3, 3), atNegative);
    QCOMPARE(bmp.pixel(1, 1), atNeutral);
    int others = 0;
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 5; ++x) others += bmp.pixel(x, y) != background;
    QCOMPARE(others, int(positive) + int(negative) + int(neutral));
    QVERIFY(ui.messages.empty());
  }

  void neutralPointsOutsideAreReported() {
    TTERMINAL t = callTerminal();
    t.YPA = {{2, 30, 70}, {2, 20, 70}, {2, 22, 70}};  // above, below, inside
    t.PPA = {{1, 40, 70}};                            // outside, not reported
    RecordingUI ui;
    const QImage bmp = GENTIBMP(t, true, kGreen, kBlue, kGrey, {}, ui);
    QCOMPARE(ui.messages, std::vector<std::string>{"y***"});
    QCOMPARE(countOf(bmp, kGrey), 1);
    QCOMPARE(countOf(bmp, kGreen), 0);
  }

  // The hit covers columns 50 .. 89 and rows 20 .. 60; its pattern fills the
  // pixels inside the frame, columns 51 .. 88 and rows 21 .. 59, upside down:
  // the positive point of the lowest bin lands bottom left, the negative one
  // of the highest bin top right.
  void hitPatternFillsItsRectangleOnly() {
    QImage ibmp = whiteOverlay();
    std::map<std::string, int> reads;
    TerminalCache cache = cacheOf(reads);
    InstanceSwitches sw;
    sw.highlight = true;
    sw.reticule = false;
    RecordingUI ui;
    const TISQ hits{hitOf("call.trm", "rec.wav", 500, 8000)};
    QCOMPARE(DRAWTISR(hits, ibmp, viewChannel(), viewGeometry(), sw, cache, ui), 1);

    QCOMPARE(boxOf(ibmp, kGreen), QRect(QPoint(51, 51), QPoint(58, 59)));
    QCOMPARE(boxOf(ibmp, kBlue), QRect(QPoint(74, 21), QPoint(81, 30)));
    QCOMPARE(boxOf(ibmp, kGrey), QRect(QPoint(59, 41), QPoint(66, 50)));
    QCOMPARE(countOf(ibmp, kGreen), 8 * 9);
    QCOMPARE(countOf(ibmp, kBlue), 8 * 10);
    QCOMPARE(countOf(ibmp, kGrey), 8 * 10);
    // Black is transparent: everything else stays white.
    QCOMPARE(countOf(ibmp, kWhite), ibmp.width() * ibmp.height() - 72 - 80 - 80);
  }

  void markedHitHasDoubleFrame_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("inner");
    QTest::newRow("unmarked") << 0 << false;
    QTest::newRow("marked") << 4 << true;
    QTest::newRow("selected") << 1 << false;
  }
  // Frame: columns 50 .. 89, rows 20 .. 60; cross at (70, 40).
  void markedHitHasDoubleFrame() {
    QFETCH(int, state);
    QFETCH(bool, inner);
    Options options;
    QVERIFY(options.set("PFLAColor", "#0000FF"));
    const InstanceSwitches sw = instanceSwitchesFrom(options, false, false);
    QImage ibmp = whiteOverlay();
    std::map<std::string, int> reads;
    TerminalCache cache = cacheOf(reads);
    RecordingUI ui;
    QCOMPARE(
        DRAWTISR({hitOf("call.trm", "rec.wav", 500, 8000, state)}, ibmp, viewChannel(), viewGeometry(), sw, cache, ui),
        1);
    const auto at = [&](int x, int y) { return ibmp.pixel(x, y) == kBlue; };
    // outer frame, the two inner frames, the first pixel left free
    const std::vector<std::vector<QPoint>> sides = {
        {{50, 35}, {51, 35}, {52, 35}, {53, 35}},  // left
        {{89, 35}, {88, 35}, {87, 35}, {86, 35}},  // right
        {{60, 20}, {60, 21}, {60, 22}, {60, 23}},  // top
        {{60, 60}, {60, 59}, {60, 58}, {60, 57}},  // bottom
    };
    for (const auto& side : sides) {
      QVERIFY(at(side[0].x(), side[0].y()));
      QCOMPARE(at(side[1].x(), side[1].y()), inner);
      QCOMPARE(at(side[2].x(), side[2].y()), inner);
      QVERIFY(!at(side[3].x(), side[3].y()));
    }
    // The cross: 11 pixels to each side of the centre.
    QVERIFY(at(59, 40) && at(81, 40) && !at(58, 40) && !at(82, 40));
    QVERIFY(at(70, 29) && at(70, 51) && !at(70, 28) && !at(70, 52));
    QCOMPARE(boxOf(ibmp, kBlue), QRect(QPoint(50, 20), QPoint(89, 60)));
  }

  // A terminal that cannot be had draws nothing, and is asked for once; hits
  // of another recording or outside the view are not drawn.
  void hitsWithoutTerminalDrawNothing() {
    QImage ibmp = whiteOverlay();
    std::map<std::string, int> reads;
    TerminalCache cache = cacheOf(reads);
    InstanceSwitches sw;
    sw.highlight = true;
    RecordingUI ui;
    const TISQ hits{hitOf("missing.trm", "rec.wav", 500, 8000), hitOf("call.trm", "rec.wav", 1200, 8000),
                    hitOf("missing.trm", "rec.wav", 1500, 8000), hitOf("call.trm", "other.wav", 500, 8000),
                    hitOf("call.trm", "rec.wav", 2500, 8000)};
    QCOMPARE(DRAWTISR(hits, ibmp, viewChannel(), viewGeometry(), sw, cache, ui), 1);
    QCOMPARE(DRAWTISR(hits, ibmp, viewChannel(), viewGeometry(), sw, cache, ui), 1);
    QCOMPARE(reads, (std::map<std::string, int>{{"call.trm", 1}, {"missing.trm", 1}}));
    // Only the hit at frame 1200 (columns 120 .. 159) is drawn.
    const QRect drawn = boxOf(ibmp, kRed) | boxOf(ibmp, kGreen) | boxOf(ibmp, kBlue) | boxOf(ibmp, kGrey);
    QCOMPARE(drawn, QRect(QPoint(120, 20), QPoint(159, 60)));

    // Terminals in memory are used before any file.
    TerminalCache inMemory = cacheOf(reads);
    inMemory.add(TTILA{{std::make_shared<TTERMINAL>(callTerminal())}});
    QVERIFY(inMemory.get("call.trm") != nullptr);
    QCOMPARE(reads["call.trm"], 1);

    // From the project's Terminals folder: a missing file is no terminal.
    QTemporaryDir dir;
    AppState st(ui);
    st.GPR.MODDIR = dir.path().toStdString() + "/";
    TerminalCache files = TerminalCache::fromFiles(st);
    QVERIFY(files.get("call.trm") == nullptr);
    QVERIFY(ui.messages.empty());
  }

  // A hit reaching below the lowest frequency shown leaves the scale strip
  // under the matrix area alone.
  void drawingStaysInTheMatrixArea() {
    QImage ibmp = whiteOverlay();
    std::map<std::string, int> reads;
    TerminalCache cache = cacheOf(reads);
    InstanceSwitches sw;
    sw.highlight = true;
    RecordingUI ui;
    // rows 85 .. 125
    QCOMPARE(DRAWTISR({hitOf("call.trm", "rec.wav", 1200, 1500)}, ibmp, viewChannel(), viewGeometry(), sw, cache, ui),
             1);
    QCOMPARE(ibmp.pixel(140, 85), kRed);
    QCOMPARE(ibmp.pixel(120, 99), kRed);
    for (int y = 100; y < ibmp.height(); ++y)
      for (int x = 0; x < ibmp.width(); ++x) QCOMPARE(ibmp.pixel(x, y), kWhite);
  }

  // S reaches beyond the picture and M lies on S's borders: both are held
  // inside, S at the picture's border and M one cell inside S.
  void modelRectanglesClampedAtThePictureBorder() {
    Geometry g;
    g.GX = 40;
    TMODEL m;
    m.CH.BMAX = 16;
    m.MH.SL = -3, m.MH.SR = 45, m.MH.ST = 18, m.MH.SB = -1;
    m.MH.ML = 0, m.MH.MR = 41, m.MH.MT = 16, m.MH.MB = 0;
    QImage mbmp(40, 16, QImage::Format_RGB32);
    mbmp.fill(kBlack);
    SHOWMLINES(mbmp, m, g);
    const TMH& mh = m.MH;
    QCOMPARE((std::vector{mh.SL, mh.SR, mh.ST, mh.SB}), (std::vector{0, 39, 15, 0}));
    QCOMPARE((std::vector{mh.ML, mh.MR, mh.MT, mh.MB}), (std::vector{1, 38, 14, 1}));
    QCOMPARE((std::vector{mh.SW, mh.SH, mh.MW, mh.MH}), (std::vector{38, 14, 36, 12}));

    const struct {
      int x, y;
      QRgb colour;
    } pixels[] = {
        {0, 5, kOrange}, {1, 5, kRed},    {2, 5, kRed},      {3, 5, kBlack},    {39, 5, kOrange}, {38, 5, kRed},
        {37, 5, kRed},   {36, 5, kBlack}, {20, 15, kOrange}, {20, 14, kRed},    {20, 0, kOrange}, {20, 1, kRed},
        {20, 2, kBlack}, {1, 0, kOrange}, {1, 15, kOrange},  {39, 15, kOrange}, {20, 13, kBlack},
    };
    for (const auto& p : pixels) QCOMPARE(mbmp.pixel(p.x, p.y), p.colour);
  }

  void modelPictureShowsPointsAtTheirCells_data() {
    QTest::addColumn<bool>("highlight");
    QTest::addColumn<uint>("atPoint");
    QTest::addColumn<uint>("atNeighbour");
    QTest::newRow("highlight") << true << uint(kGreen) << uint(kRed);
    QTest::newRow("palette") << false << uint(k70dB) << uint(kBlack);
  }
  // One loud cell inside M (column 12, bin 7) and one outside it (column 33).
  void modelPictureShowsPointsAtTheirCells() {
    QFETCH(bool, highlight);
    QFETCH(uint, atPoint);
    QFETCH(uint, atNeighbour);
    TMODEL m;
    m.NAME = "model.trm";
    m.CH = dbChannel();
    m.CH.SCRX = 40;
    m.CH.BMAX = 16;
    m.MA.assign(40, TSINGLEA(16, 0.0f));
    m.MA[12][7] = 70;
    m.MA[33][7] = 70;
    TMH& mh = m.MH;
    mh.SL = 2, mh.SR = 37, mh.SB = 1, mh.ST = 14;
    mh.ML = 5, mh.MR = 30, mh.MB = 3, mh.MT = 12;
    mh.SW = 34, mh.SH = 12, mh.MW = 24, mh.MH = 8;
    mh.THP = 17, mh.THN = 8;
    mh.XINC = mh.YINC = 1;
    mh.XRADIUS = mh.YRADIUS = 1;
    Geometry g;
    g.GX = 40;
    RecordingUI ui;
    QImage mbmp;
    GENTIILU(mbmp, m, highlight, {}, g, ui);
    QCOMPARE(mbmp.size(), QSize(40, 16));
    QCOMPARE(mbmp.pixel(12, 7), atPoint);
    QCOMPARE(mbmp.pixel(11, 7), atNeighbour);  // a negative point beside it
    QCOMPARE(mbmp.pixel(33, 7), k70dB);        // the matrix outside M
    QCOMPARE(mbmp.pixel(20, 14), kOrange);     // S's top row
    QCOMPARE(mbmp.pixel(20, 12), kRed);        // M's top row
    QCOMPARE(m.MH.PP, 1);
    QCOMPARE(m.MH.NP, 8);
    QVERIFY(ui.messages.empty());
  }
};

QTEST_MAIN(InstanceDrawingTest)
#include "instance_drawing_test.moc"
