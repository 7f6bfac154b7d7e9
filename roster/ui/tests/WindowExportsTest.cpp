#include <gtest/gtest.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <QWindow>

#include "controls/wizard/WizardBar.h"
#include "demo/DemoDatabase.h"
#include "foundation/rights/Privilege.h"
#include "foundation/seams/SysInfo.h"
#include "foundation/session/PublicVars.h"
#include "foundation/session/WideString.h"
#include "include/Tolvaren.h"
#include "platform/db/SqliteConnection.h"
#include "platform/files/FileLock.h"
#include "platform/sheet/NumberShown.h"
#include "platform/sheet/SheetTypes.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/view/QtTextMeasure.h"
#include "platform/sheet/view/SheetGeometry.h"
#include "platform/sheet/view/TF1BookView.h"
#include "platform/sheet/view/tests/TestApp.h"
#include "report/book/F1BookReport.h"
#include "report/device/PrintDevice.h"
#include "report/ui/QtPrintBackend.h"
#include "report/ui/QtReportPainter.h"
#include "roster/session/ModuleMode.h"
#include "roster/ui/design/TolvarenDesignForm.h"
#include "roster/ui/design/TolvarenOpenSaveForm.h"
#include "roster/ui/main/TolvarenMainForm.h"
#include "roster/ui/pickers/ItemPickerFrames.h"
#include "roster/ui/refresh/TolvarenRefreshForm.h"
#include "roster/ui/tests/ModalDriver.h"
#include "roster/ui/wizard/HMCWizardForm.h"
#include "testsupport/CallScope.h"

namespace tolvaren {
namespace {

// The window exports called as the host calls them, on the demo database with its samples.
class WindowExportsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::TestApp();
    info_ = std::make_shared<FixedSysInfo>();
    info_->home = std::filesystem::temp_directory_path() /
                  ("tolvaren-window-exports-" +
                   std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
    std::filesystem::remove_all(info_->home);
    std::filesystem::create_directories(info_->home / "data");
    call_ = std::make_unique<testsupport::CallScope>(info_, nullptr);
    db::DemoOptions options;
    options.persons = 20;
    options.computerName = info_->computer;
    options.sampleRosters = true;
    db::BuildDemoDatabase(info_->home / "data" / "demo.db", options);
    record_.CommParam.ServerName = wide::Allocate("sqlite:");
    record_.CommParam.DatabaseName = wide::Allocate("demo");
    record_.CommParam.UserName = wide::Allocate("SA");
  }
  void TearDown() override {
    for (char16_t* s : {record_.CommParam.ServerName, record_.CommParam.DatabaseName,
                        record_.CommParam.UserName, record_.MCIDList, record_.Condition})
      wide::Free(s);
    FreePrivilege();
    SetModuleMode(ModuleMode::Roster);
    call_.reset();
    std::filesystem::remove_all(info_->home);
  }

  int FirstRosterID() const {
    db::SqliteConnection connection(info_->home / "data" / "demo.db");
    return static_cast<int>(db::QueryAll(connection, "SELECT MIN(MCID) FROM Pub_MCExInfo")
                                .rows.at(0)
                                .at(0)
                                .AsInteger());
  }

  std::shared_ptr<FixedSysInfo> info_;
  std::unique_ptr<testsupport::CallScope> call_;
  TTolvarenParam record_{};
};

TEST_F(WindowExportsTest, MainFormListsTheChosenRostersAndReturnsWhenClosed) {
  std::string ids;
  {
    db::SqliteConnection connection(info_->home / "data" / "demo.db");
    for (const char* name : {"人员名单", "工资统计表"}) {
      const auto rows = db::QueryAll(
          connection, std::string("SELECT MCID FROM Pub_MCExInfo WHERE MCName = '") + name + "'");
      ids += (ids.empty() ? "" : ",x,") + rows.rows.at(0).at(0).AsText();
    }
  }
  // "x" is no roster id and is dropped; the two ids limit the list.
  record_.MCIDList = wide::Allocate(ids);
  QStringList listed;
  QString title;
  bool modal = false;
  testing::WhenModal([&](QWidget* w) {
    auto* form = qobject_cast<TfrmTolvarenMain*>(w);
    ASSERT_NE(form, nullptr);
    modal = form->isModal();
    title = form->windowTitle();
    for (int i = 0; i < form->cboVUV()->count(); ++i) listed << form->cboVUV()->itemText(i);
    form->close();
  });
  ShowTolvarenMainForm(&record_);
  EXPECT_TRUE(modal);
  EXPECT_EQ(title, QStringLiteral("高级花名册"));
  EXPECT_EQ(listed, (QStringList{QStringLiteral("人员名单"), QStringLiteral("工资统计表")}));
}

// With automatic refresh the window opens on the start roster filled; no start roster (-1) means
// the first one listed.
TEST_F(WindowExportsTest, MainFormOpensTheStartRosterFilled) {
  int first = 0, salaries = 0;
  {
    db::SqliteConnection connection(info_->home / "data" / "demo.db");
    auto id = [&](const char* name) {
      return static_cast<int>(
          db::QueryAll(connection,
                       std::string("SELECT MCID FROM Pub_MCExInfo WHERE MCName = '") + name + "'")
              .rows.at(0)
              .at(0)
              .AsInteger());
    };
    first = id("人员名单");
    salaries = id("工资统计表");
  }
  for (const auto& [start, shown] :
       {std::pair{-1, std::string("人员名单")}, std::pair{salaries, std::string("工资统计表")}}) {
    record_.MCID = start;
    record_.AutoRefresh = 1;
    std::string opened;
    int rows = 0;
    testing::WhenModal([&](QWidget* w) {
      auto* form = qobject_cast<TfrmTolvarenMain*>(w);
      ASSERT_NE(form, nullptr);
      TF1Book6& sheet = form->Session().F1Book();
      const int layoutRows = sheet.MaxRow();
      EXPECT_TRUE(testing::WaitUntil("the automatic refresh to fill " + shown,
                                     [&] { return sheet.MaxRow() > layoutRows; }));
      opened = form->Session().CurrentMCName();
      rows = sheet.MaxRow() - layoutRows;
      form->close();
    });
    ShowTolvarenMainForm(&record_);
    EXPECT_EQ(opened, shown) << start;
    EXPECT_GT(rows, 0) << "not filled: " << start;
  }
  EXPECT_GT(first, 0);
}

// The host's condition on the roster list: blanks are no condition; one that does not parse is
// named to the operator, and no window opens.
TEST_F(WindowExportsTest, TheHostsListConditionBlankOrUnparsable) {
  auto listed = [&] {
    int count = -1;
    testing::WhenModal([&](QWidget* w) {
      auto* form = qobject_cast<TfrmTolvarenMain*>(w);
      ASSERT_NE(form, nullptr);
      count = form->cboVUV()->count();
      form->close();
    });
    ShowTolvarenMainForm(&record_);
    return count;
  };
  const int all = listed();
  ASSERT_GT(all, 0);
  record_.Condition = wide::Allocate("   ");
  EXPECT_EQ(listed(), all);

  wide::Free(record_.Condition);
  record_.Condition = wide::Allocate("MCName = ");
  QString said;
  testing::WhenModal([&](QWidget* w) {
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr) << w->metaObject()->className();
    said = box->text();
    box->close();
  });
  ShowTolvarenMainForm(&record_);
  // In the operator's words alone; the database's are logged.
  EXPECT_EQ(said.toStdString(), "主程序给出的花名册条件“MCName = ”无法执行，不能列出花名册。");
}

// The host's window owns every window of a call: the main window, and a message shown before
// any window of ours. An id that is no window is logged. Runs on an X display (the xvfb run of
// these tests); Qt's offscreen platform has no foreign windows.
TEST_F(WindowExportsTest, TheHostsWindowOwnsTheCallsWindows) {
  if (QGuiApplication::platformName() != QLatin1String("xcb"))
    GTEST_SKIP() << "needs an X display: run by WindowOwnershipOnX11 under xvfb-run";
  QWidget host;
  host.setWindowTitle(QStringLiteral("主程序"));
  host.resize(300, 200);
  host.show();
  QApplication::processEvents();
  const WId id = host.winId();
  record_.CommParam.AppHandle = id;
  auto owner = [](QWidget* w) -> WId {
    QWindow* parent = w->windowHandle() ? w->windowHandle()->transientParent() : nullptr;
    return parent ? parent->winId() : 0;
  };
  // What the window manager reads (and xprop shows): WM_TRANSIENT_FOR of the window once shown.
  auto xOwner = [](QWidget* w) -> WId {
    // Qt sets the property before it maps the window, so an exposed window has it.
    EXPECT_TRUE(testing::WaitUntil("the window to be exposed", [&] {
      return w->windowHandle() && w->windowHandle()->isExposed();
    }));
    xcb_connection_t* x = qApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    xcb_get_property_reply_t* reply =
        xcb_get_property_reply(x,
                               xcb_get_property(x, 0, static_cast<xcb_window_t>(w->winId()),
                                                XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1),
                               nullptr);
    WId found = 0;
    if (reply && xcb_get_property_value_length(reply) == 4)
      found = *static_cast<xcb_window_t*>(xcb_get_property_value(reply));
    std::free(reply);
    return found;
  };
  WId mainOwner = 0;
  WId mainXOwner = 0;
  WId mainWindow = 0;
  WId modifiedXOwner = 0;
  testing::WhenModal([&](QWidget* w) {
    mainOwner = owner(w);
    mainXOwner = xOwner(w);
    mainWindow = w->winId();
    // The designer that "修改" opens is the main window's.
    testing::WhenModal([&](QWidget* designer) {
      EXPECT_NE(qobject_cast<TfrmTolvarenDesign*>(designer), nullptr)
          << designer->metaObject()->className();
      modifiedXOwner = xOwner(designer);
      designer->close();
    });
    auto* main = qobject_cast<TfrmTolvarenMain*>(w);
    ASSERT_NE(main, nullptr);
    main->Action(QStringLiteral("actVUVModify"))->trigger();
    w->close();
  });
  ShowTolvarenMainForm(&record_);
  EXPECT_EQ(mainOwner, id);
  EXPECT_EQ(mainXOwner, id);
  EXPECT_NE(mainWindow, 0u);
  EXPECT_EQ(modifiedXOwner, mainWindow);

  record_.Condition = wide::Allocate("MCName = ");
  WId boxOwner = 0;
  testing::WhenModal([&](QWidget* w) {
    boxOwner = owner(w);
    w->close();
  });
  ShowTolvarenMainForm(&record_);
  EXPECT_EQ(boxOwner, id);

  // The designer is a main window too.
  wide::Free(record_.Condition);
  record_.Condition = nullptr;
  WId designerXOwner = 0;
  testing::WhenModal([&](QWidget* w) {
    designerXOwner = xOwner(w);
    w->close();
  });
  int32_t mcid = 1;
  EXPECT_TRUE(ShowPXTolvarenForm(&record_.CommParam, &mcid));
  EXPECT_EQ(designerXOwner, id);
  SetModuleMode(ModuleMode::Roster);

  const auto log = info_->home / "tolvaren.log";
  std::filesystem::remove(log);
  record_.CommParam.AppHandle = 0x7ffffff0;
  WId strayOwner = 1;
  testing::WhenModal([&](QWidget* w) {
    strayOwner = owner(w);
    w->close();
  });
  ShowTolvarenMainForm(&record_);
  EXPECT_EQ(strayOwner, 0u);
  std::ifstream in(log);
  const std::string logged((std::istreambuf_iterator<char>(in)), {});
  EXPECT_NE(logged.find("the host's window " + std::to_string(0x7ffffff0) + " is no window"),
            std::string::npos)
      << logged;
}

TEST_F(WindowExportsTest, RefreshFormHandsBackTheNewSourceOnOkOnly) {
  char16_t* passed = wide::Allocate("\"PersonClass=02\r\n\"");
  char16_t* source = passed;
  testing::WhenModal([](QWidget* w) {
    auto* form = qobject_cast<TfrmTolvarenRefresh*>(w);
    ASSERT_NE(form, nullptr);
    form->Button1()->click();
  });
  EXPECT_TRUE(ShowTolvarenRefreshForm(&record_.CommParam, &source));
  ASSERT_NE(source, passed);  // a new string of the library's; the host's stays the host's
  EXPECT_EQ(wide::Read(source).substr(0, 28), "\"PersonClass=02\r\n\",IsHighSea");
  TolvarenFreeString(source);

  source = passed;
  testing::WhenModal([](QWidget* w) {
    auto* form = qobject_cast<TfrmTolvarenRefresh*>(w);
    ASSERT_NE(form, nullptr);
    form->Button2()->click();
  });
  EXPECT_FALSE(ShowTolvarenRefreshForm(&record_.CommParam, &source));
  EXPECT_EQ(source, passed);
  wide::Free(passed);
}

// The designer step of a new roster: a caption typed, saved as "培训名册", closed.
void DesignAndSave(QWidget* w) {
  auto* form = qobject_cast<TfrmTolvarenDesign*>(w);
  ASSERT_NE(form, nullptr);
  EXPECT_TRUE(form->Info().IsNew());
  EXPECT_EQ(form->Info().UseModal, ",人员管理,");
  form->Sheet().SetText(4, 1, "新表");
  form->Info().Modified = true;
  testing::WhenModal([](QWidget* dialog) {
    auto* list = qobject_cast<TfrmTolvarenOpenSave*>(dialog);
    ASSERT_NE(list, nullptr);
    list->edtName()->setText(QStringLiteral("培训名册"));
    list->Button1()->click();
    // "保存完毕"
    testing::WhenModal([](QWidget* box) { box->close(); });
  });
  form->Action(QStringLiteral("actFileSave"))->trigger();
  form->close();
}

TEST_F(WindowExportsTest, PxDesignerOpensTheGivenRosterOrReturnsTheNewOnesId) {
  {
    db::SqliteConnection connection(info_->home / "data" / "demo.db");
    connection.Execute("UPDATE Pub_MCExInfo SET MCID = 7 WHERE MCID = 2");
    connection.Execute("UPDATE Pub_MCEXCondition SET MCID = 7 WHERE MCID = 2");
  }
  std::string opened;
  bool modal = false;
  testing::WhenModal([&](QWidget* w) {
    auto* form = qobject_cast<TfrmTolvarenDesign*>(w);
    ASSERT_NE(form, nullptr);
    modal = form->isModal();
    opened = form->Info().MCName + ":" + std::to_string(form->Info().MCID);
    form->close();
  });
  int32_t mcid = 7;
  EXPECT_TRUE(ShowPXTolvarenForm(&record_.CommParam, &mcid));
  EXPECT_TRUE(modal);
  EXPECT_EQ(opened.substr(opened.find(':')), ":7");
  EXPECT_EQ(mcid, 7);

  // A new roster, saved in the designer under a name; its id comes back. The wizard comes first
  // and is cancelled.
  testing::WhenShownOver<THMCWizardForm>([](THMCWizardForm& wizard) {
    testing::WhenModal(DesignAndSave);
    wizard.reject();
  });
  mcid = -1;
  EXPECT_TRUE(ShowPXTolvarenForm(&record_.CommParam, &mcid));
  db::SqliteConnection connection(info_->home / "data" / "demo.db");
  const auto rows = db::QueryAll(
      connection, "SELECT MCID, OwnerUser, IsPublic FROM Pub_MCExInfo WHERE MCName = '培训名册'");
  ASSERT_EQ(rows.rows.size(), 1u);
  EXPECT_EQ(mcid, rows.rows[0][0].AsInteger());
  EXPECT_EQ(rows.rows[0][1].AsText(), "PXDavirEzozuzoUser");
  EXPECT_EQ(rows.rows[0][2].AsInteger(), 0);
}

// Every text of every page of a sheet printed as --print-pdf prints it, with the printer's fonts.
std::vector<TextItem> PrintedTexts(TF1Book6& sheet, const std::filesystem::path& pdf) {
  TvoPrintDevice device(std::make_shared<QtPrintBackend>());
  device.SetFileName(pdf.string());
  TReportInfo info(device);
  TvoF1BookReport report(info);
  report.F1Book = &sheet;
  const auto& setup = sheet.PrintSetup();
  report.LoadPrintSettings(setup ? setup->reportSettings : std::string());
  report.SetMaxRow(sheet.MaxRow());
  report.SetMaxCol(sheet.MaxCol());
  report.SetFixedRow(sheet.FixedRows());
  info.Refresh();
  report.CalcPages();
  std::vector<TextItem> texts;
  for (int page = 1; page <= report.PageCount(); ++page) {
    ReportCanvas& canvas = device.Canvas();
    canvas.Clear();
    report.DrawPage(canvas, page, kDrawTargetPrinter);
    for (const auto& item : canvas.List().items)
      if (const auto* text = std::get_if<TextItem>(&item)) texts.push_back(*text);
  }
  return texts;
}

// The data-file export fits columns (and rows) as the window's refresh does when the roster's
// stored choices ask for it, which the sample rosters' defaults do: in the data file the host is
// handed, every value on one line is as wide as the window's fonts measure it at most, within its
// column or merged area (wrapped texts wrap inside their cells instead); and its print draws
// every text whole within its cell, no number as marks.
TEST_F(WindowExportsTest, TheDataFileAndItsPrintHoldEveryValueWhole) {
  std::vector<std::pair<int, std::string>> rosters;
  {
    db::SqliteConnection connection(info_->home / "data" / "demo.db");
    for (const auto& row :
         db::QueryAll(connection, "SELECT MCID, MCName FROM Pub_MCExInfo ORDER BY MCID").rows)
      rosters.emplace_back(static_cast<int>(row.at(0).AsInteger()), row.at(1).AsText());
  }
  ASSERT_EQ(rosters.size(), 4u);
  const QtTextMeasure& measure = QtTextMeasure::Instance();
  for (const auto& [mcid, name] : rosters) {
    SCOPED_TRACE(name);
    record_.MCID = mcid;
    int32_t maxRow = 0, maxCol = 0, fixedRows = 0;
    TolvarenWideString fileName = nullptr;
    ShowRefreshDataForm2(&record_, &maxRow, &maxCol, &fixedRows, &fileName);
    const std::string path = wide::Read(fileName);
    wide::Free(fileName);
    ASSERT_GT(maxRow, 0);
    TF1Book6 sheet;
    sheet.Read(path);
    int checked = 0;
    for (int r = 1; r <= sheet.MaxRow(); ++r)
      for (int c = 1; c <= sheet.MaxCol(); ++c) {
        const auto area = sheet.MergedArea(r, c);
        if (area && (area->row1 != r || area->col1 != c)) continue;
        const CellStyle& style = sheet.StyleAt(r, c);
        const std::string shown = sheet.FormattedText(r, c);
        if (shown.empty() || style.wrap) continue;
        int width = 0;
        for (int k = c; k <= (area ? area->col2 : c); ++k) width += sheet.ColWidth(k);
        const FontSpec font{style.fontName, style.fontSize, style.bold, style.italic};
        for (std::size_t start = 0, end = 0; end != std::string::npos; start = end + 1) {
          end = shown.find('\n', start);
          const std::string line = shown.substr(start, end - start);
          EXPECT_LE(measure.TextWidth(line, font), width)
              << "row " << r << ", column " << c << ": " << line;
          ++checked;
        }
      }
    EXPECT_GT(checked, maxRow) << "too few values checked";

    const std::vector<TextItem> printed = PrintedTexts(sheet, info_->home / "roster.pdf");
    const QtTextMeasurer printer(QtPrintBackend::kFileDpi, QtPrintBackend::kFileDpi);
    int whole = 0;
    for (const TextItem& t : printed) {
      EXPECT_LE(t.x + printer.TextWidth(t.text, t.font), t.clip.right) << t.text;
      EXPECT_NE(t.text.find_first_not_of('#'), std::string::npos) << "a number shown as marks";
      whole += t.x + printer.TextWidth(t.text, t.font) <= t.clip.right;
    }
    EXPECT_GT(whole, maxRow) << "too few texts printed";
  }
}

// The fill writes dates as text under a date format. Narrowed by ten pixels, the person list's
// birth date column shows "#" marks, never a cut date, in the window and on the page (the
// preview's and the PDF's): a date is a number to its reader, whatever its stored type.
TEST_F(WindowExportsTest, ANarrowedDateColumnShowsMarksInTheWindowAndOnThePage) {
  {
    db::SqliteConnection connection(info_->home / "data" / "demo.db");
    record_.MCID = static_cast<int>(
        db::QueryAll(connection, "SELECT MCID FROM Pub_MCExInfo WHERE MCName = '人员名单'")
            .rows.at(0)
            .at(0)
            .AsInteger());
  }
  int32_t maxRow = 0, maxCol = 0, fixedRows = 0;
  TolvarenWideString fileName = nullptr;
  ShowRefreshDataForm2(&record_, &maxRow, &maxCol, &fixedRows, &fileName);
  const std::string path = wide::Read(fileName);
  wide::Free(fileName);
  TF1Book6 sheet;
  sheet.Read(path);
  int dateCol = 0, firstDate = 0;
  for (int c = 1; c <= sheet.MaxCol(); ++c)
    for (int r = 1; r <= sheet.MaxRow() && !dateCol; ++r)
      if (sheet.Text(r, c) == "出生日期") dateCol = c;
  ASSERT_GT(dateCol, 0);
  std::vector<std::string> dates;
  for (int r = 1; r <= sheet.MaxRow(); ++r) {
    const std::string text = sheet.Text(r, dateCol);
    if (sheet.CellType(r, dateCol) == kCellText && text.size() == 10 && text[4] == '-') {
      if (dates.empty()) firstDate = r;
      dates.push_back(text);
    }
  }
  ASSERT_GT(dates.size(), 10u) << "no dates filled";
  sheet.SetColWidth(dateCol, sheet.ColWidth(dateCol) - 150);

  // The window: the first date's cell looks as the marks do, written as text over the next
  // date.
  TF1BookView view(sheet);
  const int reference = firstDate + 1;
  const std::string marks = NumberMarks(sheet, firstDate, dateCol, dateCol);
  ASSERT_EQ(marks.find_first_not_of('#'), std::string::npos);
  ASSERT_EQ(sheet.RowHeight(reference), sheet.RowHeight(firstDate));
  sheet.SetText(reference, dateCol, marks);
  sheet.SetActiveCell(1, 1);
  sheet.SetTopRow(firstDate - 1);
  view.setFrameShape(QFrame::NoFrame);
  view.resize(1000, 2000);
  view.show();
  const QImage shot = view.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
  const SheetGeometry g = view.Geometry();
  const auto col = g.ColSpan(dateCol), date = g.RowSpan(firstDate), ref = g.RowSpan(reference);
  ASSERT_TRUE(col && date && ref) << "the cells are not in view";
  int ink = 0;
  for (int y = 0; y < date->size - 1; ++y)
    for (int x = 0; x < col->size - 1; ++x) {
      const QRgb a = shot.pixel(col->pos + x, date->pos + y);
      ASSERT_EQ(a, shot.pixel(col->pos + x, ref->pos + y)) << "the date is not shown as marks";
      ink += qGray(a) < 128;
    }
  EXPECT_GT(ink, 10);

  // The page (the view has given the sheet the window's measure): every date as marks.
  int marked = 0;
  for (const TextItem& t : PrintedTexts(sheet, info_->home / "roster.pdf")) {
    for (const std::string& d : dates) ASSERT_NE(t.text, d) << "a date printed in a cut cell";
    marked += t.text == marks;
  }
  EXPECT_EQ(marked, static_cast<int>(dates.size()));
}

// A data-file call that writes no file, for whatever reason, hands back the name but leaves the
// numeric outs as the host put them, and removes the earlier call's file, so that it never
// passes for this call's result: a missing record and a record whose text cannot be read go
// the same way as a roster that does not exist.
TEST_F(WindowExportsTest, ADataFileCallThatWritesNothingLeavesNoEarlierFile) {
  const std::string dataFile = PublicVar().GetDataFileName();
  const int first = FirstRosterID();
  char16_t* broken = wide::Allocate("x");
  broken[0] = 0xD800;  // a lone surrogate
  struct Case {
    const char* what;
    std::function<const TTolvarenParam*()> record;
  } cases[] = {
      {"no record", [] { return nullptr; }},
      {"a lone surrogate",
       [&] {
         record_.Condition = broken;
         return &record_;
       }},
      {"no such roster",
       [&] {
         record_.MCID = 999;
         return &record_;
       }},
  };
  for (const Case& c : cases) {
    record_.MCID = first;
    record_.Condition = nullptr;
    int32_t maxRow = -1, maxCol = -1, fixedRows = -1;
    TolvarenWideString fileName = nullptr;
    ShowRefreshDataForm2(&record_, &maxRow, &maxCol, &fixedRows, &fileName);
    wide::Free(fileName);
    ASSERT_GT(maxRow, 0) << "the earlier call wrote no file";
    ASSERT_TRUE(std::filesystem::exists(dataFile));

    maxRow = maxCol = fixedRows = -1;
    fileName = nullptr;
    ShowRefreshDataForm2(c.record(), &maxRow, &maxCol, &fixedRows, &fileName);
    EXPECT_EQ(wide::Read(fileName), dataFile) << c.what;
    wide::Free(fileName);
    EXPECT_EQ(maxRow, -1) << c.what;
    EXPECT_EQ(maxCol, -1) << c.what;
    EXPECT_EQ(fixedRows, -1) << c.what;
    EXPECT_FALSE(std::filesystem::exists(dataFile)) << c.what;
  }
  record_.Condition = nullptr;
  wide::Free(broken);
}

// A data-file call that finds the data file's turn held (by a caller stopped inside its call,
// here by this process) logs for whom it waits at once and gives up after the bound, the outs
// untouched.
TEST_F(WindowExportsTest, ADataFileCallWaitsForItsTurnWithinTheBoundAndSaysSo) {
  const std::string dataFile = PublicVar().GetDataFileName();
  record_.MCID = FirstRosterID();
  std::optional<files::FileLock> held(std::in_place, dataFile + ".lock");
  ::setenv("TOLVAREN_HOST_WAIT", "1", 1);
  int32_t maxRow = -1, maxCol = -1, fixedRows = -1;
  TolvarenWideString fileName = nullptr;
  ShowRefreshDataForm2(&record_, &maxRow, &maxCol, &fixedRows, &fileName);
  ::unsetenv("TOLVAREN_HOST_WAIT");
  wide::Free(fileName);
  EXPECT_EQ(maxRow, -1);
  EXPECT_EQ(fixedRows, -1);
  char machine[256] = {};
  ::gethostname(machine, sizeof machine - 1);
  const std::string whom =
      "another call of this home (process " + std::to_string(::getpid()) + " on " + machine + ")";
  std::ifstream in(info_->home / "tolvaren.log");
  const std::string log(std::istreambuf_iterator<char>(in), {});
  EXPECT_NE(log.find("ShowRefreshDataForm2: waiting for " + whom +
                     " to finish with the data file; giving up after 1 s"),
            std::string::npos)
      << log;
  EXPECT_NE(log.find("ShowRefreshDataForm2 failed: gave up after 1 s waiting for " + whom +
                     "; nothing was written"),
            std::string::npos)
      << log;
  held.reset();
  ShowRefreshDataForm2(&record_, &maxRow, &maxCol, &fixedRows, &fileName);
  wide::Free(fileName);
  EXPECT_GT(maxRow, 0);
}

TEST_F(WindowExportsTest, AWorkingConnectionLoadsTheOperatorsRights) {
  wide::Free(record_.CommParam.UserName);
  record_.CommParam.UserName = wide::Allocate("demo");
  // The wizard of the new roster, then the designer.
  testing::WhenModal([](QWidget* wizard) {
    testing::WhenModal([](QWidget* designer) { designer->close(); });
    wizard->close();
  });
  int32_t mcid = -1;
  EXPECT_TRUE(ShowPXTolvarenForm(&record_.CommParam, &mcid));
  ASSERT_NE(Privilege(), nullptr);
  EXPECT_EQ(Privilege()->UserName, "demo");
  EXPECT_FALSE(Privilege()->IsAdmin);
  EXPECT_NE(Privilege()->PersonFilter("PersonID"), "1=0");  // its tables were read
}

TEST_F(WindowExportsTest, TheAddExportsWizardMakesARosterOfThreeItems) {
  bool finished = false;
  testing::WhenShownOver<THMCWizardForm>([&](THMCWizardForm& wizard) {
    EXPECT_EQ(wizard.windowTitle(), QStringLiteral("新建高级花名册向导"));
    TfamListField* picker = wizard.famAllItems();
    const auto choose = [&](const QString& set, const QStringList& codes) {
      picker->cboTables()->setCurrentIndex(picker->cboTables()->findText(set));
      picker->lstItems()->clearSelection();
      for (int i = 0; i < picker->lstItems()->count(); ++i) {
        QListWidgetItem* item = picker->lstItems()->item(i);
        item->setSelected(codes.contains(item->text().section(' ', 0, 0)));
      }
      wizard.actSelectItemsExecute();
    };
    choose(QStringLiteral("A01 基本情况"), {"A0101", "A0107"});
    choose(QStringLiteral("A04 学历"), {"A0405"});
    wizard.lstSelect()->item(2)->setSelected(true);
    wizard.btnUpClick();  // 学历 second
    wizard.wizVUV()->NextButton()->click();
    wizard.lvSelItems()->setCurrentItem(wizard.lvSelItems()->topLevelItem(1));
    wizard.cboHisOption()->setCurrentIndex(0);
    wizard.cboHisOption()->setCurrentIndex(2);  // "最近"
    wizard.wizVUV()->NextButton()->click();
    wizard.findChild<QLineEdit*>(QStringLiteral("edtVUVName"))
        ->setText(QStringLiteral("导出向导名册"));
    // "保存完毕" over the designer (where the window manager put it), then the designer.
    testing::WhenModal([](QWidget* box) {
      EXPECT_TRUE(QTest::qWaitForWindowExposed(box));
      QWidget* owner = box->parentWidget();
      ASSERT_NE(qobject_cast<TfrmTolvarenDesign*>(owner), nullptr);
      EXPECT_TRUE(owner->frameGeometry().contains(box->frameGeometry().center()));
      testing::WhenModal([](QWidget* designer) { designer->close(); });
      box->close();
    });
    finished = true;
    wizard.wizVUV()->NextButton()->click();
  });
  ShowAddTolvarenForm(&record_.CommParam);
  ASSERT_TRUE(finished);
  db::SqliteConnection connection(info_->home / "data" / "demo.db");
  const auto rows = db::QueryAll(
      connection,
      "SELECT c.Row, c.Col, c.ExprType, c.Condition FROM Pub_MCEXCondition c JOIN Pub_MCExInfo i "
      "ON i.MCID = c.MCID WHERE i.MCName = '导出向导名册' ORDER BY c.Col");
  ASSERT_EQ(rows.rows.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows.rows[i][0].AsInteger(), 6);
    EXPECT_EQ(rows.rows[i][1].AsInteger(), i + 1);
    EXPECT_EQ(rows.rows[i][2].AsInteger(), 0);
  }
  EXPECT_NE(rows.rows[1][3].AsText().find("[学历.学历]"), std::string::npos);
  EXPECT_NE(rows.rows[1][3].AsText().find("HisType=8"), std::string::npos);
  EXPECT_NE(rows.rows[2][3].AsText().find("[基本情况.性别]"), std::string::npos);
}

}  // namespace
}  // namespace tolvaren
