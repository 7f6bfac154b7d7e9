#include "report/ui/QtReportPainter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>
#include <QTransform>

#include "platform/sheet/view/WindowsFonts.h"
#include "platform/text/QtText.h"

namespace tolvaren {

namespace {

Qt::PenStyle QtPenStyle(PenStyle style) {
  switch (style) {
    case PenStyle::Dash:
      return Qt::DashLine;
    case PenStyle::Dot:
      return Qt::DotLine;
    case PenStyle::DashDot:
      return Qt::DashDotLine;
    case PenStyle::DashDotDot:
      return Qt::DashDotDotLine;
    case PenStyle::Solid:
      break;
  }
  return Qt::SolidLine;
}

}  // namespace

QFont MakeQFont(const ReportFont& font, int dpi) {
  QFont qfont;
  // The faces the sheet measures and shows the cell with, so that what fits there fits here.
  qfont.setFamilies(CellFontFamilies(ToQString(font.name), font.bold, font.italic));
  qfont.setPixelSize(std::max(1, static_cast<int>(std::lround(font.size * dpi / 72.0))));
  qfont.setBold(font.bold);
  qfont.setItalic(font.italic);
  qfont.setUnderline(font.underline);
  qfont.setStrikeOut(font.strikeOut);
  return qfont;
}

QColor MakeQColor(std::int32_t color) {
  const auto value = static_cast<std::uint32_t>(color);
  return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

namespace {

// The font key of a report font: everything but the colour.
std::string FontKey(const ReportFont& font) {
  return font.name + '\x1f' + std::to_string(font.size) + (font.bold ? 'b' : '-') +
         (font.italic ? 'i' : '-') + (font.underline ? 'u' : '-') + (font.strikeOut ? 's' : '-');
}

// Solid lines of one pen that continue each other along a row or column become one line:
// cells draw their sides one by one, and a page of them would otherwise be thousands of short
// strokes in a PDF. Only a run of lines of the same pen is joined, so a line painted over
// another of another pen (a white frame side over cell borders) stays on top.
class LineBatch {
 public:
  bool Accepts(const LineItem& line) const {
    return !empty_ && line.color == pen_.color && line.width == pen_.width &&
           line.style == pen_.style;
  }
  void Start(const LineItem& line) {
    empty_ = false;
    pen_ = line;
    rows_.clear();
    cols_.clear();
    others_.clear();
  }
  void Add(const LineItem& line) {
    if (line.style != PenStyle::Solid) {
      others_.push_back(line);
    } else if (line.y1 == line.y2) {
      rows_[line.y1].push_back({std::min(line.x1, line.x2), std::max(line.x1, line.x2)});
    } else if (line.x1 == line.x2) {
      cols_[line.x1].push_back({std::min(line.y1, line.y2), std::max(line.y1, line.y2)});
    } else {
      others_.push_back(line);
    }
  }
  void Paint(QPainter& painter) {
    if (empty_) return;
    empty_ = true;
    painter.setPen(QPen(MakeQColor(pen_.color), pen_.width, QtPenStyle(pen_.style), Qt::SquareCap));
    for (auto& [y, spans] : rows_)
      for (const auto& [a, b] : Joined(spans)) painter.drawLine(a, y, b, y);
    for (auto& [x, spans] : cols_)
      for (const auto& [a, b] : Joined(spans)) painter.drawLine(x, a, x, b);
    for (const LineItem& l : others_) painter.drawLine(l.x1, l.y1, l.x2, l.y2);
  }

 private:
  using Span = std::pair<int, int>;
  static std::vector<Span> Joined(std::vector<Span>& spans) {
    std::sort(spans.begin(), spans.end());
    std::vector<Span> joined;
    for (const Span& s : spans) {
      if (!joined.empty() && s.first <= joined.back().second)
        joined.back().second = std::max(joined.back().second, s.second);
      else
        joined.push_back(s);
    }
    return joined;
  }

  bool empty_ = true;
  LineItem pen_;
  std::map<int, std::vector<Span>> rows_;
  std::map<int, std::vector<Span>> cols_;
  std::vector<LineItem> others_;
};

}  // namespace

void PaintDisplayList(QPainter& painter, const DisplayList& list) {
  // A scaled painter (the preview's) draws texts unscaled in fonts of the scaled size: a font
  // drawn large and scaled down loses the imitated bold of a face without a bold weight.
  const QTransform world = painter.worldTransform();
  const bool scaled = world.isScaling();
  const int deviceDpi = std::max(1, painter.device()->logicalDpiY());
  // Fonts and pens change rarely between items; each change is made once.
  std::string fontKey;
  qreal ascent = 0;
  // A scaled painter's font: the same font at the page's size, in which the page measured and
  // placed its texts.
  std::optional<QFontMetricsF> laidOut, drawn;
  std::int32_t penColor = -1;
  LineBatch lines;
  for (const auto& item : list.items) {
    if (const auto* line = std::get_if<LineItem>(&item)) {
      if (!lines.Accepts(*line)) {
        lines.Paint(painter);
        lines.Start(*line);
        penColor = -1;
      }
      lines.Add(*line);
    } else if (const auto* text = std::get_if<TextItem>(&item)) {
      const std::string key = FontKey(text->font);
      if (key != fontKey) {
        QFont font = MakeQFont(text->font, list.dpiY);
        if (scaled)
          font.setPointSizeF(
              std::max(0.1, font.pixelSize() * std::abs(world.m22()) * 72.0 / deviceDpi));
        painter.setFont(font);
        ascent = QFontMetricsF(font, painter.device()).ascent();
        if (scaled) {
          laidOut.emplace(MakeQFont(text->font, list.dpiY));
          drawn.emplace(font, painter.device());
        }
        fontKey = key;
      }
      if (penColor != text->font.color) {
        painter.setPen(QPen(MakeQColor(text->font.color)));
        penColor = text->font.color;
      }
      const QString shown = ToQString(text->text);
      const QPointF at = scaled ? world.map(QPointF(text->x, text->y)) : QPointF(text->x, text->y);
      if (text->fits && !shown.contains(QLatin1Char('\t'))) {
        if (!scaled) {
          painter.drawText(at + QPointF(0, ascent), shown);
          continue;
        }
        painter.save();
        painter.resetTransform();
        painter.translate(at + QPointF(0, ascent));
        // A small font's glyphs are wider than their share of the page's: a long text (a run of
        // "#" marks) would run past its cell's margin into the border. It keeps its width.
        const qreal room = laidOut->horizontalAdvance(shown) * std::abs(world.m11());
        const qreal width = drawn->horizontalAdvance(shown);
        if (width > room && room > 0) painter.scale(room / width, 1);
        painter.drawText(QPointF(0, 0), shown);
        painter.restore();
        continue;
      }
      const DeviceRect& clip = text->clip;
      QRectF clipRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
      QRectF room(text->x, text->y, clip.right - text->x + 100000, clip.bottom - text->y);
      painter.save();
      if (scaled) {
        clipRect = world.mapRect(clipRect);
        room = world.mapRect(room);
        painter.resetTransform();
      }
      painter.setClipRect(clipRect, Qt::IntersectClip);
      painter.drawText(room, Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextSingleLine,
                       shown);
      painter.restore();
    }
  }
  lines.Paint(painter);
}

struct QtTextMeasurer::Metrics {
  explicit Metrics(const QFont& font) : metrics(font) {}
  QFontMetricsF metrics;
  std::unordered_map<std::string, int> widths;
};

QtTextMeasurer::QtTextMeasurer(int dpiX, int dpiY) : dpiX_(dpiX), dpiY_(dpiY) {}

QtTextMeasurer::~QtTextMeasurer() = default;

QtTextMeasurer::Metrics& QtTextMeasurer::MetricsOf(const ReportFont& font) const {
  auto& slot = fonts_[FontKey(font)];
  // Fonts are sized by the vertical resolution, as they are painted.
  if (!slot) slot = std::make_unique<Metrics>(MakeQFont(font, dpiY_));
  return *slot;
}

int QtTextMeasurer::TextWidth(std::string_view text, const ReportFont& font) const {
  Metrics& m = MetricsOf(font);
  // Bounded: a long print measures many distinct texts once each.
  if (m.widths.size() > 200000) m.widths.clear();
  const auto [it, added] = m.widths.try_emplace(std::string(text), 0);
  if (added) it->second = static_cast<int>(std::ceil(m.metrics.horizontalAdvance(ToQString(text))));
  return it->second;
}

int QtTextMeasurer::TextHeight(std::string_view, const ReportFont& font) const {
  return static_cast<int>(std::ceil(MetricsOf(font).metrics.height()));
}

}  // namespace tolvaren
