#pragma once

#include <array>
#include <functional>
#include <memory>

#include <QAction>
#include <QImage>
#include <QMenu>
#include <QPointer>
#include <QWidget>

class QKeyEvent;

#include "controls/images/ImageList.h"
#include "controls/toolbars/ButtonGlyph.h"
#include "controls/wizard/ControlTimer.h"

namespace tolvaren {

// A flat, owner-painted toolbar button with states, groups, auto-repeat and a drop-down menu
// (a split button when DropdownCombo). Glyphs are bitmap strips of up to five state pictures,
// or one picture of an image list.
//
// Hover follows the widget's enter and leave events: they come from the window system for the
// widget under the cursor, so a button always leaves when the cursor goes elsewhere and no
// shared timer has to poll the cursor position.
class TToolbarButton97 : public QWidget {
  Q_OBJECT
 public:
  explicit TToolbarButton97(QWidget* parent = nullptr, TimerSource& timers = QtTimerSource());
  ~TToolbarButton97() override;

  QString Caption() const { return m_caption; }
  void SetCaption(const QString& caption);
  TButtonState State() const { return m_state; }
  bool MouseIn() const { return m_mouseIn; }

  bool Down() const { return m_down; }
  void SetDown(bool value);
  int GroupIndex() const { return m_groupIndex; }
  void SetGroupIndex(int value);
  bool AllowAllUp() const { return m_allowAllUp; }
  void SetAllowAllUp(bool value);

  bool Flat() const { return m_flat; }
  void SetFlat(bool value);
  bool Opaque() const { return m_opaque; }
  void SetOpaque(bool value);
  bool NoBorder() const { return m_noBorder; }
  void SetNoBorder(bool value);
  bool HighlightWhenDown() const { return m_highlightWhenDown; }
  void SetHighlightWhenDown(bool value);
  TButtonDisplayMode DisplayMode() const { return m_displayMode; }
  void SetDisplayMode(TButtonDisplayMode mode);
  TButtonLayout Layout() const { return m_layout; }
  void SetLayout(TButtonLayout layout);
  int Margin() const { return m_margin; }
  void SetMargin(int value);  // values below -1 are ignored
  int Spacing() const { return m_spacing; }
  void SetSpacing(int value);
  Qt::Alignment Alignment() const { return m_alignment; }
  void SetAlignment(Qt::Alignment value);
  bool WordWrap() const { return m_wordWrap; }
  void SetWordWrap(bool value);
  bool ShowBorderWhenInactive() const { return m_showBorderWhenInactive; }
  void SetShowBorderWhenInactive(bool value) { m_showBorderWhenInactive = value; }
  int ModalResult() const { return m_modalResult; }
  void SetModalResult(int value) { m_modalResult = value; }
  int HelpContext() const { return m_helpContext; }
  void SetHelpContext(int value) { m_helpContext = value; }

  // Dialog keys: Enter clicks a Default button and Escape a Cancel button when no widget of the
  // window took the key and neither Shift, Ctrl nor Alt is held. The "&" letter of the caption
  // clicks the button likewise (with Alt, or alone when no widget took it).
  bool Default() const { return m_default; }
  void SetDefault(bool value);
  bool Cancel() const { return m_cancel; }
  void SetCancel(bool value);

  // Drop-down: a menu (or DropdownAlways) gives the button an arrow; DropdownCombo splits it into
  // a main part and an arrow part of DropdownArrowWidth + 2 pixels.
  QMenu* DropdownMenu() const { return m_dropdownMenu; }
  void SetDropdownMenu(QMenu* menu);
  bool DropdownAlways() const { return m_dropdownAlways; }
  void SetDropdownAlways(bool value);
  bool DropdownArrow() const { return m_dropdownArrow; }
  void SetDropdownArrow(bool value);
  int DropdownArrowWidth() const { return m_dropdownArrowWidth; }
  void SetDropdownArrowWidth(int value);
  bool DropdownCombo() const { return m_dropdownCombo; }
  void SetDropdownCombo(bool value);
  bool HasDropdown() const { return m_dropdownAlways || m_dropdownMenu; }

  bool Repeating() const { return m_repeating; }
  void SetRepeating(bool value) { m_repeating = value; }
  int RepeatDelay() const { return m_repeatDelay; }
  void SetRepeatDelay(int ms) { m_repeatDelay = ms; }
  int RepeatInterval() const { return m_repeatInterval; }
  void SetRepeatInterval(int ms) { m_repeatInterval = ms; }

  // The glyph strip; NumGlyphs follows its shape (and stays 1 while Images is set). Without
  // a glyph, a linked action's icon gives one.
  const QImage& Glyph() const { return m_glyph; }
  void SetGlyph(const QImage& glyph);
  // Monochrome, the glyph strip's size: white where the glyph is transparent.
  const QImage& GlyphMask() const { return m_glyphMask; }
  void SetGlyphMask(const QImage& mask);
  int NumGlyphs() const { return m_numGlyphs; }
  void SetNumGlyphs(int value);  // clamped to 1..5
  // With an image list the picture is its image ImageIndex (none when out of range; the
  // caption still leaves room for one). The list is not owned; its deletion clears it here.
  TImageList* Images() const { return m_imageList; }
  void SetImages(TImageList* images);
  int ImageIndex() const { return m_imageIndex; }
  void SetImageIndex(int value);
  bool OldDisabledStyle() const { return m_oldDisabledStyle; }
  void SetOldDisabledStyle(bool value);
  // The picture drawn for a state, built on first use.
  const QImage& StateImage(TButtonState state);

  // Links an action: caption, hint, enabled state and visibility follow it, and a click
  // executes it unless OnClick is set. Its checked state, and its "ImageIndex" and
  // "HelpContext" properties (dynamic properties, QAction has none of its own), set Down,
  // ImageIndex and HelpContext while the button's value still equals the action's; when linked
  // they are taken unless already set (Down True, a HelpContext, an ImageIndex other than -1).
  void SetAction(QAction* action);
  QAction* Action() const { return m_action; }

  void Click();

  std::function<void()> OnClick;
  std::function<void()> OnDblClick;
  std::function<void(bool& showMenu, bool& removeClicks)> OnDropdown;
  std::function<void()> OnMouseEnter;
  std::function<void()> OnMouseExit;

  QSize sizeHint() const override { return {23, 22}; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  int ArrowPartWidth() const { return m_dropdownArrowWidth + 2; }
  bool InMainPart(QPoint pos) const;
  void MouseEnter();
  void MouseLeave();
  void FireClick();
  void RepeatTick();
  void DropImages();
  void SyncFromAction();
  void MenuClosed();
  void SetState(TButtonState state);
  GlyphSource Source() const;
  QSize GlyphSpace() const;
  // Watches the window's unclaimed keys while the button has a dialog key or an accelerator.
  void UpdateKeyWatch();
  bool DialogKey(const QKeyEvent& event);
  void ApplicationActiveChanged(bool active);
  QList<TToolbarButton97*> GroupMates() const;

  QString m_caption;
  TButtonState m_state = TButtonState::bsUp;
  bool m_mouseIn = false;
  bool m_tracking = false;
  bool m_arrowPressed = false;
  bool m_inClick = false;
  bool m_down = false;
  int m_groupIndex = 0;
  bool m_allowAllUp = false;
  bool m_flat = true;
  bool m_opaque = true;
  bool m_noBorder = false;
  bool m_highlightWhenDown = true;
  TButtonDisplayMode m_displayMode = TButtonDisplayMode::dmBoth;
  TButtonLayout m_layout = TButtonLayout::blGlyphLeft;
  int m_margin = -1;
  int m_spacing = 4;
  Qt::Alignment m_alignment = Qt::AlignHCenter;
  bool m_wordWrap = false;
  bool m_showBorderWhenInactive = false;
  int m_modalResult = 0;
  int m_helpContext = 0;
  bool m_default = false;
  bool m_cancel = false;
  QPointer<QWidget> m_keyWindow;
  QPointer<QMenu> m_dropdownMenu;
  bool m_dropdownAlways = false;
  bool m_dropdownArrow = true;
  int m_dropdownArrowWidth = 9;
  bool m_dropdownCombo = false;
  bool m_menuOpen = false;
  bool m_repeating = false;
  int m_repeatDelay = 400;
  int m_repeatInterval = 100;
  TimerSource& m_timers;
  std::unique_ptr<ControlTimer> m_repeatTimer;
  QImage m_glyph;
  QImage m_glyphMask;
  QPointer<TImageList> m_imageList;
  int m_imageIndex = -1;
  bool m_glyphFromAction = false;
  int m_numGlyphs = 1;
  bool m_oldDisabledStyle = false;
  std::array<QImage, 5> m_images;
  std::array<bool, 5> m_built{};
  QPointer<QAction> m_action;
  // The action's values at the last update: the button follows while it still has them.
  bool m_actionChecked = false;
  int m_actionImageIndex = -1;
  int m_actionHelpContext = 0;
};

}  // namespace tolvaren
