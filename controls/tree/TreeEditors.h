#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <QColor>
#include <QFont>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRect>
#include <QString>

namespace tolvaren {

class TDCCanvas;
class TDCCustomTreeView;
class TDCTreeEditor;

// An editor class: one editor object per class and tree, made when first needed. Classes
// whose editor draws and measures node texts (the multi-line one) say so, so that trees of the
// other kind never make an editor just to be told it does not.
struct TDCEditorClass {
  std::string name;
  bool drawsText = false;
  std::function<std::unique_ptr<TDCTreeEditor>(TDCCustomTreeView& tree)> create;
};

const TDCEditorClass& TDCTreeSimpleEditorClass();
const TDCEditorClass& TDCTreeMemoEditorClass();

// What the tree asks of an in-place editor. The same object measures and draws node texts of
// its class while it is not editing.
class TDCTreeEditor {
 public:
  virtual ~TDCTreeEditor() = default;

  virtual QWidget* Widget() = 0;
  virtual void SetCanvas(TDCCanvas* canvas) = 0;
  // The text's height (mode 0) or width plus 2 (mode 1) in font; nothing when the editor
  // leaves measuring to the tree.
  virtual std::optional<int> MeasureText(const QString& text, int mode, const QFont& font) {
    return std::nullopt;
  }
  // Draws a node's text one pixel right of rect's left edge; false leaves it to the tree.
  virtual bool DrawText(const QString& text, const QRect& rect, TDCCanvas& canvas) { return false; }
  // The node's text rectangle in tree client coordinates, and whether to show a border.
  virtual void SetTextRect(const QRect& rect, bool border) = 0;
  virtual void SetTree(TDCCustomTreeView* tree) = 0;
  // select true: the text counts as unmodified; false: caret to the end, modified.
  virtual void SetEditText(const QString& text, bool select) = 0;
  virtual void StartEditing(const QFont& font, QColor color, QColor selectedColor,
                            QColor selectedFontColor) = 0;
  virtual void HideEditor() = 0;
  virtual void SetUnmodified() = 0;
  virtual QString EditText() const = 0;
  virtual bool Modified() const = 0;
};

// The single-line editor: an edit box over the node's text that grows while typing.
class TDCCustomTreeSimpleEditor : public QLineEdit, public TDCTreeEditor {
  Q_OBJECT

 public:
  explicit TDCCustomTreeSimpleEditor(TDCCustomTreeView& tree);

  QWidget* Widget() override { return this; }
  void SetCanvas(TDCCanvas* canvas) override { m_canvas = canvas; }
  void SetTextRect(const QRect& rect, bool border) override;
  void SetTree(TDCCustomTreeView* tree) override { m_tree = tree; }
  void SetEditText(const QString& text, bool select) override;
  void StartEditing(const QFont& font, QColor color, QColor selectedColor,
                    QColor selectedFontColor) override;
  void HideEditor() override { hide(); }
  void SetUnmodified() override { setModified(false); }
  QString EditText() const override { return text(); }
  bool Modified() const override { return isModified(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Place();

  TDCCustomTreeView* m_tree;
  TDCCanvas* m_canvas = nullptr;
  QRect m_textRect;
  bool m_border = true;
};

class TDCTreeSimpleEditor : public TDCCustomTreeSimpleEditor {
  Q_OBJECT

 public:
  using TDCCustomTreeSimpleEditor::TDCCustomTreeSimpleEditor;
};

// The multi-line editor: a memo without word wrap; it also measures and draws the texts of
// trees with multi-line nodes.
class TDCCustomTreeMemoEditor : public QPlainTextEdit, public TDCTreeEditor {
  Q_OBJECT

 public:
  explicit TDCCustomTreeMemoEditor(TDCCustomTreeView& tree);

  QWidget* Widget() override { return this; }
  void SetCanvas(TDCCanvas* canvas) override { m_canvas = canvas; }
  std::optional<int> MeasureText(const QString& text, int mode, const QFont& font) override;
  bool DrawText(const QString& text, const QRect& rect, TDCCanvas& canvas) override;
  void SetTextRect(const QRect& rect, bool border) override;
  void SetTree(TDCCustomTreeView* tree) override { m_tree = tree; }
  void SetEditText(const QString& text, bool select) override;
  void StartEditing(const QFont& font, QColor color, QColor selectedColor,
                    QColor selectedFontColor) override;
  void HideEditor() override { hide(); }
  void SetUnmodified() override { document()->setModified(false); }
  QString EditText() const override { return toPlainText(); }
  bool Modified() const override { return document()->isModified(); }

 protected:
  void keyPressEvent(QKeyEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Place();

  TDCCustomTreeView* m_tree;
  TDCCanvas* m_canvas = nullptr;
  QRect m_textRect;
  bool m_border = true;
};

class TDCTreeMemoEditor : public TDCCustomTreeMemoEditor {
  Q_OBJECT

 public:
  using TDCCustomTreeMemoEditor::TDCCustomTreeMemoEditor;
};

}  // namespace tolvaren
