/*
 * Tests the roster store, SaveRoster, SaveExistingRoster, SaveRosterAs and StoreSampleRosters, on
 * RosterDbTest's database. Its connection logs statements, counts them and can be told to fail at
 * the k-th with FailAt. Tests snapshot the stored rosters and items, make a store fail or succeed,
 * then compare rows, ui messages, and the definition's id, name and Modified flag. Round trips
 * load a saved sample back and compare its fields, item texts, drawing markers and workbook bytes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "demo/DemoDatabase.h"
#include "platform/sheet/TF1Book6.h"
#include "roster/model/LayoutFile.h"
#include "roster/model/MCExInfo.h"
#include "roster/model/RosterBuilder.h"
#include "roster/model/RosterStore.h"
#include "roster/model/SampleRosters.h"
#include "roster/model/TextParams.h"
#include "roster/tests/RosterTestDb.h"

namespace tolvaren {
namespace {

// One line per drawing object (kind, name, text, top and bottom row), walking FirstObject and
// NextObject until id 0.
std::vector<std::string> Markers(const TF1Book6& sheet) {
  std::vector<std::string> markers;
  for (int id = sheet.FirstObject(); id != 0; id = sheet.NextObject(id)) {
    const DrawingObject& o = sheet.Object(id);
    markers.push_back(std::to_string(o.kind) + " " + o.name + " " + o.text + " " +
                      std::to_string(o.y1) + " " + std::to_string(o.y2));
  }
  return markers;
}

// Item texts in list order, so two definitions compare item by item.
std::vector<std::string> ItemTexts(const TMCExInfo& info) {
  std::vector<std::string> texts;
  for (const auto& item : info.Items) texts.push_back(MemoryItemToText(*item));
  return texts;
}

class RosterStoreTest : public testing::RosterDbTest {
 protected:
  // Returns "<no row>" when the roster row is missing, so a comparison fails with a readable value
  // instead of indexing an empty result.
  db::DbValue Column(int mcid, const std::string& column) {
    const auto result = db::QueryAll(
        DMConn().Connection(),
        "SELECT " + column + " FROM Pub_MCExInfo WHERE MCID = " + std::to_string(mcid));
    return result.rows.empty() ? db::DbValue("<no row>") : result.rows[0][0];
  }
  // Sample i built on sheet and stored as a new roster.
  std::unique_ptr<RosterBuilder> StoreSample(std::size_t i, TF1Book6& sheet) {
    // The builder owns the definition and the caller's sheet backs it; returning the builder keeps
    // Info() alive for the test.
    auto builder = std::make_unique<RosterBuilder>(sheet);
    const SampleRoster& sample = SampleRosters()[i];
    sample.build(*builder);
    TMCExInfo& info = builder->Info();
    // Stored as a new roster in class 01, with the sample's own public flag.
    EXPECT_TRUE(SaveRoster(info, "01", sample.name, info.IsPublic, 0, kNewRosterID));
    return builder;
  }
};

// Fails the first and then the second statement of each store; the stored rows must not change,
// the definition must keep roster 5's id, name and flag, and no transaction is left open.
TEST_F(RosterStoreTest, AFailedStoreIsReportedAndTheDefinitionKeepsItsIdentity) {
  TF1Book6 layout;
  InsertRoster(5, WorkbookBytes(layout), "");
  InsertItem(5, "Row=6,Col=1,MemoryType=3,ParamString=[序号]");
  TF1Book6 sheet;
  TMCExInfo info(&sheet);
  ASSERT_TRUE(info.LoadRosterInfo(5));
  info.Modified = true;
  const db::QueryResult rostersBefore = StoredRosters();
  const db::QueryResult itemsBefore = StoredItems();

  for (int k : {1, 2}) {
    SCOPED_TRACE(k);
    ui_->Clear();
    connection_->FailAt(k);
    EXPECT_FALSE(SaveExistingRoster(info));
    connection_->FailAt(k);  // the count starts again for the second store
    EXPECT_FALSE(SaveRosterAs(info, "另存", true, kNewRosterID));
    connection_->FailAt(0);
    // Each failed store shows exactly one failure message.
    EXPECT_EQ(MessageTexts(), (std::vector<std::string>{"保存失败", "保存失败"}));
    EXPECT_EQ(info.MCID, 5);
    EXPECT_EQ(info.MCName, "名册");
    EXPECT_TRUE(info.IsPublic);
    EXPECT_TRUE(info.Modified);
    EXPECT_FALSE(DMConn().Connection().InTransaction());
    EXPECT_EQ(StoredRosters().rows, rostersBefore.rows);
    EXPECT_EQ(StoredItems().rows, itemsBefore.rows);
  }
}

// On an empty database each sample gets the next id, 1, 2, …, and MCOrder equals that id.
TEST_F(RosterStoreTest, EverySampleRoundTrips) {
  for (std::size_t i = 0; i < SampleRosters().size(); ++i) {
    SCOPED_TRACE(SampleRosters()[i].name);
    TF1Book6 sheet;
    auto builder = StoreSample(i, sheet);
    const TMCExInfo& saved = builder->Info();
    EXPECT_EQ(saved.MCID, static_cast<int>(i) + 1);
    EXPECT_FALSE(saved.Modified);
    EXPECT_EQ(MessageTexts().back(), "保存完毕");

    TF1Book6 loadedSheet;
    TMCExInfo loaded(&loadedSheet);
    ASSERT_TRUE(loaded.LoadRosterInfo(saved.MCID));
    EXPECT_EQ(loaded.MCName, SampleRosters()[i].name);
    EXPECT_EQ(loaded.Descript, saved.Descript);
    EXPECT_EQ(loaded.MaxRow, saved.MaxRow);
    EXPECT_EQ(loaded.MaxCol, saved.MaxCol);
    // Samples carry no filled data, so the loaded data size is 0.
    EXPECT_EQ(loaded.DataMaxRow, 0);
    EXPECT_EQ(loaded.DataMaxCol, 0);
    EXPECT_EQ(loaded.Bands, saved.Bands);
    EXPECT_EQ(loaded.ShowGridLine, saved.ShowGridLine);
    EXPECT_EQ(loaded.ShowZeroValue, saved.ShowZeroValue);
    EXPECT_EQ(loaded.IsPublic, saved.IsPublic);
    EXPECT_EQ(loaded.UseModal, saved.UseModal);
    EXPECT_EQ(loaded.SortFields, saved.SortFields);
    EXPECT_EQ(loaded.PrintSetup, saved.PrintSetup);
    EXPECT_EQ(ItemTexts(loaded), ItemTexts(saved));
    EXPECT_EQ(Markers(loadedSheet), Markers(sheet));

    // The stored workbook is the designer's sheet, and reads back to the same sheet.
    const db::Blob stored = Column(saved.MCID, "[Range]").AsBlob();
    // The stored [Range] blob is the designer's sheet as workbook bytes, and loading writes the
    // same bytes back.
    EXPECT_EQ(stored, WorkbookBytes(sheet));
    EXPECT_EQ(WorkbookBytes(loadedSheet), stored);

    EXPECT_EQ(Column(saved.MCID, "OwnerUser"), db::DbValue("tester"));
    EXPECT_EQ(Column(saved.MCID, "ClsID"), db::DbValue("01"));
    EXPECT_EQ(Column(saved.MCID, "MCOrder").AsInteger(), static_cast<int>(i) + 1);
    EXPECT_TRUE(Column(saved.MCID, "PersonSource").IsNull());
  }
  // No scratch file is left behind.
  EXPECT_TRUE(std::filesystem::is_empty(PublicVar().GetTempDir()));
}

// Columns set outside the definition (PersonSource, the data size and DataRange) survive a resave,
// while the name is updated.
TEST_F(RosterStoreTest, SavingAgainKeepsThePersonSourceAndTheSavedFill) {
  TF1Book6 sheet;
  auto builder = StoreSample(0, sheet);
  TMCExInfo& info = builder->Info();
  const db::Blob filled{1, 2, 3};
  DMConn().Connection().Execute(
      "UPDATE Pub_MCExInfo SET PersonSource = 'ps', DataMaxRow = 40, DataMaxCol = 6, DataRange "
      "= :D WHERE MCID = 1",
      {db::DbValue(filled)});

  builder->Param(8, 6, "第&[页]页");
  info.MCName = "改名";
  info.Modified = true;
  ASSERT_TRUE(SaveExistingRoster(info));
  EXPECT_EQ(Column(1, "PersonSource"), db::DbValue("ps"));
  EXPECT_EQ(Column(1, "DataMaxRow").AsInteger(), 40);
  EXPECT_EQ(Column(1, "DataMaxCol").AsInteger(), 6);
  EXPECT_EQ(Column(1, "DataRange").AsBlob(), filled);
  EXPECT_EQ(Column(1, "MCName"), db::DbValue("改名"));
  // Items are replaced on resave, not added to the old ones.
  EXPECT_EQ(StoredItems().rows.size(), info.Items.Count());

  // Another roster saved as new gets none of it.
  TF1Book6 other;
  // A roster saved as new (id 2) gets none of these columns.
  StoreSample(1, other);
  EXPECT_TRUE(Column(2, "PersonSource").IsNull());
  EXPECT_TRUE(Column(2, "DataRange").IsNull());
}

// SaveAs onto an existing id keeps its MCOrder of 9 but replaces name and conditions; the one
// Param gives one condition row.
TEST_F(RosterStoreTest, SaveAsTakesOverAnExistingRosterOrMakesANewOne) {
  TF1Book6 first, second;
  StoreSample(0, first);
  StoreSample(1, second);
  DMConn().Connection().Execute("UPDATE Pub_MCExInfo SET MCOrder = 9 WHERE MCID = 1");

  TF1Book6 sheet;
  RosterBuilder builder(sheet);
  builder.Param(6, 1, "[序号]");
  ASSERT_TRUE(SaveRosterAs(builder.Info(), "覆盖", false, 1));
  EXPECT_EQ(builder.Info().MCID, 1);
  EXPECT_EQ(Column(1, "MCOrder").AsInteger(), 9);
  EXPECT_EQ(Column(1, "MCName"), db::DbValue("覆盖"));
  EXPECT_EQ(
      db::QueryAll(DMConn().Connection(), "SELECT COUNT(*) FROM Pub_MCEXCondition WHERE MCID = 1")
          .rows[0][0]
          .AsInteger(),
      1);

  TF1Book6 fresh;
  RosterBuilder another(fresh);
  // 77 is not stored, so a new roster is made: id 3 after ids 1 and 2, and MCOrder 10, one past
  // the highest order of 9.
  ASSERT_TRUE(SaveRosterAs(another.Info(), "新的", true, 77));  // 77 is not stored: a new one
  EXPECT_EQ(another.Info().MCID, 3);
  EXPECT_EQ(Column(3, "MCOrder").AsInteger(), 10);
  EXPECT_EQ(StoredRosters().rows.size(), 3u);
}

// The highest id is read with UPDLOCK and HOLDLOCK only after BEGIN, so the new id is taken inside
// the same transaction that commits the roster.
TEST_F(RosterStoreTest, ANewIdIsTakenInsideTheTransaction) {
  TF1Book6 sheet;
  RosterBuilder builder(sheet);
  connection_->FailAt(0);
  ASSERT_TRUE(SaveRoster(builder.Info(), "01", "新", false, 0, kNewRosterID));
  const auto& log = connection_->Log();
  const auto begin = std::find(log.begin(), log.end(), "BEGIN");
  const auto maxId = std::find(log.begin(), log.end(),
                               "SELECT MAX(MCID) FROM Pub_MCExInfo WITH (UPDLOCK, HOLDLOCK)");
  ASSERT_NE(maxId, log.end());
  EXPECT_LT(begin, maxId);
  EXPECT_EQ(log.back(), "COMMIT");
}

// The owner is the operator name, quote included. In ZP mode a fixed owner is stored and IsPublic
// is stored as 0 even when true was asked.
TEST_F(RosterStoreTest, OwnerFollowsTheModuleModeAndIsStoredAsGiven) {
  Pub().UserName = "O'Brien";
  TF1Book6 a;
  RosterBuilder own(a);
  ASSERT_TRUE(SaveRoster(own.Info(), "01", "自己的", true, 0, kNewRosterID));
  EXPECT_EQ(Column(1, "OwnerUser"), db::DbValue("O'Brien"));
  EXPECT_EQ(Column(1, "IsPublic").AsInteger(), 1);

  SetModuleMode(ModuleMode::ZP);
  TF1Book6 b;
  RosterBuilder zp(b);
  ASSERT_TRUE(SaveRoster(zp.Info(), "01", "ZP", true, 0, kNewRosterID));
  EXPECT_EQ(Column(2, "OwnerUser"), db::DbValue("ZPDavirEzozuzoUser"));
  EXPECT_EQ(Column(2, "IsPublic").AsInteger(), 0);
  EXPECT_FALSE(zp.Info().IsPublic);  // the definition shows what was stored
}

// A merge spanning rows 3-4 is split on save and the user told before the success message; each
// band's top row ends at height 300.
TEST_F(RosterStoreTest, MergesOnMarkerRowsAreSplitAndTheUserTold) {
  TF1Book6 sheet;
  RosterBuilder builder(sheet);
  builder.Merge(3, 1, 4, 3);
  ASSERT_TRUE(SaveRoster(builder.Info(), "01", "合并", false, 0, kNewRosterID));
  EXPECT_EQ(MessageTexts(),
            (std::vector<std::string>{"发现有一部分合并区域不符合规则，已经自动纠正", "保存完毕"}));
  EXPECT_FALSE(sheet.MergedArea(3, 1).has_value());
  for (int band = bndTitle; band <= bndFooter; ++band)
    EXPECT_EQ(sheet.RowHeight(builder.Info().Bands[band].TopRow), 300);
}

// Each statement of the store fails in turn: nothing stored changes, the failure is shown and
// success is not, and the definition keeps its name, id and flag.
TEST_F(RosterStoreTest, AStoreFailingAtAnyStatementChangesNothing) {
  // Sample 2 is stored first and gets id 1, the roster saved in every attempt; sample 0 gets id 2,
  // the target of the overwrite.
  TF1Book6 sheet;
  auto builder = StoreSample(2, sheet);
  TF1Book6 otherSheet;
  StoreSample(0, otherSheet);
  DMConn().Connection().Execute(
      "UPDATE Pub_MCExInfo SET PersonSource = 'ps', DataRange = :D WHERE MCID = 1",
      {db::DbValue(db::Blob{9, 9})});
  TMCExInfo& info = builder->Info();
  // Edits so that each store has new content to write.
  builder->Text(2, 1, "改过的标题").Expression(6, 5, "[基本情况.工龄]+1");

  struct Attempt {
    const char* name;
    std::function<bool()> save;
  };
  const Attempt attempts[] = {
      {"existing", [&] { return SaveExistingRoster(info); }},
      {"as new", [&] { return SaveRosterAs(info, "另存", true, kNewRosterID); }},
      {"over another", [&] { return SaveRosterAs(info, "覆盖", false, 2); }},
  };
  for (const Attempt& attempt : attempts) {
    SCOPED_TRACE(attempt.name);
    // k counts up, failing the k-th statement of one store per round, until a store runs fewer
    // than k statements.
    int k = 1;
    for (;; ++k) {
      SCOPED_TRACE(k);
      // Failing is turned off first, so the snapshot queries run normally.
      connection_->FailAt(0);
      const db::QueryResult rostersBefore = StoredRosters();
      const db::QueryResult itemsBefore = StoredItems();
      ui_->Clear();
      info.Modified = true;
      const std::string nameBefore = info.MCName;
      const int idBefore = info.MCID;

      connection_->FailAt(k);
      const bool saved = attempt.save();
      // FailAt restarts the count, so Count holds this store's statements alone.
      const int statements = connection_->Count();
      connection_->FailAt(0);
      // The k-th statement was never reached, so nothing was made to fail.
      if (statements < k) {
        // Every statement ran: the store succeeded.
        EXPECT_TRUE(saved);
        EXPECT_EQ(MessageTexts().back(), "保存完毕");
        break;
      }
      EXPECT_FALSE(saved);
      EXPECT_EQ(MessageTexts(), std::vector<std::string>{"保存失败"});
      EXPECT_EQ(info.MCName, nameBefore);
      EXPECT_EQ(info.MCID, idBefore);
      EXPECT_TRUE(info.Modified);
      EXPECT_EQ(StoredRosters().rows, rostersBefore.rows);
      EXPECT_EQ(StoredItems().rows, itemsBefore.rows);
    }
    EXPECT_GT(k, 12);  // the store has at least that many statements to fail
    // PersonSource of roster 1 survives both failed and successful attempts.
    EXPECT_EQ(Column(1, "PersonSource"), db::DbValue("ps"));
  }
}

// The message names the roster that was deleted: the name it was stored under, also when it
// was renamed meanwhile (the new name may be another roster's, which exists).
TEST_F(RosterStoreTest, ARosterDeletedMeanwhileIsNotSavedSilently) {
  for (const bool renamed : {false, true}) {
    SCOPED_TRACE(renamed);
    TF1Book6 sheet;
    auto builder = StoreSample(0, sheet);
    const std::string stored = builder->Info().MCName;
    // The row is removed behind the definition. The store must refuse and name the roster under
    // its stored name even after a rename, keep Modified, and not create the row again.
    DMConn().Connection().Execute("DELETE FROM Pub_MCExInfo WHERE MCID = 1");
    ui_->Clear();
    if (renamed) builder->Info().MCName = "另一个名册";
    builder->Info().Modified = true;
    EXPECT_FALSE(SaveExistingRoster(builder->Info()));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{
                                  "保存失败：花名册“" + stored +
                                  "”已经不存在（可能已被删除）。\n用“另存为”可以保留现在的内容。"});
    EXPECT_TRUE(builder->Info().Modified);
    EXPECT_TRUE(StoredRosters().rows.empty());
  }
}

TEST_F(RosterStoreTest, SampleRostersAndTheirTextParamsAreStored) {
  // Four samples stored on an empty database get ids 1 to 4.
  const std::vector<int> ids = StoreSampleRosters();
  EXPECT_EQ(ids, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(Column(4, "MaxCol").AsInteger(), 30);
  TMCTextParamList params;
  LoadDesignerTextParams(params);
  ASSERT_EQ(params.Count(), 3u);
  EXPECT_EQ(params.Find("单位名称")->PValue, "江城市人事局");
  // The lowest stored DispOrder is 2.
  const auto orders =
      db::QueryAll(DMConn().Connection(), "SELECT DispOrder FROM Pub_MCExParam ORDER BY DispOrder");
  EXPECT_EQ(orders.rows[0][0].AsInteger(), 2);
}

TEST_F(RosterStoreTest, TheDemoDatabaseCarriesTheSampleRosters) {
  // A demo database with 5 persons and the sample rosters, built in the test's home directory.
  db::DemoOptions options;
  options.persons = 5;
  options.sampleRosters = true;
  const auto demo = info_->home / "demo.db";
  EXPECT_EQ(db::BuildDemoDatabase(demo, options).sampleRosters, 4);

  // The scope makes DMConn the demo connection, so both LoadRosterInfo and Column read the demo
  // database here.
  const DMConnScope scope(std::make_unique<TDMConn>(std::make_unique<db::SqliteConnection>(demo)));
  TF1Book6 sheet;
  TMCExInfo info(&sheet);
  ASSERT_TRUE(info.LoadRosterInfo(3));
  EXPECT_EQ(info.MCName, "工资统计表");
  EXPECT_EQ(dynamic_cast<TMCParamItem*>(info.Items.Find(2, 1))->ParamString,
            "&[单位名称]工资统计表");
  EXPECT_EQ(Column(3, "OwnerUser"), db::DbValue("demo"));
  // Building the demo database leaves the operator name as it was.
  EXPECT_EQ(Pub().UserName, "tester");
}

}  // namespace
}  // namespace tolvaren
