#include "picture_export.h"

#include <QBuffer>
#include <QByteArray>
#include <QFont>
#include <QFontMetrics>
#include <QImageWriter>
#include <QPainter>
#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>

#include "util/files.h"
#include "util/numformat.h"

namespace stridula::render {
namespace {

// Plot size and layout values of one export size, in pixels.
struct PictureLayout {
  int IW = 0, IH = 0;     // plot
  int XSH = 0;            // margin left of and below the plot
  int DYSTR1 = 0;         // time caption's top below the plot
  int DYSTR2 = 0;         // time arrows' top above the plot's bottom
  int DXSTR = 0;          // right arrow's left from the right edge
  int YFS = 0;            // character height of captions and arrows; negative: without internal leading
  int DX0 = 0;            // x of the frequency caption
  int DX1 = 0;            // x of the vertical arrows
  int DY0 = 0;            // y of the upper vertical arrow
  int axisExtension = 0;  // axis marks' length into the margins
  int axisPen = 0;        // axis marks' thickness
};

PictureLayout layoutFor(int sizeIndex, const Geometry& g) {
  PictureLayout l;
  bool large = false;
  switch (sizeIndex) {
    case 0:
      l.IW = 598, l.IH = 500;
      break;
    case 1:
      l.IW = 1024, l.IH = 768;
      break;
    case 2:
      l.IW = 1280, l.IH = 1024, large = true;
      break;
    case 3:
      l.IW = 1600, l.IH = 1200, large = true;
      break;
    case 4:
      l.IW = g.GX, l.IH = g.GY;
      break;
    case 5:
      l.IW = 750, l.IH = 475;
      break;
    default:
      l.IW = 1600, l.IH = 1200, large = true;
      break;
  }
  if (large) {
    l.XSH = g.GXSH * 4;
    l.DYSTR1 = 7, l.DYSTR2 = 10, l.DXSTR = 64, l.YFS = -58, l.DX0 = 25, l.DX1 = 20, l.DY0 = 61;
  } else {
    l.XSH = g.GXSH * 4 / 3;
    l.DYSTR1 = 2, l.DYSTR2 = 2, l.DXSTR = 26, l.YFS = -22, l.DX0 = 6, l.DX1 = 2, l.DY0 = 27;
  }
  // The heavy marks go with the big pictures, size 1 included.
  const bool heavy = !(sizeIndex == 0 || sizeIndex == 4 || sizeIndex == 5);
  l.axisExtension = heavy ? 60 : 27;
  l.axisPen = heavy ? 3 : 1;
  return l;
}

// A negative character height means the height without internal leading,
// which is what a pixel size sets.
QFont captionFont(int yfs, QFont::StyleHint hint) {
  QFont f(hint == QFont::Serif ? "Serif" : "Sans Serif");
  f.setStyleHint(hint);
  f.setPixelSize(std::max(1, std::abs(yfs)));
  return f;
}

// Draws text with the top-left corner of its line at (x, y), running at
// angle degrees anticlockwise (0 or 90, reading upwards).
void textAt(QPainter& p, int x, int y, const QString& text, int angle = 0) {
  p.save();
  p.translate(x, y);
  p.rotate(-angle);
  p.drawText(0, QFontMetrics(p.font()).ascent(), text);
  p.restore();
}

void stretchMatrixArea(QImage& picture, const QImage& composed, const Geometry& g, const PictureLayout& l) {
  const QImage area = composed.copy(0, 0, g.GX, g.GY).convertToFormat(picture.format());
  QPainter p(&picture);
  p.setCompositionMode(QPainter::CompositionMode_Source);
  if (area.size() == QSize(l.IW, l.IH))
    p.drawImage(l.XSH, 0, area);
  else
    p.drawImage(l.XSH, 0, area.scaled(l.IW, l.IH, Qt::IgnoreAspectRatio, Qt::FastTransformation));
}

// Black marks outside the plot: its bottom edge across the plot and into the
// left margin, a mark at the top-left corner into the left margin and marks
// at the bottom corners into the bottom margin, each `axisPen` thick.
void drawAxisMarks(QPainter& p, const PictureLayout& l, int width) {
  const int e = l.axisExtension, w = l.axisPen;
  p.fillRect(l.XSH - e, l.IH, e + l.IW, w, Qt::black);
  p.fillRect(l.XSH - e, 0, e, w, Qt::black);
  p.fillRect(l.XSH - w, l.IH, w, e, Qt::black);
  p.fillRect(width - w, l.IH, w, e, Qt::black);
}

std::string frequencyCaption(const TCH& ch) {
  return std::to_string(roundEven(ch.F1)) + " - " + std::to_string(roundEven(ch.F2)) + " Hz";
}

bool endsWithPng(const std::string& path) {
  if (path.size() < 4) return false;
  std::string end = path.substr(path.size() - 4);
  std::transform(end.begin(), end.end(), end.begin(), [](unsigned char c) { return std::tolower(c); });
  return end == ".png";
}

}  // namespace

PictureOptions pictureOptionsFrom(const Options& options) {
  PictureOptions o;
  o.grid = options.boolValue("CBGrid");
  o.gridColour = QColor(QString::fromStdString(options.text("PGridColor")));
  const auto& table = optionTable();
  const bool hasMark =
      std::any_of(table.begin(), table.end(), [](const OptionDef& d) { return d.name == "EPictureMark"; });
  if (hasMark) o.mark = options.text("EPictureMark");
  return o;
}

int exportSizeIndex(const Options& options) { return options.choiceIndex("CBResolution"); }

QImage GENEBMP(const QImage& composed, const TCH& ch, int sizeIndex, const Geometry& g, const PictureOptions& o,
               std::vector<std::string>* captions) {
  const PictureLayout l = layoutFor(sizeIndex, g);
  QImage picture(l.IW + l.XSH, l.IH + l.XSH, QImage::Format_RGB32);
  picture.fill(Qt::white);
  stretchMatrixArea(picture, composed, g, l);

  QPainter p(&picture);
  p.setRenderHint(QPainter::TextAntialiasing);
  p.setPen(Qt::black);
  p.setBackgroundMode(Qt::TransparentMode);
  // Captions in the system's serif font; the arrows are arrow characters of
  // its sans font, which every system has.
  const QFont serif = captionFont(l.YFS, QFont::Serif);
  const QFont arrows = captionFont(l.YFS, QFont::SansSerif);
  const QString left = QStringLiteral("\u2190"), right = QStringLiteral("\u2192");

  const std::string time = FORMATR2(static_cast<double>(ch.DT) / (ch.WH.SPS / 1000.0)) + " ms";
  const QString timeText = QString::fromStdString(time);
  p.setFont(serif);
  textAt(p, l.XSH + l.IW / 2 - QFontMetrics(serif).horizontalAdvance(timeText) / 2, l.IH + l.DYSTR1, timeText);
  p.setFont(arrows);
  textAt(p, l.XSH + 2, l.IH - l.DYSTR2, left);
  textAt(p, picture.width() - l.DXSTR, l.IH - l.DYSTR2, right);

  const std::string frequency = frequencyCaption(ch);
  const QString frequencyText = QString::fromStdString(frequency);
  p.setFont(serif);
  textAt(p, l.DX0, l.IH / 2 + QFontMetrics(serif).horizontalAdvance(frequencyText) / 2, frequencyText, 90);
  // Turned like the caption: the left arrow points down, the right one up.
  p.setFont(arrows);
  textAt(p, l.DX1, l.IH - 2, left, 90);
  textAt(p, l.DX1, l.DY0, right, 90);

  if (o.grid) {
    p.setPen(QPen(o.gridColour, 1));
    for (int i = 1; i <= 9; ++i) {
      const int x = l.XSH + static_cast<int>(roundEven(i * l.IW / 10.0));
      const int y = static_cast<int>(roundEven(i * l.IH / 10.0));
      p.drawLine(x, 0, x, l.IH - 1);
      p.drawLine(l.XSH, y, l.XSH + l.IW - 1, y);
    }
  }

  drawAxisMarks(p, l, picture.width());

  if (captions) *captions = {time, frequency};
  // The mark is the user's own text ("Picture mark"); nothing without one.
  if (!o.mark.empty()) {
    QFont markFont("Sans Serif");
    markFont.setStyleHint(QFont::SansSerif);
    markFont.setPixelSize(18);
    const QString markText = QString::fromStdString(o.mark);
    p.setFont(markFont);
    p.setPen(QColor(255, 0, 0));
    textAt(p, picture.width() - QFontMetrics(markFont).horizontalAdvance(markText) - 50, 10, markText);
    if (captions) captions->push_back(o.mark);
  }
  return picture;
}

bool savePicture(const QImage& picture, const std::string& path) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return false;
  const bool png = endsWithPng(path);
  QImageWriter writer(&buffer, png ? "png" : "bmp");
  // Without an alpha channel the BMP writer writes 24 bits per pixel.
  if (!writer.write(png ? picture : picture.convertToFormat(QImage::Format_RGB32))) return false;
  buffer.close();
  const auto* data = reinterpret_cast<const std::uint8_t*>(bytes.constData());
  return replaceFile(path, std::vector<std::uint8_t>(data, data + bytes.size()));
}

}  // namespace stridula::render
