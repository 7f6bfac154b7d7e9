#pragma once

#include <vector>

#include <QColor>
#include <QImage>
#include <QObject>

class QPainter;

namespace tolvaren {

// A list of images of one fixed size, shared by the tree, the toolbar buttons and the data
// lists. Images keep their alpha channel; a mask (or a mask colour) makes pixels transparent.
// Every change emits Changed so that the controls showing the list repaint.
class TImageList : public QObject {
  Q_OBJECT

 public:
  TImageList(int width, int height, QObject* parent = nullptr);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int Count() const { return int(m_images.size()); }

  // Adds the image, or, when it is a strip several times as wide as the list, each of its
  // pieces. Pieces of another height are scaled. Returns the index of the first added image.
  int Add(const QImage& image);
  // As Add, with the pixels where the mask is black made transparent (mask as for the image).
  int Add(const QImage& image, const QImage& mask);
  // As Add, with every pixel of the mask colour made transparent.
  int AddMasked(const QImage& image, QColor maskColor);
  void Replace(int index, const QImage& image);
  void Delete(int index);
  void Clear();

  // The image at index; raises "Index out of bounds (%d)" outside the list.
  const QImage& Image(int index) const;
  // Draws image index with its top-left corner at (x, y); nothing for an index outside.
  void Draw(QPainter& painter, int x, int y, int index, bool enabled = true) const;

 signals:
  void Changed();

 private:
  std::vector<QImage> Split(const QImage& image) const;

  int m_width;
  int m_height;
  std::vector<QImage> m_images;
};

}  // namespace tolvaren
