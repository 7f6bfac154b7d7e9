#pragma once

#include <memory>
#include <optional>
#include <vector>

#include <QList>
#include <QPointer>
#include <QWidget>

#include "controls/toolbars/Dock97.h"
#include "controls/toolbars/ToolbarLayout.h"

namespace tolvaren {

// The tool window that lays its child controls out in a row (wrapping while floating).
class TToolbar97 : public TCustomToolWindow97 {
  Q_OBJECT
 public:
  explicit TToolbar97(QWidget* parent = nullptr);

  // The floating wrap width; 0 keeps every control in one row.
  int FloatRightX() const { return m_floatRightX; }
  void SetFloatRightX(int value);

  QSize ClientSizeFor(Mode mode) const override;
  // The controls in layout order (a control added later comes last).
  QList<QWidget*> OrderedControls() const;
  std::vector<ToolbarItem> Items() const;

 protected:
  void BeginSizing(int edge) override;
  void SizeTrack(QRect& newRect, const QRect& origRect, QPoint cursor) override;
  void EndSizing(bool accept) override;
  bool AllowCornerResize() const override { return false; }
  void ArrangeChildren() override;
  void PaintClientExtras(QPainter& p) override;
  void childEvent(QChildEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  ToolbarOrientation Orientation(Mode mode) const;

  QList<QPointer<QWidget>> m_order;
  int m_floatRightX = 0;
  bool m_arranging = false;
  std::optional<ToolbarSizer> m_sizer;
};

// An etched separator between groups of toolbar controls; a press on it drags the toolbar.
class TToolbarSep97 : public QWidget {
  Q_OBJECT
 public:
  // Refused (ControlError) on anything but a toolbar.
  explicit TToolbarSep97(QWidget* parent);

  bool Blank() const { return m_blank; }
  void SetBlank(bool value);
  int SizeHorz() const { return m_sizeHorz; }
  void SetSizeHorz(int value);
  int SizeVert() const { return m_sizeVert; }
  void SetSizeVert(int value);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool m_blank = false;
  int m_sizeHorz = 6;
  int m_sizeVert = 6;
};

}  // namespace tolvaren
