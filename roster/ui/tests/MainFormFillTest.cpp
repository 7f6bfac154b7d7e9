#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <tuple>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include "foundation/session/DMConn.h"
#include "foundation/session/PublicVars.h"
#include "platform/db/Connection.h"
#include "platform/files/tests/SizeLimit.h"
#include "platform/sheet/tests/XlsxFacts.h"
#include "platform/sheet/view/TF1BookView.h"
#include "roster/model/MemoryItems.h"
#include "roster/model/RosterStore.h"
#include "roster/session/RefreshParam.h"
#include "roster/ui/main/TolvarenMainForm.h"
#include "roster/ui/refresh/PersonScriptCheck.h"
#include "roster/ui/refresh/TolvarenRefreshForm.h"
#include "roster/ui/tests/UiDemoFixture.h"
#include "siblings/QtSiblingDialogs.h"

namespace tolvaren {
namespace {

using List = std::vector<std::string>;

// The sample rosters of the demo database filled through the window.
class MainFormFillTest : public testing::UiDemoFixture {
 protected:
  void SetUp() override {
    UiDemoFixture::SetUp();
    host_->Clear();  // what storing the samples said
  }
  int RosterId(const std::string& name) {
    return std::stoi(Rows("SELECT MCID FROM Pub_MCExInfo WHERE MCName = '" + name + "'").at(0));
  }
  std::unique_ptr<TfrmTolvarenMain> Window(const std::string& roster) {
    auto form = std::make_unique<TfrmTolvarenMain>();
    form->SetListCondition("1=1");
    form->SelectRoster(RosterId(roster));
    form->actVUVOpenExecute();
    form->resize(1000, 700);
    return form;
  }
  // The history condition of roster mcid's cell at row 6, column 4 asks for a day that does not
  // exist: every fill of that cell fails.
  void StoreImpossibleCellDate(int mcid) {
    const std::string cell =
        " WHERE MCID = " + std::to_string(mcid) + " AND [Row] = 6 AND [Col] = 4";
    auto item = MemoryItemFromText(Rows("SELECT Condition FROM Pub_MCEXCondition" + cell).at(0));
    auto* history = dynamic_cast<TMCConditionItem*>(item.get());
    ASSERT_NE(history, nullptr);
    history->HisCondition =
        "<~condrowcount=~1~><~field0=~A0111~><~compare0=~=~><~value0=~1990-02-30~>";
    DMConn().Connection().Execute("UPDATE Pub_MCEXCondition SET Condition = :C" + cell,
                                  {db::DbValue(MemoryItemToText(*history))});
  }
  // The persons' ids as the host hands them in: quoted, comma separated.
  std::string PersonList(int n) {
    std::string list;
    for (const auto& id :
         Rows("SELECT TOP " + std::to_string(n) + " PersonID FROM A01 ORDER BY DispOrder"))
      list += (list.empty() ? "'" : ",'") + id + "'";
    return list;
  }
  static std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // The visible names of data rows: column 2 from the first data row on.
  static List Column(TF1Book6& sheet, int col, int from, int to) {
    List texts;
    for (int row = from; row <= to; ++row) texts.push_back(sheet.FormattedText(row, col));
    return texts;
  }
};

TEST_F(MainFormFillTest, RefreshForAClassListThenSaveAndReopenWithTheSavedData) {
  auto form = Window("人员名单");
  bool dialogShown = false;
  testing::WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<TfrmTolvarenRefresh*>(w);
    ASSERT_NE(dialog, nullptr);
    dialogShown = true;
    dialog->N1()->trigger();  // every class
    dialog->Button1()->click();
  });
  form->Action("actVUVReFill")->trigger();
  ASSERT_TRUE(dialogShown);
  TF1Book6& sheet = form->Session().F1Book();
  const int persons = std::stoi(Rows("SELECT COUNT(*) FROM A01").at(0));
  // The title and header rows, a row a person, the footer row.
  EXPECT_EQ(sheet.MaxRow(), 2 + persons + 1);
  EXPECT_EQ(sheet.FormattedText(1, 1), "人员名单");
  EXPECT_FALSE(sheet.FormattedText(3, 2).empty());
  EXPECT_EQ(Messages(), List{});
  const std::string firstName = sheet.FormattedText(3, 2);
  const int maxRow = sheet.MaxRow();

  form->Action("actFileSave")->trigger();
  const int mcid = RosterId("人员名单");
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM Pub_MCExInfo WHERE DataRange IS NOT NULL AND MCID = " +
                 std::to_string(mcid))
                .at(0),
            "1");
  form.reset();

  auto again = Window("人员名单");
  TF1Book6& reopened = again->Session().F1Book();
  EXPECT_EQ(reopened.MaxRow(), maxRow);
  EXPECT_EQ(reopened.FormattedText(3, 2), firstName);
}

TEST_F(MainFormFillTest, RefreshForAPersonListNeverShowsTheDialog) {
  auto form = Window("人员名单");
  form->Session().PersonSourceText = PersonList(3);
  form->actVUVReFillExecute();  // a dialog would block here
  TF1Book6& sheet = form->Session().F1Book();
  EXPECT_EQ(sheet.MaxRow(), 2 + 3 + 1);
  const List names = Column(sheet, 2, 3, 5);
  for (const auto& name : names) EXPECT_FALSE(name.empty());
  const List expected =
      Rows("SELECT A0101 FROM A01 WHERE PersonID IN (" + PersonList(3) + ") ORDER BY B0001, A0101");
  EXPECT_EQ(names, expected);
}

// Failures inside the window's handlers are shown and never reach Qt; the window stays usable.
TEST_F(MainFormFillTest, AFailingRefreshIsShownAndTheWindowStaysUsable) {
  auto form = Window("人员名单");
  form->show();
  // Storing the chosen person source fails, as on a full disk.
  {
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open((info_->home / "suite.db").c_str(), &raw), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(raw,
                           "CREATE TRIGGER FullDisk BEFORE UPDATE OF PersonSource ON Pub_MCExInfo "
                           "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(raw);
  }
  testing::WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<TfrmTolvarenRefresh*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->N1()->trigger();
    dialog->Button1()->click();
  });
  ASSERT_NO_THROW(form->Action("actVUVReFill")->trigger());
  List messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("警告:刷新失败\n", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find("disk is full"), std::string::npos) << messages[0];
  EXPECT_TRUE(form->isVisible());
  EXPECT_FALSE(form->pnlProgress()->isVisible());

  // The item check cannot read the catalogue.
  host_->Clear();
  db_->Execute("DROP VIEW View_SM_SetItems");
  form->Session().PersonSourceText = PersonList(2);
  ASSERT_NO_THROW(form->Action("actVUVReFill")->trigger());
  messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("警告:刷新失败\n", 0), 0u) << messages[0];
  EXPECT_FALSE(form->pnlProgress()->isVisible());

  // Opening a roster still works afterwards.
  ASSERT_NO_THROW(form->Action("actVUVOpen")->trigger());
  EXPECT_TRUE(form->SheetShowsCurrentRoster());
  form->close();
}

TEST_F(MainFormFillTest, TheAutomaticRefreshFillsOnceAfterShowing) {
  auto form = Window("人员名单");
  TRosterSession& session = form->Session();
  session.AutoRefresh = true;
  session.PersonSourceText = PersonList(2);
  session.StartMCID = RosterId("人员名单");
  form->show();
  EXPECT_EQ(session.F1Book().MaxRow(), 8);  // not yet: the timer waits 200 ms
  ASSERT_TRUE(
      testing::WaitUntil("the automatic refresh", [&] { return !form->TimerExec().isActive(); }));
  EXPECT_EQ(session.F1Book().MaxRow(), 2 + 2 + 1);
  form->close();
}

// A condition stored with the roster that the server could not run (stored before its values
// were checked) stops the automatic refresh with a message that says what is wrong and where
// to change it; nothing of the server's own text reaches the operator.
TEST_F(MainFormFillTest, AStoredConditionWithAnImpossibleDayIsNamedWithWhereToChangeIt) {
  const int mcid = RosterId("人员名单");
  TTolvarenRefreshParam stored;
  stored.Condition = "<~condrowcount=~1~><~field0=~A0111~><~compare0=~=~><~value0=~1990-02-30~>";
  stored.IsAutoAdjustWidth = false;
  stored.AutoAdjustLineHeight = false;
  Exec("UPDATE Pub_MCExInfo SET PersonSource = '" + stored.SaveToText() +
       "' WHERE MCID = " + std::to_string(mcid));
  auto form = Window("人员名单");
  TRosterSession& session = form->Session();
  session.AutoRefresh = true;
  session.StartMCID = mcid;
  host_->Clear();
  EXPECT_EQ(session.RunAutoRefresh(), RefreshResult::Stopped);
  ASSERT_EQ(host_->Messages().size(), 1u) << ::testing::PrintToString(Messages());
  const std::string text = host_->Messages()[0].text;
  EXPECT_NE(text.find("出生日期 的值“1990-02-30”不是存在的日期"), std::string::npos) << text;
  EXPECT_NE(text.find("点“查询...”改正"), std::string::npos) << text;
  EXPECT_EQ(text.find("Conversion"), std::string::npos) << text;
}

// A person script stored with the roster that cannot be used (a date the server's dates do not
// hold, written before the script took the store's dates) stops the refresh with a Chinese
// message that names the line, so the item and the value, and where to change it; a script the
// server refuses (a text converted to such a date) says where too, and its text goes to the log.
TEST_F(MainFormFillTest, AStoredScriptThatCannotRunIsNamedWithWhereToChangeIt) {
  const int mcid = RosterId("人员名单");
  struct Case {
    const char* script;
    RefreshResult result;
    std::vector<std::string> said;
  };
  const Case cases[] = {
      {"查询条件 := [基本情况.出生日期] > #1752-12-31#",
       RefreshResult::Stopped,
       {"人员条件脚本第 1 行“查询条件 := [基本情况.出生日期] > #1752-12-31#”：日期常量 "
        "#1752-12-31# 超出日期范围 1753-01-01 至 9999-12-31",
        "点“查询...”改正"}},
      {"查询条件 := [基本情况.出生日期] > StrToDate(\"1752-12-31\")",
       RefreshResult::Failed,
       {"刷新失败\n人员表未能建立：数据库不能执行人员条件脚本（高级查询），原因已写入日志",
        "点“查询...”改正"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    TTolvarenRefreshParam stored;
    stored.IsHighSearch = true;
    stored.Condition = c.script;
    stored.IsAutoAdjustWidth = false;
    stored.AutoAdjustLineHeight = false;
    DMConn().Connection().Execute("UPDATE Pub_MCExInfo SET PersonSource = :S WHERE MCID = :I",
                                  {db::DbValue(stored.SaveToText()), db::DbValue(mcid)});
    auto form = Window("人员名单");
    TRosterSession& session = form->Session();
    session.AutoRefresh = true;
    session.StartMCID = mcid;
    host_->Clear();
    EXPECT_EQ(session.RunAutoRefresh(), c.result);
    ASSERT_EQ(host_->Messages().size(), 1u) << ::testing::PrintToString(Messages());
    const std::string text = host_->Messages()[0].text;
    for (const std::string& part : c.said) EXPECT_NE(text.find(part), std::string::npos) << text;
    EXPECT_EQ(text.find("Conversion"), std::string::npos) << text;
  }
}

// A cell's stored history condition that cannot be used names the cell, its item and where it
// is changed: a fault of a value, an item the store lacks, none, or one of another set than the
// cell's item (found before any statement is made), a row count no condition has.
TEST_F(MainFormFillTest, AStoredCellConditionThatCannotBeUsedNamesTheCell) {
  const int mcid = RosterId("人员名单");
  const std::string cell = " WHERE MCID = " + std::to_string(mcid) + " AND [Row] = 6 AND [Col] = 4";
  const std::string stored = Rows("SELECT Condition FROM Pub_MCEXCondition" + cell).at(0);
  struct Case {
    std::string condition;
    std::string reason;
  };
  const Case cases[] = {
      {"<~condrowcount=~1~><~field0=~A0111~><~compare0=~=~><~value0=~1990-02-30~>",
       "查询条件中日期指标 出生日期 的值“1990-02-30”不是存在的日期"},
      {"<~condrowcount=~1~><~field0=~A0199~><~compare0=~=~><~value0=~1~>",
       "查询条件第 1 行的指标 A0199 不在指标库中"},
      {"<~condrowcount=~2~><~field0=~A0111~><~compare0=~<>~><~value0=~~>"
       "<~field1=~~><~compare1=~=~><~value1=~1~>",
       "查询条件第 2 行没有指标"},
      {"<~condrowcount=~1~><~field0=~A0405~><~compare0=~=~><~value0=~1~>",
       "查询条件第 1 行的指标“学历”（A0405）不属于单元格指标所在的指标集 A01"},
      {"<~condrowcount=~-5~>", "查询条件的行数 -5 不正确"},
      {"<~condrowcount=~2147483647~>", "查询条件的行数 2147483647 不正确"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    auto item = MemoryItemFromText(stored);
    auto* history = dynamic_cast<TMCConditionItem*>(item.get());
    ASSERT_NE(history, nullptr);
    history->HisCondition = c.condition;
    DMConn().Connection().Execute("UPDATE Pub_MCEXCondition SET Condition = :C" + cell,
                                  {db::DbValue(MemoryItemToText(*history))});
    auto form = Window("人员名单");
    form->Session().PersonSourceText = PersonList(2);
    host_->Clear();
    form->actVUVReFillExecute();
    ASSERT_EQ(host_->Messages().size(), 1u) << ::testing::PrintToString(Messages());
    EXPECT_EQ(host_->Messages()[0].text,
              "刷新失败\n第 6 行第 4 列（[基本情况.出生日期]）的历史条件不能使用：" + c.reason +
                  "。\n请在花名册设计中选中第 6 行第 4 列，点“定义条件”，再点“条件查询...”改正后保存。");
  }
}

// A roster deleted by another operator while its filled sheet is shown is not saved, and the
// operator is told why and how the sheet can still be kept.
TEST_F(MainFormFillTest, SavingARosterDeletedMeanwhileSaysItIsGone) {
  auto form = Window("人员名单");
  form->Session().PersonSourceText = PersonList(2);
  form->actVUVReFillExecute();
  Exec("DELETE FROM Pub_MCExInfo WHERE MCName = '人员名单'");
  host_->Clear();
  form->Action("actFileSave")->trigger();
  EXPECT_EQ(Messages(), (List{"提示:保存失败：花名册“人员名单”已经不存在（可能已被删除）。\n"
                              "用“输出...”可以保留现在的内容。"}));
}

// A refresh that failed leaves the sheet as far as it got, marked as such: it is neither saved
// nor output, and the roster opens again on what was last saved.
TEST_F(MainFormFillTest, AFailedRefreshIsMarkedAndNeitherSavedNorOutput) {
  const int mcid = RosterId("人员名单");
  ASSERT_NO_FATAL_FAILURE(StoreImpossibleCellDate(mcid));
  auto form = Window("人员名单");
  const int layoutRows = form->Session().F1Book().MaxRow();
  EXPECT_EQ(form->windowTitle(), QStringLiteral("高级花名册"));
  form->Session().PersonSourceText = PersonList(3);
  form->Action("actVUVReFill")->trigger();
  ASSERT_TRUE(form->Session().FillFailed());
  EXPECT_EQ(form->Session().F1Book().MaxRow(), 2 + 3 + 1);  // kept as far as it got
  EXPECT_EQ(form->windowTitle(), QStringLiteral("高级花名册 - 刷新失败，表中数据不完整"));
  form->show();
  QApplication::processEvents();
  EXPECT_TRUE(form->lblFillFailed()->isVisible());
  testing::SaveScreenshot(form->grab().toImage(), "main-window-failed-fill.png");

  host_->Clear();
  form->Action("actFileSave")->trigger();
  ASSERT_EQ(host_->Messages().size(), 1u);
  EXPECT_EQ(host_->Messages()[0].text.rfind("不能保存：上一次刷新失败", 0), 0u);
  EXPECT_EQ(host_->Messages()[0].icon, MessageIcon::Warning);
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM Pub_MCExInfo WHERE DataRange IS NULL AND MCID = " +
                 std::to_string(mcid)),
            List{"1"});

  int saveDialogs = 0;
  form->SetSaveDialog([&](auto&&...) {
    ++saveDialogs;
    return (info_->home / "out.htm").string();
  });
  for (const ExportKind kind :
       {ExportKind::Spreadsheet, ExportKind::WebPage, ExportKind::Preview, ExportKind::Print}) {
    SCOPED_TRACE(static_cast<int>(kind));
    host_->Clear();
    siblings_->exportKind = kind;
    form->actFileExportExecute();
    ASSERT_EQ(host_->Messages().size(), 1u);
    EXPECT_EQ(host_->Messages()[0].text.rfind("不能输出：上一次刷新失败", 0), 0u)
        << host_->Messages()[0].text;
  }
  EXPECT_EQ(saveDialogs, 0);
  EXPECT_FALSE(std::filesystem::exists(info_->home / "out.htm"));

  form.reset();
  auto again = Window("人员名单");
  EXPECT_FALSE(again->Session().FillFailed());
  EXPECT_TRUE(again->lblFillFailed()->isHidden());
  EXPECT_EQ(again->Session().F1Book().MaxRow(), layoutRows);
}

// Edits typed into the sheet are not dropped unasked: a refresh, another roster and closing
// ask first; cancel keeps them, no drops them, yes saves them.
TEST_F(MainFormFillTest, EditsOfTheSheetAreSavedOrGivenUpOnlyAsTheUserSays) {
  auto form = Window("人员名单");
  form->show();
  form->Session().PersonSourceText = PersonList(2);
  form->actVUVReFillExecute();
  TF1Book6& sheet = form->Session().F1Book();
  const std::string filled = sheet.FormattedText(3, 2);
  auto type = [&](const QString& text) {
    sheet.SetSelection(3, 2, 3, 2);
    form->F1Book()->setFocus();
    QKeyEvent typed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
    QApplication::sendEvent(form->F1Book(), &typed);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(sheet.FormattedText(3, 2), text.toStdString());
    ASSERT_TRUE(form->Session().SheetEdited());
  };
  const std::string asked = "数据已经改变，要保存吗？";
  auto questions = [&] {
    List texts;
    for (const auto& e : host_->Events())
      if (e.kind == HeadlessUiHost::Event::Kind::Question) texts.push_back(e.text);
    return texts;
  };

  type(QStringLiteral("改过"));
  host_->Clear();
  host_->ScriptYesNoCancel({Answer::Cancel});
  form->Action("actVUVReFill")->trigger();
  EXPECT_EQ(questions(), List{asked});
  EXPECT_EQ(sheet.FormattedText(3, 2), "改过");

  host_->Clear();
  host_->ScriptYesNoCancel({Answer::No});
  form->Action("actVUVReFill")->trigger();
  EXPECT_EQ(questions(), List{asked});
  EXPECT_EQ(sheet.FormattedText(3, 2), filled);
  EXPECT_FALSE(form->Session().SheetEdited());

  // Another roster: cancel stays on this one with its edit.
  type(QStringLiteral("又改"));
  const int here = form->Session().CurrentMCID();
  host_->Clear();
  host_->ScriptYesNoCancel({Answer::Cancel});
  form->cboVUV()->setCurrentIndex(form->cboVUV()->findData(RosterId("工资统计表")));
  EXPECT_EQ(questions(), List{asked});
  EXPECT_EQ(form->Session().CurrentMCID(), here);
  EXPECT_EQ(form->cboVUV()->currentData().toInt(), here);
  EXPECT_EQ(sheet.FormattedText(3, 2), "又改");

  // Closing: cancel keeps the window, yes saves the edit and closes.
  host_->Clear();
  host_->ScriptYesNoCancel({Answer::Cancel});
  EXPECT_FALSE(form->close());
  EXPECT_TRUE(form->isVisible());
  host_->ScriptYesNoCancel({Answer::Yes});
  EXPECT_TRUE(form->close());
  form.reset();
  auto again = Window("人员名单");
  EXPECT_EQ(again->Session().F1Book().FormattedText(3, 2), "又改");
}

// A save over a roster another window changed since this one read it (a receive replaced it,
// another window saved its data) asks, naming what changed; after its own save it does not.
TEST_F(MainFormFillTest, ASaveOverWhatAnotherWindowStoredAsksFirst) {
  const int mcid = RosterId("工资统计表");
  const std::string id = std::to_string(mcid);
  auto form = Window("工资统计表");
  form->Session().PersonSourceText = PersonList(3);
  form->actVUVReFillExecute();
  const int filledRows = form->Session().F1Book().MaxRow();
  // A receive in another window replaced the roster: its layout changed, its data dropped.
  Exec("UPDATE Pub_MCExInfo SET MaxRow = MaxRow + 1, DataRange = NULL WHERE MCID = " + id);
  const std::string noData =
      "SELECT COUNT(*) FROM Pub_MCExInfo WHERE DataRange IS NULL AND MCID = " + id;

  host_->Clear();
  host_->ScriptYesNoCancel({Answer::Cancel});
  form->Action("actFileSave")->trigger();
  ASSERT_EQ(host_->Events().size(), 1u);
  EXPECT_NE(host_->Events()[0].text.find("改动了：表格和单元格定义。"), std::string::npos)
      << host_->Events()[0].text;
  EXPECT_EQ(Rows(noData), List{"1"});

  host_->Clear();
  host_->ScriptYesNoCancel({Answer::No});  // take theirs: the stored roster opens again
  form->Action("actFileSave")->trigger();
  EXPECT_EQ(Rows(noData), List{"1"});
  EXPECT_EQ(form->Session().F1Book().MaxRow(), form->Session().Info().MaxRow);
  EXPECT_NE(form->Session().F1Book().MaxRow(), filledRows);

  // Filled again over the stored design; meanwhile another window saves its data.
  form->actVUVReFillExecute();
  DMConn().Connection().Execute(
      "UPDATE Pub_MCExInfo SET DataMaxRow = 99, DataRange = :D WHERE MCID = " + id,
      {db::DbValue(db::Blob{1})});
  host_->Clear();
  host_->ScriptYesNoCancel({Answer::Yes});
  form->Action("actFileSave")->trigger();
  ASSERT_EQ(host_->Events().size(), 1u);
  EXPECT_NE(host_->Events()[0].text.find("改动了：保存的数据。"), std::string::npos)
      << host_->Events()[0].text;
  EXPECT_EQ(Rows("SELECT DataMaxRow FROM Pub_MCExInfo WHERE MCID = " + id),
            List{std::to_string(form->Session().F1Book().MaxRow())});
  // Its own save is no one else's.
  host_->Clear();
  form->Action("actFileSave")->trigger();
  EXPECT_TRUE(host_->Events().empty());
}

// F5 fills the design as stored now: one another window saved since the roster was opened is
// read first (and the user told); a roster deleted meanwhile is refused as a save would be.
TEST_F(MainFormFillTest, ARefreshFillsTheStoredDesignAndRefusesADeletedRoster) {
  const int mcid = RosterId("工资统计表");
  auto form = Window("工资统计表");
  form->Session().PersonSourceText = PersonList(3);
  {
    TF1Book6 layout;
    TMCExInfo other(&layout);
    ASSERT_TRUE(other.LoadRosterInfo(mcid));
    layout.SetText(4, 2, "职工姓名");
    other.Modified = true;
    ASSERT_TRUE(SaveExistingRoster(other));
  }
  host_->Clear();
  form->Action("actVUVReFill")->trigger();
  EXPECT_EQ(Messages(),
            List{"提示:花名册“工资统计表”在本窗口打开之后已被另一个窗口修改（表格和单元格定义），"
                 "现在按保存的设计重新打开后刷新。"});
  TF1Book6& sheet = form->Session().F1Book();
  EXPECT_EQ(sheet.FormattedText(2, 2), "职工姓名");
  EXPECT_FALSE(sheet.FormattedText(3, 2).empty());

  // Once read, the same design refreshes without a word.
  host_->Clear();
  form->Action("actVUVReFill")->trigger();
  EXPECT_EQ(Messages(), List{});

  Exec("DELETE FROM Pub_MCExInfo WHERE MCID = " + std::to_string(mcid));
  const std::string shown = sheet.FormattedText(3, 2);
  form->Action("actVUVReFill")->trigger();
  EXPECT_EQ(Messages(), (List{"提示:刷新失败：花名册“工资统计表”已经不存在（可能已被删除）。\n"
                              "用“输出...”可以保留现在的内容。"}));
  EXPECT_EQ(sheet.FormattedText(3, 2), shown);
}

TEST_F(MainFormFillTest, OutputsExcelAndHtmlWhereTheSaveDialogSays) {
  auto form = Window("工资统计表");
  form->Session().PersonSourceText = PersonList(4);
  form->actVUVReFillExecute();
  std::vector<std::string> asked;
  std::filesystem::path target;
  form->SetSaveDialog([&](const std::string& filter, const std::string& ext,
                          const std::string& title, const std::string& dir,
                          const std::string& name) {
    asked = {filter, ext, title, name};
    EXPECT_EQ(dir, PublicVar().GetExportDir());
    return (info_->home / (name + ext)).string();
  });

  siblings_->exportKind = ExportKind::Spreadsheet;
  form->actFileExportExecute();
  EXPECT_EQ(asked,
            (List{"Excel 文件(*.xlsx)|*.xlsx", ".xlsx", "输出为 Excel 格式", "花名册 工资统计表"}));
  EXPECT_GT(std::filesystem::file_size(info_->home / "花名册 工资统计表.xlsx"), 0u);

  siblings_->exportKind = ExportKind::WebPage;
  form->actFileExportExecute();
  EXPECT_EQ(asked[1], ".htm");
  const std::string html = ReadFile(info_->home / "花名册 工资统计表.htm");
  EXPECT_NE(html.find("工资统计表"), std::string::npos);
  EXPECT_NE(html.find("合计"), std::string::npos);
  EXPECT_EQ(Messages(), (List{"提示:输出完毕", "提示:输出完毕"}));

  // A file that cannot be written says so, and why, under a warning.
  const std::string nowhere = (info_->home / "no" / "such" / "x.htm").string();
  form->SetSaveDialog([&](auto&&...) { return nowhere; });
  form->actFileExportExecute();
  EXPECT_EQ(Messages().back(), "提示:输出失败，不能写文件 " + nowhere + "\n文件夹不存在。");
  EXPECT_EQ(host_->Messages().back().icon, MessageIcon::Warning);

  // A text longer than an Excel cell holds is named by its cell before anything is written.
  TF1Book6& sheet = form->Session().F1Book();
  sheet.SetText(4, 2, std::string(70000, 'x'));
  const std::filesystem::path excel = info_->home / "long.xlsx";
  form->SetSaveDialog([&](auto&&...) { return excel.string(); });
  siblings_->exportKind = ExportKind::Spreadsheet;
  form->actFileExportExecute();
  EXPECT_EQ(Messages().back(), "提示:输出失败，不能写文件 " + excel.string() +
                                   "\n第 4 行第 2 列的文字有 70000 个字符，超过了 Excel "
                                   "单元格能容纳的 32767 个字符。");
  EXPECT_FALSE(std::filesystem::exists(excel));
}

// 合并列数据 on the filled salary roster's 工龄 column: the persons' equal values are merged, the
// footer (its totals, its own merged areas, its blank cells) stays as it was, and
// 取消列数据合并 gives back the sheet exactly.
TEST_F(MainFormFillTest, UnitingAColumnKeepsTheFooterAndItsUndoRestoresTheSheet) {
  auto form = Window("工资统计表");
  form->Session().PersonSourceText = PersonList(20);
  form->actVUVReFillExecute();
  TF1Book6& sheet = form->Session().F1Book();
  int headerRow = 0, col = 0;
  for (int r = 1; r <= 6 && !col; ++r)
    for (int c = 1; c <= sheet.MaxCol() && !col; ++c)
      if (sheet.FormattedText(r, c) == "工龄") headerRow = r, col = c;
  ASSERT_GT(col, 0) << "no 工龄 column";
  // Two persons of the same 工龄, as users edit the filled sheet.
  const int first =
      sheet.MergedArea(headerRow, col).value_or(CellRange{headerRow, col, headerRow, col}).row2 + 1;
  ASSERT_FALSE(sheet.FormattedText(first, col).empty());
  sheet.SetEntryAt(first + 1, col, sheet.EntryAt(first, col));
  auto snapshot = [&] {
    std::vector<std::string> cells;
    for (int r = 1; r <= sheet.MaxRow(); ++r)
      for (int c = 1; c <= sheet.MaxCol(); ++c)
        cells.push_back(sheet.EntryAt(r, c) + "|" + sheet.FormattedText(r, c));
    std::vector<CellRange> merges = sheet.Content().merges.All();
    std::sort(merges.begin(), merges.end(), [](const CellRange& a, const CellRange& b) {
      return std::tie(a.row1, a.col1) < std::tie(b.row1, b.col1);
    });
    return std::make_pair(cells, merges);
  };
  const auto before = snapshot();
  ASSERT_FALSE(before.second.empty());  // the footer's own merged areas

  sheet.SetSelection(first, col, first, col);
  host_->ScriptAnswers({true});
  form->Action("actUniteCols")->trigger();
  const auto united = snapshot();
  EXPECT_EQ(united.first, before.first);  // every entry and what every cell shows
  int made = 0;
  for (const CellRange& m : united.second) {
    if (std::find(before.second.begin(), before.second.end(), m) != before.second.end()) continue;
    ++made;
    EXPECT_EQ(m.col1, col);
    EXPECT_EQ(m.col2, col);
    EXPECT_FALSE(sheet.FormattedText(m.row1, col).empty());
    for (const CellRange& old : before.second) EXPECT_FALSE(old.Intersects(m));
  }
  EXPECT_GT(made, 0);
  EXPECT_EQ(united.second.size(), before.second.size() + made);  // none gone

  sheet.SetSelection(first, col, first, col);
  form->Action("actUnuniteCols")->trigger();
  EXPECT_EQ(snapshot(), before);
}

// After a fill, whose band copies went through the sheets' clipboard, 粘贴 takes the text another
// program copied: into the chosen person's cells, and nowhere else.
TEST_F(MainFormFillTest, PasteAfterAFillTakesWhatAnotherProgramCopied) {
  auto form = Window("工资统计表");
  form->Session().PersonSourceText = PersonList(30);
  form->actVUVReFillExecute();
  TF1Book6& sheet = form->Session().F1Book();
  const int row = 10, col = 2;
  std::vector<std::string> before;
  for (int r = 1; r <= sheet.MaxRow(); ++r)
    for (int c = 1; c <= sheet.MaxCol(); ++c) before.push_back(sheet.EntryAt(r, c));
  QApplication::clipboard()->setText(QStringLiteral("外来文字"));
  sheet.SetSelection(row, col, row, col);
  form->Action("actEditPatse")->trigger();
  std::size_t i = 0;
  for (int r = 1; r <= sheet.MaxRow(); ++r)
    for (int c = 1; c <= sheet.MaxCol(); ++c, ++i)
      EXPECT_EQ(sheet.EntryAt(r, c), r == row && c == col ? "外来文字" : before[i])
          << r << "," << c;
}

// "输出" to Excel on a disk that fills up at one point or another: "输出完毕" over a whole file, or
// "输出失败，不能写文件" with the previous file kept.
TEST_F(MainFormFillTest, OutputToExcelOnAFullDiskIsWholeOrSaysItFailed) {
  auto form = Window("人员名单");
  form->Session().PersonSourceText = PersonList(20);
  form->actVUVReFillExecute();
  siblings_->exportKind = ExportKind::Spreadsheet;
  std::filesystem::path target;
  form->SetSaveDialog([&](auto&&...) { return target.string(); });
  const auto output = [&](const std::filesystem::path& to) {
    target = to;
    const std::size_t said = Messages().size();
    form->actFileExportExecute();
    if (Messages().size() != said + 1) return false;
    // A failure names its cause.
    if (Messages().back() != "提示:输出完毕")
      EXPECT_NE(Messages().back().find("\n文件超过了系统允许的大小。"), std::string::npos)
          << Messages().back();
    return Messages().back() == "提示:输出完毕";
  };
  const std::filesystem::path reference = info_->home / "reference.xlsx";
  ASSERT_TRUE(output(reference));
  files::testing::ExpectWholeOrPrevious(info_->home / "limits", "roster.xlsx",
                                        {1024, 4096, 8192, 16384, 32768, 16777216}, output,
                                        testing::XlsxFacts, testing::XlsxFacts(reference));
}

}  // namespace
}  // namespace tolvaren

namespace tolvaren {
namespace {

// Runs step on the script designer once it is the modal window (the refresh dialog stays under
// it).
void WhenDesigner(std::function<void(ScriptDesignerDialog&)> step) {
  testing::WhenFound(
      [] { return qobject_cast<ScriptDesignerDialog*>(QApplication::activeModalWidget()); },
      [step = std::move(step)](QWidget* designer) {
        step(*static_cast<ScriptDesignerDialog*>(designer));
      });
}

// A person condition written in the script designer of the refresh dialog: "检查" shows the line
// of a fault, the sound script fills the roster.
TEST_F(MainFormFillTest, AScriptConditionFromTheDesignerFillsTheRoster) {
  SetCurrentSiblingDialogs(std::make_shared<QtSiblingDialogs>(PersonScriptChecker()));
  auto form = Window("人员名单");
  testing::WhenModal([&](QWidget* w) {
    auto* dialog = qobject_cast<TfrmTolvarenRefresh*>(w);
    ASSERT_NE(dialog, nullptr);
    dialog->N1()->trigger();  // every class
    dialog->cboHigh()->click();
    WhenDesigner([](ScriptDesignerDialog& designer) {
      designer.Editor()->setPlainText(QStringLiteral("Declare n Integer\n查询条件 := m = 1"));
      designer.findChild<QPushButton*>("check")->click();
      designer.Editor()->setPlainText(
          QStringLiteral("查询条件 := [A01.A0107] = \"2\" And [A04.A0405] Is Not Null"));
      designer.findChild<QPushButton*>("ok")->click();
    });
    dialog->btSearch()->click();
    dialog->Button1()->click();
  });
  form->Action("actVUVReFill")->trigger();
  EXPECT_EQ(Messages(), (List{"提示:第 2 行：变量 m 未定义, 在程序开始位置定义变量"}));
  TF1Book6& sheet = form->Session().F1Book();
  const List expected = Rows(
      "SELECT A0101 FROM A01 WHERE A0107 = '2' AND PersonID IN (SELECT a.PersonID FROM A04 a "
      "WHERE a.A0405 IS NOT NULL AND a.DispOrder = (SELECT MAX(b.DispOrder) FROM A04 b WHERE "
      "b.PersonID = a.PersonID)) ORDER BY B0001, A0101");
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(sheet.MaxRow(), 2 + static_cast<int>(expected.size()) + 1);
  EXPECT_EQ(Column(sheet, 2, 3, 2 + static_cast<int>(expected.size())), expected);
}

// A stored script that no longer parses: the refresh says why, the window stays.
TEST_F(MainFormFillTest, AScriptThatDoesNotParseIsReportedByTheRefresh) {
  auto form = Window("人员名单");
  TTolvarenRefreshParam param;
  param.PersonClass = {"01", "02"};
  param.IsHighSearch = true;
  param.Condition = "Declare n Integer\n查询条件 := n = ";
  form->Session().PersonSourceIsParam = true;
  form->Session().PersonSourceText = param.SaveToText();
  form->Action("actVUVReFill")->trigger();
  const List messages = Messages();
  ASSERT_EQ(messages.size(), 1u);
  EXPECT_EQ(messages[0].rfind("警告:刷新失败\n", 0), 0u) << messages[0];
  EXPECT_NE(messages[0].find("人员条件脚本第 2 行“查询条件 := n =”"), std::string::npos)
      << messages[0];
  EXPECT_EQ(form->Session().F1Book().MaxRow(), 8);
}

// Where the sheet is scrolled to after a switch, a refill and a find: the roster starts at its
// top-left cell, a hit is in view.
TEST_F(MainFormFillTest, TheViewShowsTheTopAfterASwitchOrRefillAndEachHitOfAFind) {
  auto form = Window("人员名单");
  form->setWindowState(Qt::WindowNoState);
  form->resize(900, 420);
  form->show();
  QApplication::processEvents();
  TF1BookView* view = form->F1Book();
  TF1Book6& sheet = form->Session().F1Book();
  auto firstRowShown = [&] { return view->Geometry().FirstScrolledRow(); };
  auto rowInView = [&](int row) {
    const auto span = view->Geometry().RowSpan(row);
    return span && span->pos + span->size <= view->viewport()->height();
  };
  auto toTheEnd = [&] {
    view->setFocus();
    QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
    ASSERT_GT(firstRowShown(), sheet.FixedRows() + 1);
  };
  const int all = std::stoi(Rows("SELECT COUNT(*) FROM A01").at(0));
  ASSERT_GE(all, 55);
  form->Session().PersonSourceText = PersonList(all);
  form->actVUVReFillExecute();
  ASSERT_EQ(sheet.MaxRow(), 2 + all + 1);

  toTheEnd();
  form->cboVUV()->setCurrentIndex(form->cboVUV()->findText(QStringLiteral("工资统计表")));
  ASSERT_EQ(form->Session().CurrentMCName(), "工资统计表");
  EXPECT_EQ(firstRowShown(), sheet.FixedRows() + 1);
  EXPECT_TRUE(rowInView(1));

  form->cboVUV()->setCurrentIndex(form->cboVUV()->findText(QStringLiteral("人员名单")));
  form->Session().PersonSourceText = PersonList(all);
  form->actVUVReFillExecute();
  toTheEnd();
  form->Session().PersonSourceText = PersonList(2);
  form->actVUVReFillExecute();
  ASSERT_EQ(sheet.MaxRow(), 2 + 2 + 1);
  EXPECT_EQ(firstRowShown(), sheet.FixedRows() + 1);
  EXPECT_TRUE(rowInView(sheet.MaxRow()));

  // A window of its own, so that nothing of the scrolling above is left in its view.
  form->close();
  form = Window("人员名单");
  form->setWindowState(Qt::WindowNoState);
  form->resize(900, 420);
  form->show();
  QApplication::processEvents();
  view = form->F1Book();
  TF1Book6& filled = form->Session().F1Book();
  form->Session().PersonSourceText = PersonList(all);
  form->actVUVReFillExecute();
  ASSERT_EQ(filled.MaxRow(), 2 + all + 1);
  const int target = 53;
  ASSERT_FALSE(rowInView(target));
  // The first row holding the person's name, as the search walks down from A1.
  const std::string name = filled.FormattedText(target, 2);
  int expected = 0;
  for (int row = 1; row <= filled.MaxRow() && !expected; ++row)
    for (int col = 1; col <= filled.MaxCol(); ++col)
      if (filled.FormattedText(row, col).find(name) != std::string::npos) {
        expected = row;
        break;
      }
  ASSERT_GT(expected, 0);
  ASSERT_FALSE(rowInView(expected));
  form->Action("actEditSearch")->trigger();
  testing::Child<QLineEdit>(form->FindDlg(), "FindText")->setText(QString::fromStdString(name));
  testing::Child<QPushButton>(form->FindDlg(), "FindNext")->click();
  EXPECT_EQ(filled.Row(), expected);
  EXPECT_TRUE(rowInView(expected));
  form->FindDlg()->close();
  form->close();
}

// The picture of the README and the guide: a filled roster with its merged title and totals.
TEST_F(MainFormFillTest, Screenshot) {
  Pub().UserName = "demo";  // the owner of the samples' text parameters
  auto form = Window("工资统计表");
  form->Session().PersonSourceText = PersonList(8);
  form->actVUVReFillExecute();
  // The user widens the caption column, as a double click on its edge would.
  TF1Book6& book = form->Session().F1Book();
  book.FitColWidths(2, 2, book.MaxRow(), 2);
  form->setWindowState(Qt::WindowNoState);
  form->resize(960, 620);
  form->show();
  QApplication::processEvents();
  const QImage image = form->grab().toImage();
  ASSERT_FALSE(image.isNull());
  testing::SaveScreenshot(image, "main-window.png");
  TF1Book6& sheet = form->Session().F1Book();
  EXPECT_EQ(sheet.FormattedText(1, 1), "江城市人事局工资统计表");
  EXPECT_EQ(sheet.FormattedText(2 + 8 + 1, 2), "合计");
  form->close();
}

}  // namespace
}  // namespace tolvaren
