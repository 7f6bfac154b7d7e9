#include "report/ui/QtReportPainter.h"

#include <cmath>
#include <variant>

#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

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

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QFont MakeQFont(const ReportFont& font, int dpi) {
  QFont qfont;
  qfont.setFamilies(
      {ToQString(font.name), QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Sans Serif")});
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

void PaintDisplayList(QPainter& painter, const DisplayList& list) {
  for (const auto& item : list.items) {
    if (const auto* line = std::get_if<LineItem>(&item)) {
      painter.setPen(
          QPen(MakeQColor(line->color), line->width, QtPenStyle(line->style), Qt::SquareCap));
      painter.drawLine(line->x1, line->y1, line->x2, line->y2);
    } else if (const auto* text = std::get_if<TextItem>(&item)) {
      const DeviceRect& clip = text->clip;
      painter.save();
      painter.setClipRect(
          QRect(clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top),
          Qt::IntersectClip);
      painter.setFont(MakeQFont(text->font, list.dpiY));
      painter.setPen(MakeQColor(text->font.color));
      painter.drawText(
          QRect(text->x, text->y, clip.right - text->x + 100000, clip.bottom - text->y),
          Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs | Qt::TextSingleLine,
          ToQString(text->text));
      painter.restore();
    }
  }
}

int QtTextMeasurer::TextWidth(std::string_view text, const ReportFont& font) const {
  const QFontMetricsF metrics(MakeQFont(font, dpiY_));
  // Fonts are sized by the vertical resolution, as they are painted.
  return static_cast<int>(std::ceil(metrics.horizontalAdvance(ToQString(text))));
}

int QtTextMeasurer::TextHeight(std::string_view, const ReportFont& font) const {
  const QFontMetricsF metrics(MakeQFont(font, dpiY_));
  return static_cast<int>(std::ceil(metrics.height()));
}

}  // namespace tolvaren
