#pragma once

#include <QAbstractScrollArea>
#include <QCursor>
#include <QDialog>
#include <QFrame>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "report/base/DisplayList.h"
#include "report/info/ReportInfo.h"
#include "report/ui/QtReportPainter.h"

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QToolBar;

namespace tolvaren {

class TvoF1BookReport;

// The page panel: white, paints the page's display list scaled from the page's printer pixels
// to its own size.
class TvoDrawPanel : public QFrame {
 public:
  explicit TvoDrawPanel(QWidget* parent);
  void SetPage(const DisplayList* page, int widthPx, int heightPx);
  std::function<void()> onMouseUp;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  const DisplayList* m_page = nullptr;
  int m_widthPx = 1;
  int m_heightPx = 1;
};

// The scroll box: a dark background holding the shadow and the page panel; scrolling moves
// both.
class TvoReportScrollBox : public QAbstractScrollArea {
 public:
  explicit TvoReportScrollBox(QWidget* parent);
  TvoDrawPanel* Panel() const { return m_panel; }
  QFrame* Shadow() const { return m_shadow; }
  // The page at (left, top) of the content; ranges are the content's width and height (0: no
  // scrolling that way).
  void Place(int left, int top, int width, int height, int hRange, int vRange);
  void ScrollTo(int x, int y);

 protected:
  void scrollContentsBy(int dx, int dy) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void Reposition();

  QFrame* m_shadow;
  TvoDrawPanel* m_panel;
  QRect m_page{8, 8, 1, 1};
  int m_hRange = 0;
  int m_vRange = 0;
};

// The generic preview: asks its owner to draw one page at a time and shows it with zoom and
// navigation.
class TfrmVoCustomPreview : public QDialog {
 public:
  // Scales of the zoom entries 0..6; 7 fits the page width, 8 the whole page.
  static constexpr int kZoomPageWidth = 7;
  static constexpr int kZoomWholePage = 8;

  TfrmVoCustomPreview(QWidget* parent, TReportInfo& info);
  ~TfrmVoCustomPreview() override;

  // Draws page pageIndex (from 1) on the canvas (draw target: the screen).
  std::function<void(ReportCanvas& canvas, int pageIndex)> OnDrawPage;
  std::function<void()> OnBeforePrint;

  int Zoom() const { return m_zoom; }
  void SetZoom(int tag);
  int PageCount() const { return m_pageCount; }
  void SetPageCount(int count);
  int PageIndex() const { return m_pageIndex; }
  void SetPageIndex(int index);
  QString StatusText() const;
  void RefreshLayout();
  // Draws the current page again (after the report changed).
  void RedrawPage();
  QAction* Action(const QString& name) const;
  TvoReportScrollBox* ScrollBox() const { return m_scrollBox; }
  QMenu* ZoomMenu() const { return m_zoomMenu; }
  const DisplayList& Page() const { return m_page; }
  // The cursor shown over the page: zoom in at the whole page, zoom out otherwise.
  bool ZoomInCursor() const { return m_zoom == kZoomWholePage; }

 protected:
  // The tool bar's print buttons; the spreadsheet preview prints through its report.
  virtual void PrintClick() {}
  virtual void CopiesClick() {}
  QAction* AddButton(const QString& name, const QString& caption, const QString& hint,
                     std::function<void()> onClick);
  // Shows only the buttons named, and the separators of groups that show a button.
  void ShowButtons(const std::map<QString, bool>& shown);
  TReportInfo& Info() { return m_info; }

  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void UpdateNavigation();
  void TogglePageZoom();

  TReportInfo& m_info;
  QToolBar* m_toolBar;
  QMenu* m_zoomMenu;
  QActionGroup* m_zoomGroup;
  TvoReportScrollBox* m_scrollBox;
  QLabel* m_status;
  std::map<QString, QAction*> m_actions;
  std::map<QString, QAction*> m_separators;
  std::unique_ptr<QtTextMeasurer> m_measurer;
  DisplayList m_page;
  bool m_firstActivation = true;
  int m_zoom = kZoomWholePage;
  int m_pageCount = 1;
  int m_pageIndex = 1;
};

// The spreadsheet report's preview: adds export, page setup and close.
class TfrmVoF1BookPreview : public TfrmVoCustomPreview {
 public:
  TfrmVoF1BookPreview(QWidget* parent, TvoF1BookReport& report);

  // The export file name, offered the home's export folder and the report's name; the save
  // dialog unless a test sets another chooser. Empty: cancelled.
  std::function<std::string(const std::string& offered)> chooseExportFile;
  // The platform print dialog's choice: printer name or PDF file, copies, page range and
  // sides (the print device's duplex: 0 one-sided, 1 long edge, 2 short edge; none: the
  // printer's own). False: cancelled.
  struct PrintChoice {
    std::string printer;
    std::string fileName;  // set: the job goes to this PDF file, not to the printer
    int copies = 1;
    int fromPage = 1;
    int toPage = 1;
    std::optional<int> duplex;
  };
  std::function<bool(PrintChoice& choice)> choosePrinter;

 protected:
  void PrintClick() override;
  void CopiesClick() override;

 private:
  void ExportClick();
  void SetupClick();
  bool HasPrinter();
  std::string AskExportFile();
  bool AskPrinter(PrintChoice& choice);

  TvoF1BookReport& m_report;
};

// The desktop's report windows (preview, page setup) and wait window, for the report engine.
void InstallQtReportWindows();

}  // namespace tolvaren
