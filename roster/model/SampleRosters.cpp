/*
 * Builds the demo database's sample rosters in memory and stores them. Each sample is a build
 * function that drives a RosterBuilder over a fresh sheet: description, modules, public flag, page
 * setup, sort order and layout, then captions and cell definitions row by row. StoreSampleRosters
 * runs the builds in kSamples order and saves each as a new roster through SaveRoster. It then
 * replaces the owner's stored text parameters with kParams.
 */
#include "roster/model/SampleRosters.h"

#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <utility>

#include "foundation/session/DMConn.h"
#include "foundation/texts/StringVar.h"
#include "foundation/utils/QXStrUtils.h"
#include "platform/Error.h"
#include "platform/sheet/TF1Book6.h"
#include "roster/model/RosterBuilder.h"
#include "roster/model/RosterStore.h"
#include "roster/session/ModuleMode.h"

namespace tolvaren {

namespace {

// The module list passed to every sample's Modules.
constexpr const char* kModules = ",人员管理,";
// Number formats of money and of dates; a date text under a date format is a date in Excel.
constexpr const char* kMoney = "0.00";
constexpr const char* kDate = "yyyy-mm-dd";

// Sort order text: item ids with "ASC" or "DESC".
std::string SortText(std::initializer_list<std::pair<const char*, const char*>> fields) {
  TvoStringVar text;
  text.SetInt64("CondRowCount", static_cast<std::int64_t>(fields.size()));
  int i = 0;
  for (const auto& [field, way] : fields) {
    text.SetStr("FieldID" + std::to_string(i), field);
    text.SetStr("SortWay" + std::to_string(i), way);
    ++i;
  }
  return text.GetText();
}

// A one-row history condition in sequential mode.
std::string HistoryCondition(const char* field, const char* compare, const char* value) {
  TvoStringVar text;
  text.SetInt64("SearchType", 0);
  text.SetInt64("CondRowCount", 1);
  text.SetStr("Field0", field);
  text.SetStr("Compare0", compare);
  text.SetStr("Value0", value);
  text.SetInt64("Flag0", 0);
  text.SetStr("Relative0", "and");
  return text.GetText();
}

// The stored page setup of a sample roster: an A4 page numbered in the footer's centre; more
// blocks as (settings key, text) pairs.
std::string PageSetup(bool landscape,
                      std::initializer_list<std::pair<const char*, const char*>> blocks = {}) {
  TvoStringVar text;
  text.SetInt64("PageWidth", landscape ? 297 : 210);
  text.SetInt64("PageHeight", landscape ? 210 : 297);
  text.SetInt64("PrinterOrientation", landscape ? 1 : 0);
  text.SetStr("FooterCenterStr", "第&[页码]页 共&[总页数]页");
  for (const auto& [key, value] : blocks) text.SetStr(key, value);
  return text.GetText();
}

// The title on row 2 across the columns, the captions on row 4, borders round header and data.
void Frame(RosterBuilder& b, const std::string& title, int cols) {
  b.Text(2, 1, title).Merge(2, 1, 2, cols).Bold(2, 1, 2, cols).RowHeight(2, 500);
  b.Bold(4, 1, 4, cols).Borders(4, 1, 6, cols);
}

// Sorted by B0001 then A0101, both ascending; every data cell in row 6 is a first-record history
// item except the serial number in column 1.
void PersonList(RosterBuilder& b) {
  b.Description("姓名、性别、出生日期、单位和身份证号").Modules(kModules).Public(true);
  b.PrintSetup(PageSetup(false));
  b.SortFields(SortText({{"B0001", "ASC"}, {"A0101", "ASC"}}));
  b.Layout(1, 3, 5, 7, 8, 6);
  Frame(b, "人员名单", 6);
  const char* captions[] = {"序号", "姓名", "性别", "出生日期", "单位", "身份证号"};
  for (int col = 1; col <= 6; ++col) b.Text(4, col, captions[col - 1]);
  b.Param(6, 1, "[序号]");
  b.History(6, 2, "[基本情况.姓名]", kHisFirstN);
  b.History(6, 3, "[基本情况.性别]", kHisFirstN);
  b.History(6, 4, "[基本情况.出生日期]", kHisFirstN);
  b.History(6, 5, "[基本情况.单位]", kHisFirstN);
  b.History(6, 6, "[基本情况.身份证号]", kHisFirstN);
  // Identity numbers stay text; the column is wide enough for 18 digits.
  b.NumberFormat(6, 6, 6, 6, "@").ColWidth(4, 1400).ColWidth(5, 2400).ColWidth(6, 2800);
  b.NumberFormat(6, 4, 6, 4, kDate);
  b.Text(8, 1, "制表日期：").Text(8, 4, "审核：");
}

void HistoryRoster(RosterBuilder& b) {
  b.Description("学历、职务和工资的历史记录：最近、最初、第N次与区间").Modules(kModules);
  // Landscape: its ten columns, fitted to their values, pass an upright page's width.
  b.PrintSetup(PageSetup(true));
  b.Layout(1, 3, 5, 7, 8, 10);
  Frame(b, "学历与职务变动情况", 10);
  const char* captions[] = {"序号",         "姓名",       "最高学历",     "第一学历",
                            "最初两次职务", "第二次职务", "第1至3次职务", "最近第2至3次职务",
                            "毕业大学",     "上次工资"};
  for (int col = 1; col <= 10; ++col) b.Text(4, col, captions[col - 1]);
  b.Param(6, 1, "[序号]");
  b.History(6, 2, "[基本情况.姓名]", kHisFirstN);
  b.History(6, 3, "[学历.学历]", kHisLastN, 1);
  b.History(6, 4, "[学历.学历]", kHisFirstN, 1);
  b.History(6, 5, "[职务.职务名称]", kHisFirstN, 2);
  b.History(6, 6, "[职务.职务名称]", kHisFirstPosN, 2);
  // The position arguments follow the captions: column 7 passes 1 and 3 for records one to three,
  // column 8 passes 2 and 3 for the second to third latest.
  b.History(6, 7, "[职务.职务名称]", kHisFirstFromNToN, 1, 3);
  b.History(6, 8, "[职务.职务名称]", kHisLastFromNToN, 2, 3, "", true);
  // Column 9 adds a one-row condition on item A0415 compared with "like".
  b.History(6, 9, "[学历.毕业学校]", kHisLastN, 1, 1, HistoryCondition("A0415", "like", "大学"));
  b.History(6, 10, "[工资.工资额]", kHisLastPosN, 2);
  b.NumberFormat(6, 10, 6, 10, kMoney);
  // The note spans the footer row, so that it widens no column of its own.
  b.Text(8, 1, "说明：学历与职务按记录顺序排列").Merge(8, 1, 8, 10);
}

void SalaryRoster(RosterBuilder& b) {
  b.Description("工资额、年薪和统计，金额大写").Modules(kModules).Public(true);
  b.PrintSetup(PageSetup(true, {{"TitleRightStr", "打印日期：&[日期]"}}));
  b.Layout(1, 3, 5, 7, 14, 5);
  // The title is a parameter text, so the stored 单位名称 parameter fills it, and no Frame is used.
  b.Param(2, 1, "&[单位名称]工资统计表").Merge(2, 1, 2, 5).Bold(2, 1, 2, 5);
  const char* captions[] = {"序号", "姓名", "工资额", "年薪", "工龄"};
  for (int col = 1; col <= 5; ++col) b.Text(4, col, captions[col - 1]);
  b.Bold(4, 1, 4, 5).Borders(4, 1, 6, 5);
  b.Param(6, 1, "[序号]");
  b.History(6, 2, "[基本情况.姓名]", kHisFirstN);
  b.History(6, 3, "[工资.工资额]", kHisLastN, 1);
  b.Expression(6, 4, "[工资.工资额]*12");
  b.History(6, 5, "[基本情况.工龄]", kHisFirstN);
  b.NumberFormat(6, 3, 6, 4, kMoney).NumberFormat(8, 3, 11, 4, kMoney);
  const char* rows[] = {"合计", "平均", "最高", "最低", "人数"};
  // Types 0 to 4 go to rows 8 to 12 beside the captions 合计 to 人数; column 4 gets types 0 to 3 only,
  // so the count appears once, in column 3.
  for (int type = 0; type <= 4; ++type) {
    b.Text(8 + type, 2, rows[type]);
    b.Total(8 + type, 3, static_cast<std::uint8_t>(type));
    if (type != 4) b.Total(8 + type, 4, static_cast<std::uint8_t>(type));
  }
  // Row 13 repeats type 0, the sum, with the last argument true, merged across columns 3 to 5.
  b.Text(13, 2, "工资总额（大写）").Total(13, 3, 0, true).Merge(13, 3, 13, 5);
  // Room for the totals, their words (twenty characters at 20,000 persons) and the words'
  // caption also when the columns are not fitted.
  b.ColWidth(2, 1800).ColWidth(3, 1500).ColWidth(4, 1800).ColWidth(5, 1200);
  b.Param(14, 1, "制表人：&[制表人]").Merge(14, 1, 14, 3);
  b.Borders(8, 1, 13, 5);
}

// Each table entry becomes one column, from column 2 on; the serial number takes column 1.
void LargeRoster(RosterBuilder& b) {
  struct Column {
    const char* caption;
    const char* expr;
    std::uint8_t hisType;
    int pos;
    int pos2;
    const char* format = nullptr;  // the data cell's number format
  };
  static const Column kColumns[] = {
      {"姓名", "[基本情况.姓名]", kHisFirstN, 1, 1},
      {"性别", "[基本情况.性别]", kHisFirstN, 1, 1},
      {"出生日期", "[基本情况.出生日期]", kHisFirstN, 1, 1, kDate},
      {"身份证号", "[基本情况.身份证号]", kHisFirstN, 1, 1},
      {"工龄", "[基本情况.工龄]", kHisFirstN, 1, 1},
      {"单位", "[基本情况.单位]", kHisFirstN, 1, 1},
      {"部门", "[基本情况.部门]", kHisFirstN, 1, 1},
      {"最高学历", "[学历.学历]", kHisLastN, 1, 1},
      {"毕业日期", "[学历.毕业日期]", kHisLastN, 1, 1, kDate},
      {"毕业学校", "[学历.毕业学校]", kHisLastN, 1, 1},
      {"第一学历", "[学历.学历]", kHisFirstN, 1, 1},
      {"第一学历毕业日期", "[学历.毕业日期]", kHisFirstN, 1, 1, kDate},
      {"第一学历学校", "[学历.毕业学校]", kHisFirstN, 1, 1},
      {"现任职务", "[职务.职务名称]", kHisLastN, 1, 1},
      {"任职日期", "[职务.任职日期]", kHisLastN, 1, 1, kDate},
      {"职务级别", "[职务.职务级别]", kHisLastN, 1, 1},
      {"前一职务", "[职务.职务名称]", kHisLastPosN, 2, 1},
      {"前一职务任职日期", "[职务.任职日期]", kHisLastPosN, 2, 1, kDate},
      {"首任职务", "[职务.职务名称]", kHisFirstN, 1, 1},
      {"首任职务日期", "[职务.任职日期]", kHisFirstN, 1, 1, kDate},
      {"第二任职务", "[职务.职务名称]", kHisFirstPosN, 2, 1},
      {"历任职务", "[职务.职务名称]", kHisFirstFromNToN, 1, 5},
      {"工资额", "[工资.工资额]", kHisLastN, 1, 1, kMoney},
      {"执行日期", "[工资.执行日期]", kHisLastN, 1, 1, kDate},
      {"薪级", "[工资.薪级]", kHisLastN, 1, 1},
      {"上次工资", "[工资.工资额]", kHisLastPosN, 2, 1, kMoney},
      {"起薪", "[工资.工资额]", kHisFirstN, 1, 1, kMoney},
      {"起薪日期", "[工资.执行日期]", kHisFirstN, 1, 1, kDate},
      {"近三次工资", "[工资.工资额]", kHisLastFromNToN, 1, 3, kMoney},
  };
  constexpr int kCols = 30;
  // 29 entries plus the serial column make the 30 columns that the title, layout and frame use.
  static_assert(std::size(kColumns) + 1 == kCols);
  b.Description("三十列的人员信息总表").Modules(kModules).Public(true);
  // The header rows repeat on every page as the fixed rows of the filled sheet.
  b.PrintSetup(PageSetup(true));
  b.View(false, true);
  b.Layout(1, 3, 5, 7, 8, kCols);
  Frame(b, "人员信息总表", kCols);
  b.Text(4, 1, "序号").Param(6, 1, "[序号]");
  int col = 2;
  for (const Column& c : kColumns) {
    b.Text(4, col, c.caption).History(6, col, c.expr, c.hisType, c.pos, c.pos2);
    if (c.format) b.NumberFormat(6, col, 6, col, c.format);
    ++col;
  }
  // Column 5 holds 身份证号, the fourth entry, kept as text and widened.
  b.NumberFormat(6, 5, 6, 5, "@").ColWidth(5, 2800);
  // Type 4 is the one the salary roster labels 人数.
  b.Text(8, 1, "共").Total(8, 2, 4).Text(8, 3, "人");
}

// This order is the order of SampleRosters and of the ids StoreSampleRosters returns.
constexpr SampleRoster kSamples[] = {
    {"人员名单", &PersonList},
    {"学历与职务变动情况", &HistoryRoster},
    {"工资统计表", &SalaryRoster},
    {"人员信息总表（30列）", &LargeRoster},
};

constexpr SampleTextParam kParams[] = {
    {"单位名称", "江城市人事局", "报表的制表单位"},
    {"制表人", "王明", "报表的制作人"},
};

}  // namespace

std::span<const SampleRoster> SampleRosters() {
  return kSamples;
}

std::span<const SampleTextParam> SampleTextParams() {
  return kParams;
}

// Each sample gets its own sheet and builder; each save commits on its own, so a failed save
// throws with earlier samples already stored.
std::vector<int> StoreSampleRosters() {
  const std::string owner = ModuleOwnerName();
  std::vector<int> ids;
  for (const SampleRoster& sample : kSamples) {
    TF1Book6 sheet;
    RosterBuilder builder(sheet);
    sample.build(builder);
    TMCExInfo& info = builder.Info();
    // kNewRosterID makes SaveRoster allocate id and order, so the 0 order is not used; the public
    // flag is whatever the build set.
    if (!SaveRoster(info, "01", sample.name, info.IsPublic, 0, kNewRosterID)) {
      throw Error(std::string("the sample roster ") + sample.name +
                  " could not be stored: " + DMConn().LastError());
    }
    ids.push_back(info.MCID);
  }

  // As the parameter setup stores them: the built-in serial number keeps DispOrder 1.
  db::Connection& connection = DMConn().Connection();
  const std::string quotedOwner = TQXStrUtils().QuotedStr(owner, '\'');
  // The owner's earlier parameters are deleted first, so storing twice leaves one set.
  connection.Execute("Delete From Pub_MCExParam where OwnerUser=" + quotedOwner);
  // Order 1 is left to the built-in serial number, so the sample parameters take 2 and 3.
  int dispOrder = 2;
  for (const SampleTextParam& p : kParams) {
    connection.Execute(
        "Insert Into Pub_MCExParam (OwnerUser, PName, PValue, PDescript, DispOrder) Values (" +
            quotedOwner + ",:PName,:PValue,:PDescript," + std::to_string(dispOrder++) + ")",
        {db::DbValue(p.name), db::DbValue(p.value), db::DbValue(p.descript)});
  }
  return ids;
}

}  // namespace tolvaren
