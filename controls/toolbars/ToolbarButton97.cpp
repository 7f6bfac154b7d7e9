/*
 * Implements a flat or raised toolbar button that supports grouped latching, a drop-down menu or
 * split arrow, auto-repeat, a bound QAction, and Enter, Escape and accelerator keys. m_state alone
 * decides how the button is painted. m_down is the latched group state, and m_mouseIn, m_tracking,
 * m_inClick, m_menuOpen and m_arrowPressed carry a press through to its end. A press starts
 * tracking, the release calls Click, and a popup menu defers the end of the click to MenuClosed.
 * Glyph images are built per state on first paint and cached until DropImages marks them stale.
 */
#include "controls/toolbars/ToolbarButton97.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "controls/edits/FramePainter.h"
#include "controls/toolbars/ApplicationActivity.h"
#include "controls/toolbars/Toolbar97.h"

namespace tolvaren {
namespace {

FrameRect ToFrame(QRect r) {
  // Right and bottom are exclusive: QRect(0, 0, 23, 22) becomes {0, 0, 23, 22}, where r.right()
  // would give 22.
  return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}

// The 5 x 3 drop-down arrow with its tip at the bottom.
void DrawArrow(QPainter& p, int c, int y, const QColor& color) {
  // Rows of 5, 3 and 1 pixels centred on c; with c at 10 they cover 8–12, 9–11 and 10.
  p.fillRect(c - 2, y, 5, 1, color);
  p.fillRect(c - 1, y + 1, 3, 1, color);
  p.fillRect(c, y + 2, 1, 1, color);
}

// Button face and highlight in a checkerboard: the face of a button that is held down.
QBrush DitherBrush(const QPalette& pal) {
  QImage dither(2, 2, QImage::Format_RGB32);
  dither.setPixel(0, 0, pal.color(QPalette::Button).rgb());
  dither.setPixel(1, 1, pal.color(QPalette::Button).rgb());
  dither.setPixel(1, 0, pal.color(QPalette::Light).rgb());
  dither.setPixel(0, 1, pal.color(QPalette::Light).rgb());
  // The 2 x 2 image tiles as the brush pattern.
  return QBrush(dither);
}

// The letter after a single "&" of a caption ("&&" stands for "&" itself); null without one.
QChar AccelChar(const QString& text) {
  // Stops one character short, so a trailing "&" yields null. "Save && &Quit" gives 'Q', and
  // "A&&B" gives null.
  for (qsizetype i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != u'&') continue;
    if (text[i + 1] != u'&') return text[i + 1];
    ++i;
  }
  return {};
}

int ActionInt(const QAction* action, const char* name, int fallback) {
  const QVariant v = action->property(name);
  // A missing property gives the fallback; a property that cannot be converted gives 0.
  return v.isValid() ? v.toInt() : fallback;
}

}  // namespace

TToolbarButton97::TToolbarButton97(QWidget* parent, TimerSource& timers)
    : QWidget(parent), m_timers(timers) {
  resize(23, 22);
  // Moves without a button make the button the hovered one again after a deactivation.
  setMouseTracking(true);
  connect(&ApplicationActivity::Instance(), &ApplicationActivity::ActiveChanged, this,
          &TToolbarButton97::ApplicationActiveChanged);
}

TToolbarButton97::~TToolbarButton97() = default;

void TToolbarButton97::SetState(TButtonState state) {
  if (state == m_state) return;
  m_state = state;
  update();
}

void TToolbarButton97::SetCaption(const QString& caption) {
  m_caption = caption;
  UpdateKeyWatch();
  update();
}

void TToolbarButton97::SetDefault(bool value) {
  m_default = value;
  UpdateKeyWatch();
}

void TToolbarButton97::SetCancel(bool value) {
  m_cancel = value;
  UpdateKeyWatch();
}

void TToolbarButton97::UpdateKeyWatch() {
  // A key watch is wanted only for a default or cancel button, or for a caption with an
  // accelerator that is shown.
  const bool wanted =
      m_default || m_cancel ||
      (m_displayMode != TButtonDisplayMode::dmGlyphOnly && !AccelChar(m_caption).isNull());
  // The watch goes on the button's top-level window; a button that is itself a window watches
  // nothing.
  QWidget* target = wanted && window() != this ? window() : nullptr;
  // An unchanged target keeps its filter and is not hooked twice.
  if (target == m_keyWindow) return;
  if (m_keyWindow) m_keyWindow->removeEventFilter(this);
  m_keyWindow = target;
  if (target) target->installEventFilter(this);
}

bool TToolbarButton97::DialogKey(const QKeyEvent& event) {
  if (!isVisible() || !isEnabled()) return false;
  // Only these four modifiers count, so keypad Enter still matches Return.
  const Qt::KeyboardModifiers mods = event.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier |
                                                          Qt::AltModifier | Qt::MetaModifier);
  const int key = event.key();
  if (mods == Qt::NoModifier && ((m_default && (key == Qt::Key_Return || key == Qt::Key_Enter)) ||
                                 (m_cancel && key == Qt::Key_Escape))) {
    Click();
    return true;
  }
  if (m_displayMode == TButtonDisplayMode::dmGlyphOnly) return false;
  const QChar accel = AccelChar(m_caption);
  // Shift or Alt may accompany the accelerator, but Ctrl or Meta may not.
  if (accel.isNull() || (mods & (Qt::ControlModifier | Qt::MetaModifier))) return false;
  const QString upper = QString(accel).toUpper();
  // Letter key codes equal the upper-case character, so Alt+O matches "&Open" even when the event
  // carries no text.
  const bool match = (!event.text().isEmpty() && event.text().toUpper() == upper) ||
                     (upper.size() == 1 && upper[0].unicode() == key);
  if (!match) return false;
  Click();
  return true;
}

bool TToolbarButton97::eventFilter(QObject* watched, QEvent* event) {
  // ImageIndex and HelpContext are dynamic properties, and changing them does not emit
  // QAction::changed.
  if (watched == m_action && event->type() == QEvent::DynamicPropertyChange) {
    SyncFromAction();
  } else if (watched == m_keyWindow && watched == window() && event->type() == QEvent::KeyPress) {
    // The window sees a key only after its focus widget and that widget's parents let it pass.
    if (DialogKey(*static_cast<QKeyEvent*>(event))) return true;
  }
  return QWidget::eventFilter(watched, event);
}

void TToolbarButton97::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  UpdateKeyWatch();  // the toolbar may have moved to another window meanwhile
}

void TToolbarButton97::ApplicationActiveChanged(bool active) {
  // Drops the hover look when the application is deactivated.
  if (!active && !m_showBorderWhenInactive) MouseLeave();
}

QList<TToolbarButton97*> TToolbarButton97::GroupMates() const {
  QList<TToolbarButton97*> out;
  // Group 0 means no group, so there are no mates.
  if (!parentWidget() || m_groupIndex == 0) return out;
  for (auto* b : parentWidget()->findChildren<TToolbarButton97*>(Qt::FindDirectChildrenOnly))
    if (b != this && b->m_groupIndex == m_groupIndex) out.append(b);
  return out;
}

void TToolbarButton97::SetDown(bool value) {
  const bool ungrouped = m_groupIndex == 0;
  if (ungrouped) value = false;
  if (value == m_down) return;
  // In a group without allowAllUp, a down button is released only by a mate going down. If A and B
  // share group 1 and A is down, A.SetDown(false) is ignored, and B.SetDown(true) raises A.
  if (m_down && !m_allowAllUp && !ungrouped) return;  // a group needs one button down
  m_down = value;
  SetState(!isEnabled() ? TButtonState::bsDisabled
           : value      ? TButtonState::bsExclusive
                        : TButtonState::bsUp);
  if (value)
    for (TToolbarButton97* mate : GroupMates())
      if (mate->m_down) {
        // Mates are raised directly, because SetDown would refuse to release them.
        mate->m_down = false;
        mate->SetState(mate->isEnabled() ? TButtonState::bsUp : TButtonState::bsDisabled);
      }
}

void TToolbarButton97::SetGroupIndex(int value) {
  if (value == m_groupIndex) return;
  m_groupIndex = value;
  if (value == 0) SetDown(false);
  // Spreads this button's allowAllUp to its new group; if this button is down, its mates are
  // raised.
  SetAllowAllUp(m_allowAllUp);
}

void TToolbarButton97::SetAllowAllUp(bool value) {
  m_allowAllUp = value;
  for (TToolbarButton97* mate : GroupMates()) {
    mate->m_allowAllUp = value;
    if (m_down && mate->m_down) {
      mate->m_down = false;
      mate->SetState(TButtonState::bsUp);
    }
  }
}

void TToolbarButton97::SetFlat(bool value) {
  m_flat = value;
  update();
}
void TToolbarButton97::SetOpaque(bool value) {
  m_opaque = value;
  update();
}
void TToolbarButton97::SetNoBorder(bool value) {
  m_noBorder = value;
  update();
}
void TToolbarButton97::SetHighlightWhenDown(bool value) {
  m_highlightWhenDown = value;
  if (m_down) update();
}
void TToolbarButton97::SetDisplayMode(TButtonDisplayMode mode) {
  m_displayMode = mode;
  UpdateKeyWatch();
  update();
}
void TToolbarButton97::SetLayout(TButtonLayout layout) {
  m_layout = layout;
  update();
}
void TToolbarButton97::SetMargin(int value) {
  if (value < -1) return;
  m_margin = value;
  update();
}
void TToolbarButton97::SetSpacing(int value) {
  m_spacing = value;
  update();
}
void TToolbarButton97::SetAlignment(Qt::Alignment value) {
  m_alignment = value;
  update();
}
void TToolbarButton97::SetWordWrap(bool value) {
  m_wordWrap = value;
  update();
}

void TToolbarButton97::SetDropdownMenu(QMenu* menu) {
  if (m_dropdownMenu) disconnect(m_dropdownMenu, nullptr, this, nullptr);
  m_dropdownMenu = menu;
  if (menu) connect(menu, &QMenu::aboutToHide, this, &TToolbarButton97::MenuClosed);
  update();
}

void TToolbarButton97::SetDropdownAlways(bool value) {
  m_dropdownAlways = value;
  update();
}

void TToolbarButton97::SetDropdownArrow(bool value) {
  m_dropdownArrow = value;
  update();
}

void TToolbarButton97::SetDropdownArrowWidth(int value) {
  value = std::max(value, 7);
  if (value == m_dropdownArrowWidth) return;
  // A combo button changes its width by the difference, so the main part keeps its width: width 30
  // with arrow 11 set to 13 gives 32.
  if (m_dropdownCombo) resize(std::max(width() + value - m_dropdownArrowWidth, 1), height());
  m_dropdownArrowWidth = value;
  update();
}

void TToolbarButton97::SetDropdownCombo(bool value) {
  if (value == m_dropdownCombo) return;
  m_dropdownCombo = value;
  // Adds or removes the arrow part's width, keeping at least 1 pixel.
  resize(std::max(width() + (value ? 1 : -1) * ArrowPartWidth(), 1), height());
  update();
}

void TToolbarButton97::SetGlyph(const QImage& glyph) {
  m_glyph = glyph;
  m_glyphFromAction = false;
  // With an image list there is one image per index; otherwise the count comes from the strip's
  // size.
  m_numGlyphs = m_imageList ? 1 : NumGlyphsFor(glyph.size());
  DropImages();
}

void TToolbarButton97::SetGlyphMask(const QImage& mask) {
  m_glyphMask = mask;
  DropImages();
}

void TToolbarButton97::SetImages(TImageList* images) {
  if (images == m_imageList) return;
  if (m_imageList) disconnect(m_imageList, nullptr, this, nullptr);
  m_imageList = images;
  if (images) {
    m_numGlyphs = 1;
    connect(images, &TImageList::Changed, this, &TToolbarButton97::DropImages);
    // The pointer clears itself; the pictures go with the list.
    connect(images, &QObject::destroyed, this, &TToolbarButton97::DropImages);
  }
  DropImages();
}

void TToolbarButton97::SetImageIndex(int value) {
  if (value == m_imageIndex) return;
  m_imageIndex = value;
  // Without a list the index is not used in any cached image.
  if (m_imageList) DropImages();
}

GlyphSource TToolbarButton97::Source() const {
  if (m_imageList) {
    GlyphSource s;
    s.alpha = true;
    // An index out of range leaves the strip empty, so no glyph is drawn.
    if (m_imageIndex >= 0 && m_imageIndex < m_imageList->Count())
      s.strip = m_imageList->Image(m_imageIndex);
    return s;
  }
  if (m_glyphFromAction) return {m_glyph, 1, {}, true};
  return {m_glyph, m_numGlyphs, m_glyphMask, false};
}

QSize TToolbarButton97::GlyphSpace() const {
  if (m_imageList) return {m_imageList->Width(), m_imageList->Height()};
  if (m_glyph.isNull()) return {};
  // A strip 80 wide holding 5 glyphs gives 16 per glyph.
  return {m_glyph.width() / std::max(m_numGlyphs, 1), m_glyph.height()};
}

void TToolbarButton97::SetNumGlyphs(int value) {
  m_numGlyphs = std::clamp(value, 1, 5);
  DropImages();
}

void TToolbarButton97::SetOldDisabledStyle(bool value) {
  m_oldDisabledStyle = value;
  DropImages();
}

void TToolbarButton97::DropImages() {
  // Marks every cached state image stale; they are rebuilt on demand at the next paint.
  m_built.fill(false);
  update();
}

const QImage& TToolbarButton97::StateImage(TButtonState state) {
  const auto i = static_cast<size_t>(state);
  // Built once per state, so the returned reference holds until DropImages runs and that state is
  // rebuilt.
  if (!m_built[i]) {
    m_images[i] = GlyphStateImage(Source(), state, m_oldDisabledStyle, palette());
    m_built[i] = true;
  }
  return m_images[i];
}

void TToolbarButton97::SetAction(QAction* action) {
  if (m_action) {
    disconnect(m_action, nullptr, this, nullptr);
    m_action->removeEventFilter(this);
  }
  m_action = action;
  if (!action) return;
  connect(action, &QAction::changed, this, &TToolbarButton97::SyncFromAction);
  action->installEventFilter(this);  // its dynamic properties
  // These baselines let SyncFromAction tell the action's changes apart from the button's own.
  m_actionChecked = action->isChecked();
  m_actionImageIndex = ActionInt(action, "ImageIndex", -1);
  m_actionHelpContext = ActionInt(action, "HelpContext", 0);
  // The action fills in only values the button has left at their defaults: not down, help context
  // 0, image index -1.
  if (!m_down) SetDown(m_actionChecked);
  if (m_helpContext == 0) m_helpContext = m_actionHelpContext;
  if (m_imageIndex == -1) SetImageIndex(m_actionImageIndex);
  SyncFromAction();
}

void TToolbarButton97::SyncFromAction() {
  if (!m_action) return;
  m_caption = m_action->text();
  setToolTip(m_action->toolTip());
  setEnabled(m_action->isEnabled());
  setVisible(m_action->isVisible());
  // A value the button changed on its own is no longer the action's to set.
  const bool checked = m_action->isChecked();
  // When the action goes from unchecked to checked, a button still up follows it. A button the
  // user pressed down in the meantime no longer matches the baseline and is left alone.
  if (checked != m_actionChecked && m_down == m_actionChecked) SetDown(checked);
  m_actionChecked = checked;
  const int imageIndex = ActionInt(m_action, "ImageIndex", -1);
  if (imageIndex != m_actionImageIndex && m_imageIndex == m_actionImageIndex)
    SetImageIndex(imageIndex);
  m_actionImageIndex = imageIndex;
  const int helpContext = ActionInt(m_action, "HelpContext", 0);
  if (helpContext != m_actionHelpContext && m_helpContext == m_actionHelpContext)
    m_helpContext = helpContext;
  m_actionHelpContext = helpContext;
  // The action's icon, drawn at 16 x 16, replaces only an empty glyph or one that came from the
  // action.
  if (!m_action->icon().isNull() && (m_glyph.isNull() || m_glyphFromAction)) {
    m_glyph = m_action->icon().pixmap(QSize(16, 16)).toImage();
    m_glyphFromAction = true;
    m_numGlyphs = 1;
    DropImages();
  }
  update();
}

bool TToolbarButton97::InMainPart(QPoint pos) const {
  if (!rect().contains(pos)) return false;
  return !(HasDropdown() && m_dropdownCombo && pos.x() >= width() - ArrowPartWidth());
}

void TToolbarButton97::MouseEnter() {
  if (!isEnabled() || m_mouseIn) return;
  // With showBorderWhenInactive off, hovering while the application is inactive has no effect.
  if (!m_showBorderWhenInactive && !ApplicationActivity::Instance().Active()) return;
  m_mouseIn = true;
  // Only an up button takes the hover look, so a pressed or latched one keeps its state.
  if (m_state == TButtonState::bsUp) m_state = TButtonState::bsMouseIn;
  update();
  if (OnMouseEnter) OnMouseEnter();
}

void TToolbarButton97::MouseLeave() {
  // While a press is tracked, leaving keeps the hover state until the release.
  if (!isEnabled() || !m_mouseIn || m_tracking) return;
  m_mouseIn = false;
  // A pressed look left from a press is reset unless a click, for example one with a menu open, is
  // still running.
  if (m_state == TButtonState::bsMouseIn || (m_state == TButtonState::bsDown && !m_inClick))
    m_state = m_down && m_groupIndex != 0 ? TButtonState::bsExclusive : TButtonState::bsUp;
  update();
  if (OnMouseExit) OnMouseExit();
}

void TToolbarButton97::enterEvent(QEnterEvent*) {
  MouseEnter();
}
void TToolbarButton97::leaveEvent(QEvent*) {
  MouseLeave();
}

void TToolbarButton97::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::EnabledChange) {
    // Disabling ends tracking and stops any repeat.
    if (!isEnabled()) {
      m_state = TButtonState::bsDisabled;
      m_mouseIn = false;
      m_tracking = false;
      m_repeatTimer.reset();
    } else {
      m_state = m_down && m_groupIndex != 0 ? TButtonState::bsExclusive : TButtonState::bsUp;
    }
    update();
  } else if (event->type() == QEvent::PaletteChange) {
    DropImages();
  }
}

void TToolbarButton97::mousePressEvent(QMouseEvent* event) {
  // Other buttons, or a disabled button, only refresh the hover state.
  if (event->button() != Qt::LeftButton || !isEnabled()) {
    MouseEnter();
    return;
  }
  MouseEnter();
  const int x = event->position().toPoint().x();
  // Without a split, the whole button counts as the arrow; with one, only the right-hand part
  // does.
  m_arrowPressed = HasDropdown() && (!m_dropdownCombo || x >= width() - ArrowPartWidth());
  if (!m_down) SetState(TButtonState::bsDown);
  if (!m_arrowPressed) m_tracking = true;
  // An arrow press clicks at once and is not tracked. A repeating press clicks at once and then
  // starts the timer with the initial delay.
  if (m_arrowPressed) {
    Click();
  } else if (m_repeating) {
    Click();
    m_repeatTimer = m_timers.CreateTimer();
    m_repeatTimer->onTimeout = [this] { RepeatTick(); };
    m_repeatTimer->SetInterval(m_repeatDelay);
    m_repeatTimer->Start();
  }
}

void TToolbarButton97::RepeatTick() {
  // After the first tick, the repeat interval replaces the initial delay.
  m_repeatTimer->SetInterval(m_repeatInterval);
  const bool held = QApplication::mouseButtons() & Qt::LeftButton || m_tracking;
  // Stops the repeat once the cursor leaves the main part; tracking goes on until the release.
  if (m_repeating && m_tracking && held && InMainPart(mapFromGlobal(QCursor::pos())))
    Click();
  else
    m_repeatTimer->Stop();
}

void TToolbarButton97::mouseMoveEvent(QMouseEvent* event) {
  if (!m_tracking) {
    MouseEnter();
    return;
  }
  const bool inside = InMainPart(event->position().toPoint());
  SetState(inside ? TButtonState::bsDown : m_down ? TButtonState::bsExclusive : TButtonState::bsUp);
}

void TToolbarButton97::mouseReleaseEvent(QMouseEvent* event) {
  // Any release stops auto-repeat.
  m_repeatTimer.reset();
  if (event->button() == Qt::RightButton) {
    m_tracking = false;
    return;
  }
  if (event->button() != Qt::LeftButton || !m_tracking) return;
  m_tracking = false;
  const QPoint pos = event->position().toPoint();
  // A repeating button has already clicked on the press and on each tick, so its release does not
  // click again.
  if (InMainPart(pos) && !m_repeating) {
    Click();
  } else {
    // While a click or menu is still running, the state is left to them.
    if (!m_inClick && !m_menuOpen)
      SetState(m_down ? TButtonState::bsExclusive : TButtonState::bsUp);
    if (!rect().contains(pos))
      MouseLeave();
    else if (m_state == TButtonState::bsUp)
      SetState(TButtonState::bsMouseIn);
  }
}

void TToolbarButton97::mouseDoubleClickEvent(QMouseEvent* event) {
  // The press that follows lets a double click act as a second click.
  if (m_down && OnDblClick) OnDblClick();
  mousePressEvent(event);
}

void TToolbarButton97::FireClick() {
  // OnClick takes precedence; the action is triggered only without one.
  if (OnClick)
    OnClick();
  else if (m_action)
    m_action->trigger();
}

void TToolbarButton97::Click() {
  // A repeating click fires with no group toggle and no state change.
  if (m_repeating && !m_arrowPressed) {
    FireClick();
    return;
  }
  m_inClick = true;
  // SetDown's group rules apply, so clicking a down button in a group without allowAllUp leaves it
  // down.
  if (m_groupIndex != 0 && !m_arrowPressed) SetDown(!m_down);
  const bool dropNow = HasDropdown() && (!m_dropdownCombo || m_arrowPressed);
  if (dropNow)
    m_state = TButtonState::bsDown;
  else if (m_state == TButtonState::bsDown)
    m_state = m_down ? TButtonState::bsExclusive : TButtonState::bsUp;
  update();
  if (!dropNow) {
    // The click runs before the dialog closes, and may free the button.
    const QPointer<TToolbarButton97> self(this);
    FireClick();
    if (!self) return;
    // A non-zero modal result closes the enclosing dialog with that code.
    if (m_modalResult != 0)
      if (auto* dialog = qobject_cast<QDialog*>(window())) dialog->done(m_modalResult);
  } else {
    // A plain drop-down button also fires its click before the menu; a split arrow only opens the
    // menu.
    if (!m_dropdownCombo) FireClick();
    bool showMenu = m_dropdownMenu != nullptr;
    bool removeClicks = true;
    // The handler may cancel the menu or keep the clicks that close it.
    if (OnDropdown) OnDropdown(showMenu, removeClicks);
    if (m_dropdownMenu && showMenu) {
      // The click that closes the menu over this button must not open it again.
      setAttribute(Qt::WA_NoMouseReplay, removeClicks);
      QPoint at = mapToGlobal(QPoint(0, height()));
      auto* bar = qobject_cast<TToolbar97*>(parentWidget());
      const TDock97* dock = bar ? bar->DockedTo() : nullptr;
      // The menu opens below the button, to its right on a left dock, or to its left on a right
      // dock, using the menu's size hint.
      if (dock && dock->Position() == TDockPosition::dpLeft) at = mapToGlobal(QPoint(width(), 0));
      if (dock && dock->Position() == TDockPosition::dpRight)
        at = mapToGlobal(QPoint(0, 0)) - QPoint(m_dropdownMenu->sizeHint().width(), 0);
      m_menuOpen = true;
      m_dropdownMenu->popup(at);
      return;  // the menu's closing finishes the click
    }
  }
  // Reached when there is no menu; ends the click in the latched, hover or up state.
  m_inClick = false;
  m_arrowPressed = false;
  SetState(m_down && m_groupIndex != 0 ? TButtonState::bsExclusive
           : m_mouseIn                 ? TButtonState::bsMouseIn
                                       : TButtonState::bsUp);
}

void TToolbarButton97::MenuClosed() {
  // aboutToHide also fires for menus this button did not open.
  if (!m_menuOpen) return;
  m_menuOpen = false;
  m_inClick = false;
  m_arrowPressed = false;
  m_tracking = false;
  // The cursor may have moved off the button while the menu was open.
  m_mouseIn = rect().contains(mapFromGlobal(QCursor::pos()));
  SetState(m_down && m_groupIndex != 0 ? TButtonState::bsExclusive : TButtonState::bsUp);
  update();
}

void TToolbarButton97::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPalette& pal = palette();
  const QColor face = pal.color(QPalette::Button), light = pal.color(QPalette::Light),
               shadow = pal.color(QPalette::Dark), midlight = pal.color(QPalette::Midlight),
               dark = pal.color(QPalette::Shadow);
  // A flat, non-opaque button leaves its background unpainted.
  if (m_opaque || !m_flat) p.fillRect(rect(), face);
  const bool disabled = m_state == TButtonState::bsDisabled;
  const bool pushed = m_state == TButtonState::bsDown || m_state == TButtonState::bsExclusive;
  const bool split = HasDropdown() && m_dropdownCombo;
  QRect main = rect();
  QRect arrowPart;
  if (split) {
    arrowPart = QRect(width() - ArrowPartWidth(), 0, ArrowPartWidth(), height());
    main.setWidth(width() - ArrowPartWidth());
  }
  const auto edge = [&](QRect r, bool down) {
    if (m_flat) {
      // A flat button has one frame. A raised button has two nested frames, the inner one drawn
      // inside what the outer returns. Pressing swaps the light and dark sides.
      DrawFrameLines(p, ToFrame(r), down ? shadow : light, down ? light : shadow, kAllSides);
    } else {
      const FrameRect inner =
          DrawFrameLines(p, ToFrame(r), down ? shadow : midlight, down ? light : dark, kAllSides);
      DrawFrameLines(p, inner, down ? dark : light, down ? midlight : shadow, kAllSides);
    }
  };
  // A flat button shows its border only when pushed or hovered while enabled.
  if (!m_noBorder && (!m_flat || pushed || (m_mouseIn && !disabled))) {
    if (split) {
      // On a split button, only the part that was pressed looks sunk.
      const bool arrowDown = pushed && m_arrowPressed;
      edge(main, pushed && !m_arrowPressed);
      edge(arrowPart, arrowDown);
    } else {
      edge(main, pushed);
    }
  }
  QRect faceRect = main;
  if (!m_noBorder) {
    // The face is inset by the border's width.
    const int by = m_flat ? 1 : 2;
    faceRect.adjust(by, by, -by, -by);
  }
  // A latched button shows the dithered face, except a flat one that is hovered.
  if (m_state == TButtonState::bsExclusive && m_highlightWhenDown && (!m_mouseIn || !m_flat))
    p.fillRect(faceRect, DitherBrush(pal));

  // Glyph, caption and arrow.
  const bool showGlyph = m_displayMode != TButtonDisplayMode::dmTextOnly;
  const bool showCaption = m_displayMode != TButtonDisplayMode::dmGlyphOnly && !m_caption.isEmpty();
  const bool plainArrow = HasDropdown() && !m_dropdownCombo && m_dropdownArrow;
  const QImage& image = showGlyph ? StateImage(m_state) : StateImage(TButtonState::bsUp);
  // An image list leaves room for its picture even when the index shows none.
  const QSize glyphSize = showGlyph ? GlyphSpace() : QSize();
  ButtonPlacementInput in{
      faceRect.size(), glyphSize, {},       plainArrow ? m_dropdownArrowWidth : 0,
      m_layout,        m_margin,  m_spacing};
  const QFontMetrics fm(font());
  const int textFlags = Qt::TextShowMnemonic | (m_wordWrap ? Qt::TextWordWrap : Qt::TextSingleLine);
  if (showCaption) {
    // The height of 10000 leaves only the width to limit the measured caption.
    const int measure = CaptionMeasureWidth(in, m_wordWrap);
    in.text = fm.boundingRect(QRect(0, 0, measure, 10000), textFlags, m_caption).size();
  }
  const ButtonPlacement place = PlaceGlyphAndCaption(in);
  // Pushed contents move 1 pixel right and down.
  const QPoint shift = faceRect.topLeft() + (pushed ? QPoint(1, 1) : QPoint(0, 0));
  if (showGlyph && !image.isNull()) p.drawImage(place.glyph + shift, image);
  if (showCaption) {
    const QRect textRect = place.text.translated(shift);
    const int flags = textFlags | static_cast<int>(m_alignment) |
                      (m_wordWrap ? 0 : static_cast<int>(Qt::AlignVCenter));
    p.setFont(font());
    // A disabled caption is embossed: a light copy offset by 1, then the shadow on top.
    if (disabled) {
      p.setPen(light);
      p.drawText(textRect.translated(1, 1), flags, m_caption);
      p.setPen(shadow);
    } else {
      p.setPen(pal.color(QPalette::ButtonText));
    }
    p.drawText(textRect, flags, m_caption);
  }
  const auto arrow = [&](int c, int y) {
    if (disabled) {
      DrawArrow(p, c + 1, y + 1, light);
      DrawArrow(p, c, y, shadow);
    } else {
      DrawArrow(p, c, y, pal.color(QPalette::ButtonText));
    }
  };
  // Adding 2 centres the 5-pixel arrow in a slot starting at its x.
  if (plainArrow) arrow(place.arrow.x() + shift.x() + 2, place.arrow.y() + shift.y());
  if (split) {
    const int down = pushed && m_arrowPressed ? 1 : 0;
    // Centred in the arrow part, and moved 1 pixel right and down while that part is pressed.
    arrow(arrowPart.left() + arrowPart.width() / 2 + down, height() / 2 - 1 + down);
  }
}

}  // namespace tolvaren
