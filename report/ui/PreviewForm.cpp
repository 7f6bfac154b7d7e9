/*
 * Shows a report page by page in a Qt dialog and drives the spreadsheet report's print, export and
 * page setup from its tool bar. TfrmVoCustomPreview asks OnDrawPage to draw the current page on a
 * ReportCanvas and hands the resulting display list to TvoDrawPanel. TvoDrawPanel scales that list
 * from printer pixels to its own size. RefreshLayout turns the zoom, the page size and the
 * viewport into a page rectangle and scroll ranges for TvoReportScrollBox::Place. The scroll box
 * moves the panel and its shadow by the scroll bar values. TfrmVoF1BookPreview wires this to a
 * TvoF1BookReport, and QtReportWindows opens it as the engine's preview.
 */
#include "report/ui/PreviewForm.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QScrollBar>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdint>
#include <filesystem>

#include "foundation/seams/UiHost.h"
#include "foundation/session/Log.h"
#include "foundation/session/PublicVars.h"
#include "platform/text/QtText.h"
#include "report/book/F1BookReport.h"
#include "report/book/ReportWindows.h"
#include "report/ui/PageSetupForm.h"
#include "report/ui/PrintWaitForm.h"
#include "report/ui/QtPrintBackend.h"

namespace tolvaren {

namespace {

// Percentages for zoom tags 0..6; the last two captions belong to tags 7 (page width) and 8 (whole
// page), which RefreshLayout computes from the window instead.
constexpr int kZoomScales[] = {200, 150, 100, 75, 50, 25, 10};
const char* const kZoomCaptions[] = {"200%", "150%", "100%", "75%", "50%",
                                     "25%",  "10%",  "页宽", "整页"};

// A magnifier with a plus (zoom in) or a minus (zoom out).
QCursor ZoomCursor(bool zoomIn) {
  QPixmap pixmap(32, 32);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(Qt::black, 2));
  p.setBrush(Qt::white);
  p.drawEllipse(QRect(2, 2, 18, 18));
  p.drawLine(17, 17, 28, 28);
  p.drawLine(7, 11, 15, 11);
  if (zoomIn) p.drawLine(11, 7, 11, 15);
  p.end();
  // The hot spot 11,11 is the lens centre: the circle spans 2..20.
  return QCursor(pixmap, 11, 11);
}

}  // namespace

// ---------------------------------------------------------------- page panel

TvoDrawPanel::TvoDrawPanel(QWidget* parent) : QFrame(parent) {
  setObjectName("DrawPanel");
  setFrameStyle(QFrame::Box | QFrame::Plain);
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
}

void TvoDrawPanel::SetPage(const DisplayList* page, int widthPx, int heightPx) {
  m_page = page;
  // Never below 1, so the scale in paintEvent never divides by zero.
  m_widthPx = std::max(1, widthPx);
  m_heightPx = std::max(1, heightPx);
  update();
}

void TvoDrawPanel::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (!m_page) return;
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setRenderHint(QPainter::TextAntialiasing);
  // Maps printer pixels onto the widget: a page 2480 px wide shown 620 px wide paints at 0.25.
  painter.scale(static_cast<double>(width()) / m_widthPx,
                static_cast<double>(height()) / m_heightPx);
  PaintDisplayList(painter, *m_page);
}

void TvoDrawPanel::mouseReleaseEvent(QMouseEvent* event) {
  // Only the left button reacts; the right button opens the zoom menu through the custom context
  // menu set up by the preview.
  if (event->button() == Qt::LeftButton && onMouseUp) onMouseUp();
}

// ---------------------------------------------------------------- scroll box

TvoReportScrollBox::TvoReportScrollBox(QWidget* parent) : QAbstractScrollArea(parent) {
  setObjectName("ScrollBox");
  viewport()->setObjectName("PreviewViewport");
  // The button shadow grey around the page.
  viewport()->setStyleSheet("QWidget#PreviewViewport { background: #808080; }");
  // Created before the panel, so the panel stacks above it and the shadow shows only at its offset
  // edge.
  m_shadow = new QFrame(viewport());
  m_shadow->setObjectName("Shadow");
  m_shadow->setStyleSheet("QFrame#Shadow { background: #404040; }");
  m_panel = new TvoDrawPanel(viewport());
  setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  Reposition();
}

void TvoReportScrollBox::Place(int left, int top, int width, int height, int hRange, int vRange) {
  m_page = QRect(left, top, std::max(1, width), std::max(1, height));
  m_hRange = hRange;
  m_vRange = vRange;
  const QSize view = viewport()->size();
  // The range is content minus viewport: content 1000 wide in an 800-wide view scrolls 0..200, and
  // content that fits does not scroll.
  horizontalScrollBar()->setRange(0, std::max(0, hRange - view.width()));
  horizontalScrollBar()->setPageStep(view.width());
  verticalScrollBar()->setRange(0, std::max(0, vRange - view.height()));
  verticalScrollBar()->setPageStep(view.height());
  // Every new placement starts at the top-left of the content.
  horizontalScrollBar()->setValue(0);
  verticalScrollBar()->setValue(0);
  Reposition();
}

void TvoReportScrollBox::ScrollTo(int x, int y) {
  horizontalScrollBar()->setValue(x);
  verticalScrollBar()->setValue(y);
}

// The deltas are ignored; Reposition works from the absolute scroll bar values.
void TvoReportScrollBox::scrollContentsBy(int, int) {
  Reposition();
}

void TvoReportScrollBox::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  Reposition();
}

void TvoReportScrollBox::Reposition() {
  const QPoint offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
  m_panel->setGeometry(m_page.translated(-offset));
  // The shadow sits 4 px right of and below the page.
  m_shadow->setGeometry(m_page.translated(QPoint(4, 4) - offset));
}

// ---------------------------------------------------------------- preview

TfrmVoCustomPreview::TfrmVoCustomPreview(QWidget* parent, TReportInfo& info)
    : QDialog(parent), m_info(info) {
  setObjectName("frmVoCustomPreview");
  setWindowTitle("打印预览");
  setWindowFlags(Qt::Window | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  m_toolBar = new QToolBar(this);
  m_toolBar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  layout->addWidget(m_toolBar);
  m_scrollBox = new TvoReportScrollBox(this);
  layout->addWidget(m_scrollBox, 1);
  m_status = new QLabel(this);
  m_status->setObjectName("StatusBar");
  m_status->setContentsMargins(6, 2, 6, 2);
  layout->addWidget(m_status);

  m_zoomMenu = new QMenu(this);
  m_zoomGroup = new QActionGroup(this);
  // One checkable entry per tag 0..8, in menu order, carrying its tag as data; the group keeps
  // exactly one checked.
  for (int tag = 0; tag <= kZoomWholePage; ++tag) {
    QAction* entry = m_zoomMenu->addAction(kZoomCaptions[tag]);
    entry->setCheckable(true);
    entry->setData(tag);
    m_zoomGroup->addAction(entry);
    connect(entry, &QAction::triggered, this, [this, tag] { SetZoom(tag); });
  }
  // Checks the whole-page entry, matching m_zoom's starting value kZoomWholePage.
  m_zoomGroup->actions().back()->setChecked(true);

  AddButton("btnPrint", "打印", "打印", [this] { PrintClick(); });
  AddButton("btnCopies", "份数", "打印份数设置", [this] { CopiesClick(); });
  m_separators["print"] = m_toolBar->addSeparator();
  QAction* zoom = AddButton("btnZoom", "缩放", "比例", [this] {
    // Pops the menu under the button when the button widget is found, else at the mouse.
    auto* button = qobject_cast<QToolButton*>(m_toolBar->widgetForAction(Action("btnZoom")));
    m_zoomMenu->popup(button ? button->mapToGlobal(QPoint(0, button->height())) : QCursor::pos());
  });
  zoom->setMenu(nullptr);
  m_separators["zoom"] = m_toolBar->addSeparator();
  AddButton("btnFirst", "首页", "首页", [this] { SetPageIndex(1); });
  AddButton("btnPrior", "上页", "上一页", [this] { SetPageIndex(m_pageIndex - 1); });
  AddButton("btnNext", "下页", "下一页", [this] { SetPageIndex(m_pageIndex + 1); });
  AddButton("btnLast", "尾页", "尾页", [this] { SetPageIndex(m_pageCount); });
  m_separators["navigation"] = m_toolBar->addSeparator();

  TvoDrawPanel* panel = m_scrollBox->Panel();
  panel->setCursor(ZoomCursor(true));
  // A click on the page switches between whole page and 100% (tag 2).
  panel->onMouseUp = [this] { TogglePageZoom(); };
  panel->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(panel, &QWidget::customContextMenuRequested, this,
          [this, panel](const QPoint& at) { m_zoomMenu->popup(panel->mapToGlobal(at)); });
  // With one page of one, every navigation button starts disabled.
  UpdateNavigation();
}

TfrmVoCustomPreview::~TfrmVoCustomPreview() = default;

QAction* TfrmVoCustomPreview::AddButton(const QString& name, const QString& caption,
                                        const QString& hint, std::function<void()> onClick) {
  QAction* action = m_toolBar->addAction(caption);
  action->setObjectName(name);
  action->setToolTip(hint);
  // Exceptions from a button become a warning message instead of leaving the Qt slot.
  connect(action, &QAction::triggered, this, [this, onClick = std::move(onClick)] {
    // No exception leaves the handler: a failure is a message.
    try {
      onClick();
    } catch (const std::exception& e) {
      CurrentUiHost().ShowMessage(e.what(), "提示", MessageIcon::Warning);
    }
  });
  m_actions[name] = action;
  return action;
}

QAction* TfrmVoCustomPreview::Action(const QString& name) const {
  const auto found = m_actions.find(name);
  return found == m_actions.end() ? nullptr : found->second;
}

void TfrmVoCustomPreview::ShowButtons(const std::map<QString, bool>& shown) {
  bool any = false;
  for (const auto& [name, visible] : shown) {
    // Names with no action are ignored, but still count toward keeping the tool bar visible.
    if (QAction* action = Action(name)) action->setVisible(visible);
    any = any || visible;
  }
  auto visible = [&](const QString& name) {
    const auto found = shown.find(name);
    return found != shown.end() && found->second;
  };
  auto separator = [&](const char* group, bool on) {
    // The count check keeps operator[] from inserting a null entry for a group with no separator.
    if (m_separators.count(group)) m_separators[group]->setVisible(on);
  };
  separator("print", visible("btnPrint") || visible("btnCopies"));
  separator("zoom", visible("btnZoom"));
  separator("navigation",
            visible("btnFirst") || visible("btnPrior") || visible("btnNext") || visible("btnLast"));
  separator("export", visible("btnExcel"));
  separator("setup", visible("btnSetup"));
  // The tool bar hides only when no entry asks for a visible button.
  m_toolBar->setVisible(any);
}

void TfrmVoCustomPreview::SetZoom(int tag) {
  // Clamped to 0..8 so the index into the group's actions stays in range.
  m_zoom = std::clamp(tag, 0, kZoomWholePage);
  m_zoomGroup->actions()[m_zoom]->setChecked(true);
  m_scrollBox->Panel()->setCursor(ZoomCursor(ZoomInCursor()));
  RefreshLayout();
}

void TfrmVoCustomPreview::TogglePageZoom() {
  SetZoom(m_zoom == kZoomWholePage ? 2 : kZoomWholePage);
}

void TfrmVoCustomPreview::SetPageCount(int count) {
  m_pageCount = std::max(1, count);
  // Only pulls the index back into range; the page is not redrawn here.
  if (m_pageIndex > m_pageCount) m_pageIndex = m_pageCount;
  UpdateNavigation();
}

void TfrmVoCustomPreview::SetPageIndex(int index) {
  // Example: index 0 becomes 1, and index 9 of 7 pages becomes 7.
  m_pageIndex = std::clamp(index, 1, m_pageCount);
  UpdateNavigation();
  RedrawPage();
}

QString TfrmVoCustomPreview::StatusText() const {
  return QString("第 %1 页，共 %2 页").arg(m_pageIndex).arg(m_pageCount);
}

void TfrmVoCustomPreview::UpdateNavigation() {
  Action("btnFirst")->setEnabled(m_pageIndex >= 2);
  Action("btnPrior")->setEnabled(m_pageIndex >= 2);
  Action("btnNext")->setEnabled(m_pageIndex < m_pageCount);
  Action("btnLast")->setEnabled(m_pageIndex < m_pageCount);
  m_status->setText(StatusText());
}

void TfrmVoCustomPreview::RedrawPage() {
  // A fresh measurer at the report's resolution on each redraw, held in a member while the canvas
  // is built on it.
  m_measurer = std::make_unique<QtTextMeasurer>(m_info.LogPixelsX, m_info.LogPixelsY);
  ReportCanvas canvas(*m_measurer, m_info.LogPixelsX, m_info.LogPixelsY);
  // Called from paint and show events too: a failure is a message and an empty page.
  try {
    if (OnDrawPage) OnDrawPage(canvas, m_pageIndex);
  } catch (const std::exception& e) {
    canvas.Clear();
    CurrentUiHost().ShowMessage(e.what(), "提示", MessageIcon::Warning);
  }
  // The panel keeps a pointer to m_page, which lives as long as the dialog.
  m_page = canvas.TakeList();
  m_scrollBox->Panel()->SetPage(&m_page, m_info.PageWidthPx, m_info.PageHeightPx);
}

void TfrmVoCustomPreview::RefreshLayout() {
  // 64-bit arithmetic: a large page at 200% overflows 32 bits on a high-resolution printer.
  const std::int64_t pageW = std::max(1, m_info.PageWidthPx);
  const std::int64_t pageH = std::max(1, m_info.PageHeightPx);
  const std::int64_t dpi = std::max(1, m_info.DPI);
  const std::int64_t ppi = std::max(1, logicalDpiX());
  const QSize client = m_scrollBox->viewport()->size();
  const std::int64_t cw = client.width(), ch = client.height();
  std::int64_t w = 0, h = 0, left = 8, top = 8, hRange = 0, vRange = 0;
  if (m_zoom < kZoomPageWidth) {
    // Multiplies before dividing to keep precision: 4960 px at 600 dpi, 100% and 96 ppi gives 4960
    // * 100 * 96 / 600 / 100 = 793.
    w = pageW * kZoomScales[m_zoom] * ppi / dpi / 100;
    w = std::max<std::int64_t>(1, w);
    // Height follows the page's aspect ratio.
    h = std::max<std::int64_t>(1, pageH * w / pageW);
    // 16 adds the 8 px margin on each side.
    hRange = w + 16;
    vRange = h + 16;
    // Centred while the viewport is larger than the page, else held 8 px from the edge.
    left = std::max<std::int64_t>(8, (cw - w) / 2);
    top = std::max<std::int64_t>(8, (ch - h) / 2);
  } else if (m_zoom == kZoomPageWidth) {
    const int scrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // Fits the scroll box's width, less 20 px and a vertical scroll bar; hRange stays 0, so only
    // vertical scrolling.
    w = std::max<std::int64_t>(1, m_scrollBox->width() - 20 - scrollBar);
    h = std::max<std::int64_t>(1, pageH * w / pageW);
    vRange = h + 16;
  } else {
    // Fits the height, then falls back to the width when too wide. Example: viewport 600x800 with
    // a 4960x7016 page gives h 784 and w 554, which fits within 584, so left is 23 and top 8. No
    // scrolling here.
    h = std::max<std::int64_t>(1, ch - 16);
    w = std::max<std::int64_t>(1, h * pageW / pageH);
    if (w > cw - 16) {
      w = std::max<std::int64_t>(1, cw - 16);
      h = std::max<std::int64_t>(1, w * pageH / pageW);
    }
    left = (cw - w) / 2;
    top = (ch - h) / 2;
  }
  auto clampInt = [](std::int64_t v) {
    // Kept within ±2^30 before narrowing to int for Place.
    return static_cast<int>(std::clamp<std::int64_t>(v, -(1 << 30), 1 << 30));
  };
  m_scrollBox->Place(clampInt(left), clampInt(top), clampInt(w), clampInt(h), clampInt(hRange),
                     clampInt(vRange));
}

void TfrmVoCustomPreview::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The page is drawn on the first show only; later shows only lay out again.
  if (m_firstActivation) {
    m_firstActivation = false;
    RedrawPage();
  }
  RefreshLayout();
}

void TfrmVoCustomPreview::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  RefreshLayout();
}

void TfrmVoCustomPreview::keyPressEvent(QKeyEvent* event) {
  QScrollBar* v = m_scrollBox->verticalScrollBar();
  QScrollBar* h = m_scrollBox->horizontalScrollBar();
  const bool ctrl = event->modifiers() & Qt::ControlModifier;
  // A page step is the viewport less one single step, so one step of the previous view stays
  // visible.
  const int pageV = m_scrollBox->viewport()->height() - v->singleStep();
  const int pageH = m_scrollBox->viewport()->width() - h->singleStep();
  switch (event->key()) {
    case Qt::Key_PageUp:
      // QScrollBar::setValue clamps to the range, so stepping past either end stops there.
      v->setValue(ctrl ? v->minimum() : v->value() - pageV);
      break;
    case Qt::Key_PageDown:
      v->setValue(ctrl ? v->maximum() : v->value() + pageV);
      break;
    case Qt::Key_Up:
      v->setValue(v->value() - (ctrl ? pageV : v->singleStep()));
      break;
    case Qt::Key_Down:
      v->setValue(v->value() + (ctrl ? pageV : v->singleStep()));
      break;
    case Qt::Key_Home:
      h->setValue(h->minimum());
      if (ctrl) v->setValue(v->minimum());
      break;
    case Qt::Key_End:
      h->setValue(h->maximum());
      if (ctrl) v->setValue(v->maximum());
      break;
    case Qt::Key_Left:
      h->setValue(h->value() - (ctrl ? pageH : h->singleStep()));
      break;
    case Qt::Key_Right:
      h->setValue(h->value() + (ctrl ? pageH : h->singleStep()));
      break;
    default:
      // Keys not handled here go to QDialog.
      QDialog::keyPressEvent(event);
  }
}

// ---------------------------------------------------------------- spreadsheet preview

TfrmVoF1BookPreview::TfrmVoF1BookPreview(QWidget* parent, TvoF1BookReport& report)
    : TfrmVoCustomPreview(parent, report.Info()), m_report(report) {
  setObjectName("frmVoF1BookPreview");
  setWindowTitle(ToQString(report.PreviewFormCaption));
  AddButton("btnExcel", "导出", "导出", [this] { ExportClick(); });
  AddButton("btnSetup", "设置", "设置", [this] { SetupClick(); });
  AddButton("btnClose", "退出", "退出", [this] { close(); });
  OnDrawPage = [this](ReportCanvas& canvas, int pageIndex) {
    m_report.DrawPage(canvas, pageIndex, 2);
  };
  const TvoPreviewbuttons& b = report.PreviewButtons;
  // Each PreviewButtons bit sets one button's visibility; btnClose belongs to no separator group.
  ShowButtons({{"btnPrint", b.test(xpbPrint)},
               {"btnCopies", b.test(xpbCopies)},
               {"btnExcel", b.test(xpbExcel)},
               {"btnZoom", b.test(xpbZoom)},
               {"btnFirst", b.test(xpbFirst)},
               {"btnPrior", b.test(xpbPrior)},
               {"btnNext", b.test(xpbNext)},
               {"btnLast", b.test(xpbLast)},
               {"btnSetup", b.test(xpbSetup)},
               {"btnClose", b.test(xpbClose)}});
  // Counts pages after the buttons exist, since UpdateNavigation reaches the navigation actions.
  SetPageCount(report.PageCount());
}

bool TfrmVoF1BookPreview::HasPrinter() {
  TvoPrintDevice& device = Info().Device();
  // A set output file counts as a destination even with no printer installed.
  if (device.HasPrinters() || !device.FileName().empty()) return true;
  CurrentUiHost().ShowMessage("系统没有安装打印机", "提示", MessageIcon::Information);
  return false;
}

void TfrmVoF1BookPreview::PrintClick() {
  if (!HasPrinter()) return;
  if (OnBeforePrint) OnBeforePrint();
  Info().SetJobTitle(m_report.PrinterTitle);
  m_report.Print(true);
  // Redraws after the job, as the report may have changed while printing.
  RedrawPage();
}

bool TfrmVoF1BookPreview::AskPrinter(PrintChoice& choice) {
  // A chooser that has been set replaces the platform dialog.
  if (choosePrinter) return choosePrinter(choice);
  QPrinter printer(QPrinterInfo::printerInfo(ToQString(Info().Device().Device())));
  // The dialog shows the report's paper and orientation.
  TvoDevMode devMode;
  // Only the paper size field is marked for the report to fill in.
  devMode.fields = kDmPaperSize;
  m_report.ApplyPaperToPlatformPrinter(devMode);
  ApplyDevMode(printer, devMode);
  // The dialog opens with the caller's page range.
  printer.setFromTo(choice.fromPage, choice.toPage);
  QPrintDialog dialog(&printer, this);
  dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
  dialog.setMinMax(1, PageCount());
  if (dialog.exec() != QDialog::Accepted) return false;
  // A PDF file counts only when the dialog chose PDF output and gave a file name.
  if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
    choice.fileName = printer.outputFileName().toStdString();
  choice.printer = printer.printerName().toStdString();
  choice.copies = printer.copyCount();
  // Maps the dialog's sides to 1 long edge, 2 short edge, else 0; this path always sets duplex.
  choice.duplex = printer.duplex() == QPrinter::DuplexLongSide    ? 1
                  : printer.duplex() == QPrinter::DuplexShortSide ? 2
                                                                  : 0;
  // With all pages chosen, fromPage and toPage keep the caller's 1..PageCount.
  if (printer.printRange() == QPrinter::PageRange) {
    choice.fromPage = printer.fromPage();
    choice.toPage = printer.toPage();
  }
  return true;
}

void TfrmVoF1BookPreview::CopiesClick() {
  if (!HasPrinter()) return;
  PrintChoice choice;
  choice.toPage = PageCount();
  if (!AskPrinter(choice)) return;
  TvoPrintDevice& device = Info().Device();
  // The job goes where the dialog says: its file, else its printer, never another one. A file
  // is laid out as the job writes it, and the device goes back to its own output afterwards.
  struct OutputBack {
    TfrmVoF1BookPreview& preview;
    TvoPrintDevice& device;
    std::optional<std::string> kept;
    ~OutputBack() {
      if (!kept) return;
      device.SetFileName(*kept);
      try {
        preview.Info().Refresh();
        preview.RefreshLayout();
      } catch (const std::exception& e) {
        LogMessage(std::string("the preview keeps the file's layout: ") + e.what());
      }
    }
  } back{*this, device, std::nullopt};
  if (!choice.fileName.empty()) {
    back.kept = device.FileName();
    // The chosen PDF file replaces the device's output for this job.
    device.SetFileName(choice.fileName);
  } else if (!choice.printer.empty()) {
    const int index = device.IndexOfPrinter(choice.printer);
    if (index < 0) {
      CurrentUiHost().ShowMessage("打印失败！\n没有找到打印机 " + choice.printer, "提示",
                                  MessageIcon::Warning);
      return;
    }
    // Switches printers only when the chosen one differs from the current device.
    if (device.Device() != device.Printers()[static_cast<std::size_t>(index)].device)
      device.SetPrinterIndex(index);
    if (!device.FileName().empty()) {
      back.kept = device.FileName();
      // Clears any output file so the job goes to the printer; the destructor puts it back.
      device.SetFileName({});
    }
  }
  // The restore subtracts one from this value to reach SetDuplex's 0..2 scale; with no devmode, 1
  // restores 0.
  const int keptDuplex = device.DevMode() ? device.DevMode()->duplex : 1;
  // The report's paper and orientation go to the printer chosen, after the dialog.
  Info().Refresh();
  m_report.ApplyPaperToDevice();
  device.SetCopies(std::max(1, choice.copies));
  if (choice.duplex) device.SetDuplex(*choice.duplex);
  Info().SetJobTitle(m_report.PrinterTitle);
  RefreshLayout();
  if (OnBeforePrint) OnBeforePrint();
  if (choice.fileName.empty()) {
    m_report.PrintRange(choice.fromPage, choice.toPage, true, "打印失败！");
  } else {
    m_report.PrintRangeToFile(choice.fileName, choice.fromPage, choice.toPage, true, "打印失败！");
  }
  // One copy and the kept sides again, so a later print button job is not affected.
  device.SetCopies(1);
  if (choice.duplex) device.SetDuplex(keptDuplex - 1);
  RedrawPage();
}

std::string TfrmVoF1BookPreview::AskExportFile() {
  // As the window's "输出": the home's export folder and the roster's name.
  const std::string title = m_report.ExportName.empty() ? "花名册" : m_report.ExportName;
  const std::string offered =
      (std::filesystem::path(PublicVar().GetExportDir()) / (title + ".xlsx")).string();
  if (chooseExportFile) return chooseExportFile(offered);
  const QString name =
      QFileDialog::getSaveFileName(this, "导出到 Excel", ToQString(offered), "Excel 文件(*.xlsx)");
  if (name.isEmpty()) return {};
  std::string path = name.toStdString();
  // Appends the extension when missing: "roster" becomes "roster.xlsx".
  if (!name.endsWith(".xlsx", Qt::CaseInsensitive)) path += ".xlsx";
  return path;
}

void TfrmVoF1BookPreview::ExportClick() {
  const std::string path = AskExportFile();
  if (path.empty()) return;
  if (m_report.ExportToExcelBook(path))
    CurrentUiHost().ShowMessage("成功的输出文件到\r\n" + path, "输出", MessageIcon::Information);
  else
    CurrentUiHost().ShowMessage("输出失败\n" + m_report.ExportError(), "输出",
                                MessageIcon::Information);
}

void TfrmVoF1BookPreview::SetupClick() {
  // A cancelled setup leaves page count, layout and page unchanged.
  if (!m_report.ExecutePageSetup()) return;
  SetPageCount(m_report.PageCount());
  RefreshLayout();
  RedrawPage();
}

// ---------------------------------------------------------------- the windows of the engine

namespace {

class QtReportWindows : public ReportWindows {
 public:
  void Preview(TvoF1BookReport& report) override {
    // Modal; the dialog is destroyed when exec returns.
    TfrmVoF1BookPreview preview(QApplication::activeWindow(), report);
    preview.setWindowState(Qt::WindowMaximized);
    preview.exec();
  }
  bool PageSetup(TvoF1BookReport& report) override {
    return RunPageSetupDialog(report, QApplication::activeWindow());
  }
};

}  // namespace

void InstallQtReportWindows() {
  // Makes these windows and the Qt wait window the current ones the report engine calls.
  SetCurrentReportWindows(std::make_shared<QtReportWindows>());
  SetCurrentPrintWait(std::make_shared<QtPrintWait>());
}

}  // namespace tolvaren
