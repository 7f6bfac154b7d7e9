/*
 * Keeps images of one fixed size. Every addition goes through Split, which converts to ARGB32,
 * scales to the list height and cuts a strip into width-sized pieces; the mask variants clear
 * pixels to full transparency before that. Each change emits Changed. Index checks raise
 * IndexOutOfBounds, except in Draw, which ignores a bad index.
 */
#include "controls/images/ImageList.h"

#include <QPainter>

#include "controls/ControlError.h"

namespace tolvaren {

TImageList::TImageList(int width, int height, QObject* parent)
    : QObject(parent), m_width(width), m_height(height) {
  // Split divides by the width, so zero is rejected here.
  if (width <= 0 || height <= 0) throw ControlError::InvalidValue();
}

std::vector<QImage> TImageList::Split(const QImage& image) const {
  std::vector<QImage> pieces;
  // A null image adds nothing; Add still emits Changed and returns Count, and Replace raises
  // InvalidValue.
  if (image.isNull()) return pieces;
  QImage source = image.convertToFormat(QImage::Format_ARGB32);
  if (source.height() != m_height) {
    source = source.scaledToHeight(m_height, Qt::SmoothTransformation);
  }
  // A 48-wide strip in a 16-wide list gives 3 pieces; 40 wide gives 2, the rest dropped; anything
  // narrower than 16 still gives 1 piece, scaled when its width is off.
  const int count = std::max(1, source.width() / m_width);
  for (int i = 0; i < count; ++i) {
    QImage piece = source.copy(i * m_width, 0, m_width, m_height);
    pieces.push_back(
        piece.width() == m_width
            ? piece
            : piece.scaled(m_width, m_height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  }
  return pieces;
}

int TImageList::Add(const QImage& image) {
  const int first = Count();
  for (QImage& piece : Split(image)) m_images.push_back(std::move(piece));
  emit Changed();
  return first;
}

int TImageList::Add(const QImage& image, const QImage& mask) {
  QImage masked = image.convertToFormat(QImage::Format_ARGB32);
  const QImage m = mask.convertToFormat(QImage::Format_RGB32);
  // Only the area both images cover is masked; the rest stays as it is.
  for (int y = 0; y < std::min(masked.height(), m.height()); ++y) {
    auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
    const auto* maskLine = reinterpret_cast<const QRgb*>(m.constScanLine(y));
    for (int x = 0; x < std::min(masked.width(), m.width()); ++x) {
      // Grey below 128 counts as black.
      if (qGray(maskLine[x]) < 128) line[x] = qRgba(0, 0, 0, 0);
    }
  }
  return Add(masked);
}

int TImageList::AddMasked(const QImage& image, QColor maskColor) {
  QImage masked = image.convertToFormat(QImage::Format_ARGB32);
  // Only RGB is compared; alpha is ignored on both sides.
  const QRgb key = maskColor.rgb() & 0xFFFFFF;
  for (int y = 0; y < masked.height(); ++y) {
    auto* line = reinterpret_cast<QRgb*>(masked.scanLine(y));
    for (int x = 0; x < masked.width(); ++x) {
      if ((line[x] & 0xFFFFFF) == key) line[x] = qRgba(0, 0, 0, 0);
    }
  }
  return Add(masked);
}

void TImageList::Replace(int index, const QImage& image) {
  if (index < 0 || index >= Count()) throw ControlError::IndexOutOfBounds(index);
  std::vector<QImage> pieces = Split(image);
  if (pieces.empty()) throw ControlError::InvalidValue();
  // A strip replaces only with its first piece.
  m_images[std::size_t(index)] = pieces.front();
  emit Changed();
}

void TImageList::Delete(int index) {
  if (index < 0 || index >= Count()) throw ControlError::IndexOutOfBounds(index);
  m_images.erase(m_images.begin() + index);
  emit Changed();
}

void TImageList::Clear() {
  m_images.clear();
  emit Changed();
}

const QImage& TImageList::Image(int index) const {
  if (index < 0 || index >= Count()) throw ControlError::IndexOutOfBounds(index);
  return m_images[std::size_t(index)];
}

void TImageList::Draw(QPainter& painter, int x, int y, int index, bool enabled) const {
  if (index < 0 || index >= Count()) return;
  if (enabled) {
    painter.drawImage(x, y, m_images[std::size_t(index)]);
    return;
  }
  // A grey copy with half the alpha is drawn; 255 becomes 127. The stored image is untouched.
  QImage gray = m_images[std::size_t(index)];
  for (int row = 0; row < gray.height(); ++row) {
    auto* line = reinterpret_cast<QRgb*>(gray.scanLine(row));
    for (int col = 0; col < gray.width(); ++col) {
      const int g = qGray(line[col]);
      line[col] = qRgba(g, g, g, qAlpha(line[col]) / 2);
    }
  }
  painter.drawImage(x, y, gray);
}

}  // namespace tolvaren
