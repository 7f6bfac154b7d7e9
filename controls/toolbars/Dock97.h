#pragma once

#include <cstdint>
#include <functional>
#include <memory>

#include <QImage>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "controls/toolbars/DockLayout.h"

class QRubberBand;

namespace tolvaren {

enum class TDockPosition { dpTop, dpBottom, dpLeft, dpRight };
enum TDockBoundLine : std::uint8_t { blTop = 1, blBottom = 2, blLeft = 4, blRight = 8 };
using TDockBoundLines = std::uint8_t;
using TDockableTo = std::uint8_t;  // bit (1 << TDockPosition)
inline constexpr TDockableTo kDockableToAll = 0x0F;
enum class TToolWindowDockMode { dmCanFloat, dmCannotFloat, dmCannotFloatOrChangeDocks };
enum class TToolWindowFloatingMode { fmOnTopOfParentForm, fmOnTopOfAllForms };

class TCustomToolWindow97;

// The caption drawn by hand: a text too wide gets "..." and loses characters before it while it
// is still too wide and longer than 4 characters.
QString EllipsizeCaption(QString text, const std::function<int(const QString&)>& width,
                         int available);

// A bar along one edge of a form holding tool windows in rows. Its thickness follows its rows.
class TDock97 : public QWidget {
  Q_OBJECT
 public:
  explicit TDock97(QWidget* parent = nullptr, TDockPosition position = TDockPosition::dpTop);
  ~TDock97() override;

  static QString Version() { return QStringLiteral("Toolbar97 version 1.78"); }

  TDockPosition Position() const { return m_position; }
  // Refused (ControlError) once the dock holds tool windows.
  void SetPosition(TDockPosition position);
  bool Vertical() const;
  TDockBoundLines BoundLines() const { return m_boundLines; }
  void SetBoundLines(TDockBoundLines lines);
  bool AllowDrag() const { return m_allowDrag; }
  void SetAllowDrag(bool value);
  bool LimitToOneRow() const { return m_limitToOneRow; }
  void SetLimitToOneRow(bool value);
  bool FixAlign() const { return m_fixAlign; }
  void SetFixAlign(bool value);
  // Tiled over the dock, and over its docked tool windows when BackgroundOnToolbars.
  const QImage& Background() const { return m_background; }
  void SetBackground(const QImage& image);
  bool BackgroundOnToolbars() const { return m_backgroundOnToolbars; }
  void SetBackgroundOnToolbars(bool value);
  // With BackgroundTransparent the picture's transparent colour (its bottom-left pixel) shows
  // the dock's colour instead.
  bool BackgroundTransparent() const { return m_backgroundTransparent; }
  void SetBackgroundTransparent(bool value);
  // The picture as tiled, and where the tiling starts (the dock's client origin).
  const QImage& TiledBackground() const;
  QPoint BackgroundOrigin() const { return contentsRect().topLeft(); }

  // Every tool window whose dock this is, visible or not.
  const QList<TCustomToolWindow97*>& DockList() const { return m_dockList; }
  const DockArrangement& Arrangement() const { return m_arrangement; }
  // Length along the dock less the bound lines.
  int UsableLength() const;

  void BeginUpdate() { ++m_updateCount; }
  void EndUpdate();
  void LayoutRows();

  std::function<void(bool inserting, TCustomToolWindow97* bar)> OnInsertRemoveBar;
  std::function<void(TCustomToolWindow97* bar, bool& accept)> OnRequestDock;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  friend class TCustomToolWindow97;
  void BackgroundChanged();
  void InsertBar(TCustomToolWindow97* bar);
  void RemoveBar(TCustomToolWindow97* bar);
  void UpdateMargins();

  TDockPosition m_position;
  TDockBoundLines m_boundLines = 0;
  bool m_allowDrag = true;
  bool m_limitToOneRow = false;
  bool m_fixAlign = false;
  bool m_backgroundOnToolbars = true;
  bool m_backgroundTransparent = false;
  QImage m_background;
  mutable QImage m_transparentCopy;  // made on first use, dropped with every change
  QList<TCustomToolWindow97*> m_dockList;
  DockArrangement m_arrangement;
  int m_updateCount = 0;
  bool m_pending = false;
  bool m_arranging = false;
};

// A window that lives docked in a TDock97 or floats in a small caption window of its own; the
// user moves it by its drag handle or caption.
class TCustomToolWindow97 : public QWidget {
  Q_OBJECT
 public:
  explicit TCustomToolWindow97(QWidget* parent = nullptr);
  ~TCustomToolWindow97() override;

  static QString Version() { return TDock97::Version(); }

  TDock97* DockedTo() const { return m_dock; }
  // A dock docks the window there; nullptr floats it.
  void SetDockedTo(TDock97* dock);
  bool Docked() const { return m_dock != nullptr; }
  int DockRow() const { return m_dockRow; }
  void SetDockRow(int row);
  int DockPos() const { return m_dockPos; }
  void SetDockPos(int pos);
  TToolWindowDockMode DockMode() const { return m_dockMode; }
  void SetDockMode(TToolWindowDockMode mode) { m_dockMode = mode; }
  TDockableTo DockableTo() const { return m_dockableTo; }
  void SetDockableTo(TDockableTo set) { m_dockableTo = set; }
  TDragHandleStyle DragHandleStyle() const { return m_dragHandleStyle; }
  void SetDragHandleStyle(TDragHandleStyle style);
  bool FullSize() const { return m_fullSize; }
  void SetFullSize(bool value);
  bool CloseButton() const { return m_closeButton; }
  void SetCloseButton(bool value);
  bool CloseButtonWhenDocked() const { return m_closeButtonWhenDocked; }
  void SetCloseButtonWhenDocked(bool value);
  bool ShowCaption() const { return m_showCaption; }
  void SetShowCaption(bool value);
  bool BorderSingle() const { return m_borderSingle; }
  void SetBorderSingle(bool value);
  TDock97* DefaultDock() const { return m_defaultDock; }
  void SetDefaultDock(TDock97* dock) { m_defaultDock = dock; }
  // The dock a double click on the floating window returns to. Set while docked with
  // UseLastDock, it takes the current dock instead; setting it turns UseLastDock on.
  TDock97* LastDock() const { return m_lastDock; }
  void SetLastDock(TDock97* dock);
  bool UseLastDock() const { return m_useLastDock; }
  void SetUseLastDock(bool value);
  // Above its form only, or above every window.
  TToolWindowFloatingMode FloatingMode() const { return m_floatingMode; }
  void SetFloatingMode(TToolWindowFloatingMode mode);
  // A floating window hides while the application is inactive; without it the floating
  // caption turns to the inactive colours instead.
  bool HideWhenInactive() const { return m_hideWhenInactive; }
  void SetHideWhenInactive(bool value);
  bool CaptionInactive() const { return m_captionInactive; }
  // A press on the floating window brings its form forward and activates it.
  bool ActivateParent() const { return m_activateParent; }
  void SetActivateParent(bool value) { m_activateParent = value; }
  // The form the window belongs to: its dock's window, or the one its floating window is kept
  // above.
  QWidget* Form() const;
  // Where the window floats (top-left of the floating window, screen coordinates).
  QPoint FloatingPosition() const { return m_floatingPos; }
  void SetFloatingPosition(QPoint pos) { m_floatingPos = pos; }
  QWidget* FloatingParent() const { return m_floatingParent; }
  void setVisible(bool visible) override;

  // Client size in a given orientation; the default keeps the current client size.
  enum class Mode { DockedHorizontal, DockedVertical, Floating };
  virtual QSize ClientSizeFor(Mode mode) const;
  // Non-client margins (frame, drag handle, caption) in a mode.
  QMargins NonClientFor(Mode mode, const TDock97* dock) const;
  Mode CurrentMode() const;
  // Asks the dock (or the floating window) to take the current size again.
  void UpdateSize();

  std::function<void(bool& canClose)> OnCloseQuery;
  std::function<void()> OnClose;
  std::function<void()> OnDockChanged;
  // Before a change of dock or floating state, and once the window is hidden for it (before it
  // gets its new parent); toDock is nullptr for floating.
  std::function<void(TDock97* toDock)> OnDockChanging;
  std::function<void(TDock97* toDock)> OnDockChangingHidden;
  // The window (or its floating window) moved, or a change of dock ended.
  std::function<void()> OnMove;
  std::function<void()> OnVisibleChanged;

  // Floating metrics.
  static constexpr int kFloatFrame = 4;
  static constexpr int kSmallCaption = 15;
  QRect FloatingCaptionRect() const;
  QRect FloatingCloseRect() const;
  QRect DockedCloseRect() const;

 protected:
  // Steps of the floating resize; a toolbar snaps to its layouts.
  virtual void BeginSizing(int edge);
  virtual void SizeTrack(QRect& newRect, const QRect& origRect, QPoint cursor);
  virtual void EndSizing(bool accept);
  virtual QSize MinimumClientSize() const { return {0, 0}; }
  virtual bool AllowCornerResize() const { return true; }
  // Lays the children out for the current mode.
  virtual void ArrangeChildren() {}
  // Paints what lies inside the client area of a floating window's extra rows (toolbars).
  virtual void PaintClientExtras(QPainter&) {}

  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void moveEvent(QMoveEvent* event) override;
  // A close request goes on to the form; the tool window stays.
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TDock97;
  enum class Track { None, Drag, Close, Resize };
  void PaintDocked(QPainter& p);
  void PaintFloating(QPainter& p);
  void ApplyMargins();
  int HitEdge(QPoint pos) const;
  bool PressFloating(QPoint pos, QPoint global);
  void CancelLoop();
  void StartDrag(QPoint globalPos, QPoint localPos);
  void UpdateDrag(QPoint globalPos, bool ctrl);
  void EndDrag(bool accept);
  void DockInto(TDock97* dock, RowTarget target, int pos);
  void FloatAt(QPoint topLeft);
  void EndResize(bool accept);
  void EndClose(bool accept);
  bool ForwardClose();
  void UpdateFloatingVisibility();
  void UpdateCaptionInactive();
  Qt::WindowFlags FloatingFlags() const;
  void WatchForm(QWidget* form);

  QPointer<TDock97> m_dock;
  QPointer<TDock97> m_defaultDock;
  QPointer<TDock97> m_lastDock;
  // The small caption window while floating; a child of the form, so the form owns it.
  QPointer<QWidget> m_floatingParent;
  QPoint m_floatingPos{100, 100};
  int m_dockRow = 0;
  int m_dockPos = -1;
  TToolWindowDockMode m_dockMode = TToolWindowDockMode::dmCanFloat;
  TDockableTo m_dockableTo = kDockableToAll;
  TDragHandleStyle m_dragHandleStyle = TDragHandleStyle::dhDouble;
  bool m_fullSize = false;
  bool m_closeButton = true;
  bool m_closeButtonWhenDocked = false;
  bool m_showCaption = true;
  bool m_borderSingle = true;
  bool m_useLastDock = true;
  bool m_hideWhenInactive = true;
  bool m_activateParent = true;
  TToolWindowFloatingMode m_floatingMode = TToolWindowFloatingMode::fmOnTopOfParentForm;
  bool m_captionInactive = false;
  bool m_changingParent = false;
  bool m_forwardingClose = false;
  QPointer<QWidget> m_watchedForm;  // shown, hidden or minimized: the floating window follows

  // The mouse loops.
  Track m_track = Track::None;
  QPoint m_grabOffset;  // cursor relative to the window's top-left at the press
  QPoint m_pressGlobal;
  QRect m_origRect;
  int m_sizingEdge = -1;
  bool m_closePressed = false;
  QPointer<TDock97> m_targetDock;
  RowTarget m_targetRow;
  int m_targetPos = 0;
  bool m_targetFloat = false;
  QRect m_outline;
  std::unique_ptr<QRubberBand> m_band;
};

}  // namespace tolvaren
