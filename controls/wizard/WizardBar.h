#pragma once

#include <functional>

#include <QPointer>
#include <QPushButton>
#include <QRect>
#include <QSize>
#include <QStackedWidget>
#include <QString>
#include <QTabWidget>
#include <QWidget>

namespace tolvaren {

// Which buttons a page index allows.
struct WizardButtonState {
  bool backEnabled = false;
  bool nextEnabled = false;
  bool lastPage = false;  // the Next button shows the Finish caption
  friend bool operator==(const WizardButtonState&, const WizardButtonState&) = default;
};
WizardButtonState WizardButtonsFor(int pageIndex, int pageCount);

// Where the four buttons go in the client area: Cancel at the right, Next 10 pixels before it,
// Back against Next, Help 10 pixels before Back or at the left.
struct WizardButtonRects {
  QRect help, back, next, cancel;
};
WizardButtonRects LayoutWizardButtons(QSize client, QSize help, QSize back, QSize next,
                                      QSize cancel, bool helpLeftAlign);

// The bottom button bar of a wizard, turning the pages of a page container. The two bars differ
// in their container and a few details; this base holds everything else.
class WizardBar : public QWidget {
  Q_OBJECT
 public:
  explicit WizardBar(QWidget* parent = nullptr);

  QString CaptionOfHelp() const { return m_captionOfHelp; }
  QString CaptionOfBack() const { return m_captionOfBack; }
  QString CaptionOfNext() const { return m_captionOfNext; }
  QString CaptionOfCancel() const { return m_captionOfCancel; }
  QString CaptionOfFinish() const { return m_captionOfFinish; }
  void SetCaptionOfHelp(const QString& text);
  void SetCaptionOfBack(const QString& text);
  void SetCaptionOfNext(const QString& text);
  void SetCaptionOfCancel(const QString& text);
  void SetCaptionOfFinish(const QString& text);
  bool HelpVisible() const { return m_helpVisible; }
  void SetHelpVisible(bool value);
  bool HelpLeftAlign() const { return m_helpLeftAlign; }
  void SetHelpLeftAlign(bool value);
  int BorderWidth() const { return m_borderWidth; }
  void SetBorderWidth(int value);

  int GetPageIndex() const;
  // Turns to a page; nothing for the current page, an index out of range or no container.
  void SetPageIndex(int index);
  // The object name of the active page, as remembered at the last page change.
  QString ActivePageName() const { return m_activePageName; }
  bool LastPage() const { return m_lastPage; }

  QPushButton* HelpButton() const { return m_help; }
  QPushButton* BackButton() const { return m_back; }
  QPushButton* NextButton() const { return m_next; }
  QPushButton* CancelButton() const { return m_cancel; }

  // Back and Next handlers may refuse the page change; allowChange arrives true.
  std::function<void(bool& allowChange)> OnBackClick;
  std::function<void(bool& allowChange)> OnNextClick;
  std::function<void()> OnHelpClick;
  std::function<void()> OnCancelClick;
  std::function<void()> OnFinishClick;
  std::function<void()> OnPageChange;

 protected:
  // The page container: count, current index (-1 without a container), turning, page name.
  virtual bool HasPages() const = 0;
  virtual int PageCount() const = 0;
  virtual int CurrentIndex() const = 0;
  virtual void TurnTo(int index) = 0;
  virtual QString CurrentPageName() const = 0;
  // Whether Next on the last page finishes even when the last-page flag is clear.
  virtual bool FinishOnLastIndex() const = 0;

  virtual void UpdateButtons(int index);
  void RememberPageName() { m_activePageName = CurrentPageName(); }
  void LayoutButtons();

  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BackClick();
  void NextClick();

  QPushButton* m_help;
  QPushButton* m_back;
  QPushButton* m_next;
  QPushButton* m_cancel;
  QString m_captionOfHelp = QStringLiteral("帮助");
  QString m_captionOfBack = QStringLiteral("< 上一步");
  QString m_captionOfNext = QStringLiteral("下一步 >");
  QString m_captionOfCancel = QStringLiteral("取消");
  QString m_captionOfFinish = QStringLiteral("完成");
  bool m_helpVisible = false;
  bool m_helpLeftAlign = false;
  int m_borderWidth = 7;
  bool m_lastPage = false;
  QString m_activePageName;
};

// The bar over a stack of pages (the send and receive wizards).
class TvoWizard : public WizardBar {
  Q_OBJECT
 public:
  explicit TvoWizard(QWidget* parent = nullptr);

  QStackedWidget* NoteBook() const { return m_noteBook; }
  void SetNoteBook(QStackedWidget* noteBook);

 protected:
  bool HasPages() const override { return m_noteBook != nullptr; }
  int PageCount() const override;
  int CurrentIndex() const override;
  void TurnTo(int index) override;
  QString CurrentPageName() const override;
  bool FinishOnLastIndex() const override { return false; }

 private:
  QPointer<QStackedWidget> m_noteBook;
};

// The bar over a tab widget (the roster wizard); it can hide the tabs.
class TQXWizard : public WizardBar {
  Q_OBJECT
 public:
  explicit TQXWizard(QWidget* parent = nullptr);

  QTabWidget* PageControl() const { return m_pageControl; }
  void SetPageControl(QTabWidget* pageControl);
  bool AutoHideTab() const { return m_autoHideTab; }
  void SetAutoHideTab(bool value);
  // Read and written through the Next button's default flag.
  bool NextDefault() const;
  void SetNextDefault(bool value);

 protected:
  bool HasPages() const override { return m_pageControl != nullptr; }
  int PageCount() const override;
  int CurrentIndex() const override;
  void TurnTo(int index) override;
  QString CurrentPageName() const override;
  bool FinishOnLastIndex() const override { return true; }
  void UpdateButtons(int index) override;

 private:
  void HideTabs();

  QPointer<QTabWidget> m_pageControl;
  bool m_autoHideTab = true;
  // Starts far from every index so that the first update always runs.
  int m_lastUpdatedIndex = -100;
};

}  // namespace tolvaren
