/*
 * Lays out and drives the bottom button bar of a wizard. WizardButtonsFor decides from a page
 * index which of Back and Next are enabled and whether Next shows the Finish caption, and
 * LayoutWizardButtons places the four buttons from right to left. WizardBar owns the buttons and
 * routes Back and Next through handlers that may refuse the change. It then turns the page through
 * the virtual container methods, refreshes the buttons and remembers the page name, always in that
 * order, before firing OnPageChange. TvoWizard binds the bar to a stacked widget, and TQXWizard
 * binds it to a tab widget whose tabs it can hide.
 */
#include "controls/wizard/WizardBar.h"
#include "controls/Lines.h"

#include <QPainter>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>

#include "controls/edits/FramePainter.h"

namespace tolvaren {

// Worked cases for three pages: index 0 gives {false, true, false}, index 1 gives {true, true,
// false}, and index 2 gives {true, true, true}. A single page is both first and last, so Back is
// off and Next already finishes.
WizardButtonState WizardButtonsFor(int pageIndex, int pageCount) {
  if (pageCount == 1) return {false, true, true};
  if (pageIndex != pageCount - 1) return {pageIndex != 0, true, false};
  return {true, true, true};
}

// Rectangles are relative to the client area and sit on its bottom edge. For a 400x34 client and
// 75x23 buttons, Cancel is at x 325 and y 11, Next at 240, Back at 165, and Help at 80, or at 0
// when it is left-aligned.
WizardButtonRects LayoutWizardButtons(QSize client, QSize help, QSize back, QSize next,
                                      QSize cancel, bool helpLeftAlign) {
  WizardButtonRects r;
  const auto at = [&client](int left, QSize size) {
    return QRect(left, client.height() - size.height(), size.width(), size.height());
  };
  r.cancel = at(client.width() - cancel.width(), cancel);
  r.next = at(r.cancel.left() - next.width() - 10, next);
  r.back = at(r.next.left() - back.width(), back);
  r.help = at(helpLeftAlign ? 0 : r.back.left() - help.width() - 10, help);
  return r;
}

// The height of 48 with the default border of 7 leaves a 34-pixel client area for the 23-pixel
// buttons.
WizardBar::WizardBar(QWidget* parent) : QWidget(parent) {
  QFont f(QStringLiteral("宋体"));
  f.setPointSize(9);
  setFont(f);
  setFixedHeight(48);
  setContentsMargins(m_borderWidth, m_borderWidth, m_borderWidth, m_borderWidth);
  const auto make = [this](const QString& caption) {
    auto* b = new QPushButton(caption, this);
    b->resize(75, 23);
    return b;
  };
  // Created in tab order: Next, Cancel, Help, Back.
  m_next = make(m_captionOfNext);
  m_cancel = make(m_captionOfCancel);
  m_help = make(m_captionOfHelp);
  m_back = make(m_captionOfBack);
  // Next is the default button, so Enter on a page advances the wizard.
  m_next->setDefault(true);
  // Hidden to match the initial m_helpVisible; LayoutButtons reapplies the flag on every layout.
  m_help->setVisible(false);
  connect(m_help, &QPushButton::clicked, this, [this] {
    if (OnHelpClick) OnHelpClick();
  });
  connect(m_cancel, &QPushButton::clicked, this, [this] {
    if (OnCancelClick) OnCancelClick();
  });
  // Back and Next go through private slots that can be refused; Help and Cancel only forward to
  // their handlers.
  connect(m_back, &QPushButton::clicked, this, &WizardBar::BackClick);
  connect(m_next, &QPushButton::clicked, this, &WizardBar::NextClick);
}

void WizardBar::SetCaptionOfHelp(const QString& text) {
  m_captionOfHelp = text;
  m_help->setText(text);
  update();
}

void WizardBar::SetCaptionOfBack(const QString& text) {
  m_captionOfBack = text;
  m_back->setText(text);
  update();
}

void WizardBar::SetCaptionOfNext(const QString& text) {
  m_captionOfNext = text;
  // On the last page the Next button shows the Finish caption, so the new text is only stored
  // until the bar leaves that page.
  if (!m_lastPage) m_next->setText(text);
  update();
}

void WizardBar::SetCaptionOfCancel(const QString& text) {
  m_captionOfCancel = text;
  m_cancel->setText(text);
  update();
}

void WizardBar::SetCaptionOfFinish(const QString& text) {
  m_captionOfFinish = text;
  // The Finish caption is shown only while the last-page flag is set; otherwise it waits for
  // UpdateButtons.
  if (m_lastPage) m_next->setText(text);
  update();
}

void WizardBar::SetHelpVisible(bool value) {
  m_helpVisible = value;
  m_help->setVisible(value);
}

void WizardBar::SetHelpLeftAlign(bool value) {
  m_helpLeftAlign = value;
  LayoutButtons();
}

void WizardBar::SetBorderWidth(int value) {
  m_borderWidth = value;
  setContentsMargins(value, value, value, value);
  LayoutButtons();
}

int WizardBar::GetPageIndex() const {
  return HasPages() ? CurrentIndex() : -1;
}

void WizardBar::SetPageIndex(int index) {
  // Nothing happens, and OnPageChange does not fire, without a container, for an index outside
  // 0..PageCount()-1, or for the page already shown.
  if (!HasPages() || index < 0 || index >= PageCount() || index == CurrentIndex()) return;
  TurnTo(index);
  UpdateButtons(index);
  RememberPageName();
  if (OnPageChange) OnPageChange();
}

void WizardBar::UpdateButtons(int index) {
  // The last-page flag stored here decides both the Next caption and, in NextClick, whether Next
  // finishes.
  const WizardButtonState s = WizardButtonsFor(index, PageCount());
  m_back->setEnabled(s.backEnabled);
  m_next->setEnabled(s.nextEnabled);
  m_next->setText(s.lastPage ? m_captionOfFinish : m_captionOfNext);
  m_lastPage = s.lastPage;
}

void WizardBar::BackClick() {
  // On the first page, or without pages, Back does nothing and no handler is asked.
  if (!HasPages() || CurrentIndex() <= 0) return;
  bool allowChange = true;
  if (OnBackClick) OnBackClick(allowChange);
  if (!allowChange) return;
  const int index = CurrentIndex() - 1;
  TurnTo(index);
  m_next->setEnabled(true);
  UpdateButtons(index);
  if (!m_lastPage) m_next->setText(m_captionOfNext);
  RememberPageName();
  if (OnPageChange) OnPageChange();
}

void WizardBar::NextClick() {
  // The page advances only when a page follows and OnNextClick leaves allowChange true.
  if (HasPages() && CurrentIndex() < PageCount() - 1) {
    bool allowChange = true;
    if (OnNextClick) OnNextClick(allowChange);
    if (allowChange) {
      const int index = CurrentIndex() + 1;
      TurnTo(index);
      m_back->setEnabled(true);
      UpdateButtons(index);
      RememberPageName();
      if (OnPageChange) OnPageChange();
      return;
    }
  }
  // The code reaches this point on the last page, or when the handler refused. Finish fires if the
  // last-page flag is set, or if the subclass finishes on the last index. For example, a refused
  // Next on page 1 of 3 does nothing.
  const bool onLast = HasPages() && CurrentIndex() == PageCount() - 1;
  if ((m_lastPage || (FinishOnLastIndex() && onLast)) && OnFinishClick) OnFinishClick();
}

void WizardBar::LayoutButtons() {
  // Button positions come from the contents rectangle, so the border width set as margins pushes
  // them inward.
  const QRect client = contentsRect();
  const WizardButtonRects r =
      LayoutWizardButtons(client.size(), m_help->size(), m_back->size(), m_next->size(),
                          m_cancel->size(), m_helpLeftAlign);
  const QPoint origin = client.topLeft();
  m_cancel->move(r.cancel.topLeft() + origin);
  m_next->move(r.next.topLeft() + origin);
  m_back->move(r.back.topLeft() + origin);
  m_help->move(r.help.topLeft() + origin);
  m_help->setVisible(m_helpVisible);
  // Without a container, the bar shows a disabled Finish button and a disabled Back button.
  if (!HasPages()) {
    m_back->setEnabled(false);
    m_next->setEnabled(false);
    m_next->setText(m_captionOfFinish);
  }
}

void WizardBar::paintEvent(QPaintEvent*) {
  // Buttons are laid out again before each paint, so caption or size changes take effect without a
  // resize.
  LayoutButtons();
  QPainter p(this);
  const QRect client = contentsRect();
  // Etched line across the top of the client area.
  DrawLine(p, client.left(), client.top(), client.left() + client.width(), client.top(),
           palette().color(QPalette::Dark));
  // A light line one pixel below the dark line gives the etched look.
  DrawLine(p, client.left(), client.top() + 1, client.left() + client.width(), client.top() + 1,
           palette().color(QPalette::Light));
}

void WizardBar::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  LayoutButtons();
}

TvoWizard::TvoWizard(QWidget* parent) : WizardBar(parent) {
  // Each button gets a fixed object name so that it can be found by name.
  HelpButton()->setObjectName(QStringLiteral("voWizardhelp"));
  BackButton()->setObjectName(QStringLiteral("voWizardBack"));
  NextButton()->setObjectName(QStringLiteral("voWizardNext"));
  CancelButton()->setObjectName(QStringLiteral("voWizardCancel"));
}

void TvoWizard::SetNoteBook(QStackedWidget* noteBook) {
  m_noteBook = noteBook;
  // The page name is read first so that it is current even when no button state changes. A null
  // container leaves it empty, and LayoutButtons then disables Back and Next.
  RememberPageName();
  if (m_noteBook) UpdateButtons(m_noteBook->currentIndex());
  LayoutButtons();
}

int TvoWizard::PageCount() const {
  return m_noteBook ? m_noteBook->count() : 0;
}
int TvoWizard::CurrentIndex() const {
  return m_noteBook ? m_noteBook->currentIndex() : -1;
}
void TvoWizard::TurnTo(int index) {
  m_noteBook->setCurrentIndex(index);
}
QString TvoWizard::CurrentPageName() const {
  return m_noteBook && m_noteBook->currentWidget() ? m_noteBook->currentWidget()->objectName()
                                                   : QString();
}

TQXWizard::TQXWizard(QWidget* parent) : WizardBar(parent) {}

void TQXWizard::SetPageControl(QTabWidget* pageControl) {
  m_pageControl = pageControl;
  // An empty tab widget gets no tab hiding and no button update, only a layout.
  if (m_pageControl && m_pageControl->count() > 0) {
    HideTabs();
    UpdateButtons(m_pageControl->currentIndex());
  }
  LayoutButtons();
}

void TQXWizard::SetAutoHideTab(bool value) {
  m_autoHideTab = value;
  HideTabs();
}

void TQXWizard::HideTabs() {
  if (!m_pageControl || !m_autoHideTab) return;
  QTabBar* tabs = m_pageControl->tabBar();
  // The tab bar may report -1, for example before any tab is current; the tab widget's own index
  // is then used.
  int index = tabs->currentIndex();
  if (index < 0) index = m_pageControl->currentIndex();
  tabs->hide();
  m_pageControl->setDocumentMode(true);  // the flat look of a page control without tabs
  // Setting the index again after the tab bar is hidden keeps the same page shown, and the buttons
  // follow it.
  m_pageControl->setCurrentIndex(index);
  UpdateButtons(index);
}

bool TQXWizard::NextDefault() const {
  return NextButton()->isDefault();
}
void TQXWizard::SetNextDefault(bool value) {
  NextButton()->setDefault(value);
}

int TQXWizard::PageCount() const {
  return m_pageControl ? m_pageControl->count() : 0;
}
int TQXWizard::CurrentIndex() const {
  return m_pageControl ? m_pageControl->currentIndex() : -1;
}
void TQXWizard::TurnTo(int index) {
  m_pageControl->setCurrentIndex(index);
}
QString TQXWizard::CurrentPageName() const {
  return m_pageControl && m_pageControl->currentWidget()
             ? m_pageControl->currentWidget()->objectName()
             : QString();
}

void TQXWizard::UpdateButtons(int index) {
  // The update is skipped for the index handled last, so repeated calls from HideTabs and page
  // turns do not redo the captions. The starting value of -100 lets the first call run.
  if (index == m_lastUpdatedIndex) return;
  m_lastUpdatedIndex = index;
  WizardBar::UpdateButtons(index);
}

}  // namespace tolvaren
