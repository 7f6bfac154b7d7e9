#pragma once

#include <functional>
#include <map>
#include <memory>

#include <QFont>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace tolvaren {

class TDCTreeNode;
class TDCToolTip;

// The tip's own window: a frameless tool window that never takes activation and paints its
// text one border and one pixel in from its edges.
class TDCTipWindow : public QWidget {
  Q_OBJECT

 public:
  explicit TDCTipWindow(TDCToolTip& owner);

  void SetTip(const QString& text, const QFont& font, int maxWidth);
  // Offset of the text from the window's top-left corner.
  static constexpr int kTextMargin = 2;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  TDCToolTip& owner_;
  QString m_text;
  int m_flags = 0;
};

// A tool tip over a parent window: tools are rectangles of the parent with a text; the tip
// shows a tool's text while the mouse rests on it. OnShow and OnHide follow the tip window.
class TDCToolTip : public QObject {
  Q_OBJECT

 public:
  enum Option { toNoPrefox = 1 };

  explicit TDCToolTip(QObject* owner = nullptr);
  ~TDCToolTip() override;

  QWidget* Parent() const { return m_parent; }
  void SetParent(QWidget* parent);
  unsigned Options() const { return m_options; }
  void SetOptions(unsigned options) { m_options = options; }

  // The tip window; "Error creating window" when there is no parent window for it.
  void CreateTipWindow();
  void DestroyTipWindow();
  TDCTipWindow* TipWindow() const { return m_window.get(); }

  void Activate(bool active);
  bool Active() const { return m_active; }
  void AddTool(int id, const QRect& rect, const QString& text);
  void UpdateTool(int id, const QRect& rect, const QString& text) { AddTool(id, rect, text); }
  void RemoveTool(int id);
  bool HasTool(int id) const { return m_tools.count(id) != 0; }
  void SetInitialDelay(int ms) { m_delay = ms; }
  int InitialDelay() const { return m_delay; }
  void SetMaxTipWidth(int width) { m_maxWidth = width; }
  bool Shown() const { return m_shown; }
  // Whether the tip follows the mouse over its tools by itself (the tree's tip is driven by
  // the tree instead).
  void SetMouseTracking(bool value) { m_tracksMouse = value; }
  void Hide();

  std::function<void(TDCToolTip&)> OnShow, OnHide;

 protected:
  struct Tool {
    QRect rect;
    QString text;
  };
  // Where the tip window goes for a tool (screen coordinates) and in what font.
  virtual QPoint TipPosition(const Tool& tool, const QPoint& cursor) const;
  virtual QFont TipFont() const;
  // Mouse input that reached the tip window.
  virtual void TipMouse(QMouseEvent* event) {}
  virtual void TipShown() {}
  virtual void TipHidden() {}
  void PopUp(int id, const QPoint& cursor);
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  friend class TDCTipWindow;
  void WindowShown();
  void WindowHidden();

  QPointer<QWidget> m_parent;
  std::unique_ptr<TDCTipWindow> m_window;
  std::map<int, Tool> m_tools;
  unsigned m_options = 0;
  bool m_active = false;
  bool m_tracksMouse = true;
  bool m_shown = false;
  int m_delay = 500;
  int m_maxWidth = 0;
  int m_current = -1;
  QTimer m_timer;
  QPoint m_cursor;
};

// What the tree's tool tip needs of the tree view.
class TreeToolTipHost {
 public:
  virtual ~TreeToolTipHost() = default;
  // The widget whose coordinates are the tree's client coordinates.
  virtual QWidget* ClientWidget() = 0;
  // The node's text part with its right edge at left + text width.
  virtual QRect NodeTextPart(TDCTreeNode* node) = 0;
  // Where the tree draws the node's text (its top-left corner).
  virtual QPoint NodeTextOrigin(TDCTreeNode* node) = 0;
  virtual QFont NodeFont(TDCTreeNode* node) = 0;
  virtual bool MultiLineNodes() const = 0;
  virtual TDCTreeNode* EditingNode() const = 0;
};

// The tree's tool tip: the whole text of a node cut off by the window, exactly over the
// node's text. A click on the tip reaches the tree as a click on the node.
class TDCTreeToolTip : public TDCToolTip {
  Q_OBJECT

 public:
  explicit TDCTreeToolTip(TreeToolTipHost& host, QObject* owner = nullptr);

  // The tree calls this after every mouse move, scroll and repaint with the node under the
  // mouse (nil when the mouse is on no item).
  void ShowNode(TDCTreeNode* node);
  TDCTreeNode* Node() const { return m_node; }
  // The node is going away.
  void Forget(TDCTreeNode* node);
  QRect ToolRect() const { return m_toolRect; }

 protected:
  QPoint TipPosition(const Tool& tool, const QPoint& cursor) const override;
  QFont TipFont() const override { return m_font; }
  void TipMouse(QMouseEvent* event) override;
  void TipHidden() override;

 private:
  TreeToolTipHost& m_host;
  TDCTreeNode* m_node = nullptr;
  bool m_toolAdded = false;
  QRect m_toolRect;
  QPoint m_tipPosition;
  QFont m_font;
};

}  // namespace tolvaren
