/*
 * Builds a demo SQLite database whose contents depend only on the options, never on the clock or
 * the platform. DemoWriter creates the schema and two per-operator tables, then fills the
 * catalogue, the units, the persons with their history rows, and one rights row in a single
 * transaction, and adds the indexes afterward. All values come from one seeded generator drawn in
 * a fixed order. BuildDemoDatabase runs the writer on a file handed out by WriteWhole, closes it,
 * and can then store sample rosters into the same file. For that step the demo operator, a
 * headless UI host and a private home folder are swapped in, and the previous ones are restored
 * afterward.
 */
#include "demo/DemoDatabase.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "demo/DemoSchema.h"
#include "foundation/seams/HeadlessUiHost.h"
#include "foundation/seams/SysInfo.h"
#include "foundation/session/DMConn.h"
#include "foundation/session/PublicVars.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/TransactionGuard.h"
#include "platform/db/suite/SqliteStatement.h"
#include "platform/db/suite/SuiteObjects.h"
#include "platform/db/suite/SuiteSql.h"
#include "platform/files/WholeFile.h"
#include "platform/text/Cp936.h"
#include "platform/text/Utf.h"
#include "roster/model/SampleRosters.h"

namespace tolvaren::db {

namespace {

using suite::Bracket;
using suite::SqliteStatement;

// Dates are written as of this year, so that the data do not depend on the clock.
constexpr int kThisYear = 2024;
// Number of persons per unit. The unit count is derived from it: 1000 persons give 5 units, and
// 1001 persons give 6.
constexpr std::int64_t kPersonsPerUnit = 200;

// splitmix64: the same numbers on every platform, unlike the standard distributions.
class Random {
 public:
  // Every value in the database follows from this seed and the order of draws. One extra or
  // missing draw anywhere shifts all later data for the same seed.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // In [low, high].
  int Between(int low, int high) {
    // The offset is reduced modulo the span. For example, Between(1, 3) adds Next() % 3, which is
    // 0 to 2, to 1.
    return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1));
  }
  // True for 1 to percent out of the 100 equally likely values, so Chance(55) holds for 55 of
  // them.
  bool Chance(int percent) { return Between(1, 100) <= percent; }
  template <typename T, std::size_t N>
  const T& Pick(const std::array<T, N>& items) {
    return items[Next() % N];
  }

 private:
  std::uint64_t state_;
};

constexpr std::array<std::string_view, 60> kSurnames = {
    "王", "李", "张", "刘", "陈", "杨", "黄", "赵", "吴", "周", "徐", "孙", "马", "朱", "胡",
    "郭", "何", "高", "林", "罗", "郑", "梁", "谢", "宋", "唐", "许", "韩", "冯", "邓", "曹",
    "彭", "曾", "肖", "田", "董", "袁", "潘", "于", "蒋", "蔡", "余", "杜", "叶", "程", "苏",
    "魏", "吕", "丁", "任", "沈", "姚", "卢", "姜", "崔", "钟", "谭", "陆", "汪", "范", "欧阳"};
constexpr std::array<std::string_view, 40> kMaleChars = {
    "伟", "强", "磊", "军", "勇", "杰", "涛", "斌", "超", "明", "刚", "平", "辉", "鹏",
    "华", "飞", "鑫", "波", "宇", "浩", "凯", "健", "俊", "帆", "帅", "旭", "宁", "龙",
    "林", "洋", "峰", "建", "国", "志", "文", "东", "海", "春", "亮", "晨"};
constexpr std::array<std::string_view, 40> kFemaleChars = {
    "芳", "娜", "敏", "静", "丽", "艳", "娟", "霞", "秀", "玲", "桂", "英", "华", "慧",
    "莉", "婷", "雪", "琳", "晶", "颖", "倩", "洁", "燕", "萍", "红", "梅", "兰", "月",
    "欣", "悦", "佳", "瑶", "怡", "雯", "婧", "璐", "丹", "蕾", "薇", "琴"};
constexpr std::array<std::string_view, 12> kDistricts = {"东城区", "西城区", "南湖区", "北山区",
                                                         "江口区", "河西区", "城关区", "新华区",
                                                         "和平区", "长安区", "青山区", "白云区"};
constexpr std::array<std::string_view, 12> kBureaus = {"教育局", "财政局", "人事局",     "卫生局",
                                                       "民政局", "统计局", "审计局",     "商务局",
                                                       "交通局", "水务局", "文化旅游局", "科技局"};
constexpr std::array<std::string_view, 10> kColleges = {
    "江城大学",   "华东师范学院", "北方工业大学",     "南方财经大学", "西山农业大学",
    "东海医学院", "中原理工大学", "江南职业技术学院", "滨海师范大学", "长河政法学院"};
constexpr std::array<std::string_view, 8> kRegions = {"110101", "310104", "440103", "320102",
                                                      "510104", "420102", "330106", "610103"};
constexpr std::array<std::string_view, 6> kPositions = {"办事员", "科员",   "副科长",
                                                        "科长",   "副处长", "处长"};

// Pads on the left with zeros and never truncates. Digits(7, 3) gives "007", and Digits(12345, 3)
// stays "12345".
std::string Digits(std::int64_t n, int width) {
  std::string text = std::to_string(n);
  return text.size() < static_cast<std::size_t>(width)
             ? std::string(width - text.size(), '0') + text
             : text;
}

int WidthOf(std::int64_t n) {
  // Counts decimal digits, with values below 1 counted as 1. WidthOf(0) is 1, and WidthOf(1000) is
  // 4.
  return static_cast<int>(std::to_string(std::max<std::int64_t>(n, 1)).size());
}

std::string Date(int year, int month, int day) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  return text;
}

// 18 characters: region, birth date, sequence (odd for men), ISO 7064 MOD 11-2 check.
std::string IdentityNumber(Random& random, int year, int month, int day, bool male) {
  // Six region digits come first, then eight date digits and three sequence digits, which make the
  // 17 digits that the check character covers.
  std::string id(random.Pick(kRegions));
  char body[40];
  std::snprintf(body, sizeof body, "%04d%02d%02d", year, month, day);
  id += body;
  // Men get odd sequences from 1 to 999, and women even ones from 0 to 998.
  int sequence = random.Between(0, 499) * 2 + (male ? 1 : 0);
  id += Digits(sequence, 3);
  static constexpr int kWeights[17] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
  int sum = 0;
  for (int i = 0; i < 17; ++i) sum += (id[i] - '0') * kWeights[i];
  // The check character is picked from this string by the weighted sum modulo 11.
  id += "10X98765432"[sum % 11];
  return id;
}

std::string MarkerText(const std::vector<std::pair<std::string, std::string>>& params) {
  std::string text;
  // Each pair becomes one marker. For example, {"a", "1"} gives "<~a=~1~>", and pairs follow one
  // another with no separator.
  for (const auto& [name, value] : params) text += "<~" + name + "=~" + value + "~>";
  return text;
}

class DemoWriter {
 public:
  DemoWriter(SqliteConnection& connection, const DemoOptions& options)
      : connection_(connection), options_(options), random_(options.seed) {}

  DemoSummary Write() {
    // Schema and per-operator tables are created before the transaction opens. The indexes come
    // after the commit, so the bulk inserts do not maintain them row by row.
    for (const auto& sql : demo::SchemaStatements()) connection_.Execute(sql);
    summary_.rightsTable = RightsTableName(options_.demoOperator, options_.computerName, "_SM_EG");
    const std::string personsTable =
        RightsTableName(options_.demoOperator, options_.computerName, "_SM_PS");
    connection_.Execute("CREATE TABLE " + Bracket(summary_.rightsTable) +
                        " (IsAdmin INT, FuncIDs TEXT, TblSelect TEXT, TblUpdate TEXT, TblInsert "
                        "TEXT, TblDelete TEXT, ItemSelect TEXT, ItemUpdate TEXT, Organizations "
                        "TEXT, PersonClass TEXT)");
    connection_.Execute("CREATE TABLE " + Bracket(personsTable) + " (PersonID VARCHAR(10))");

    // All four writers run inside one transaction, which is committed only after every one of them
    // returns.
    TransactionGuard transaction(connection_);
    WriteCatalogue();
    WriteUnits();
    WritePersons(personsTable);
    WriteRights();
    transaction.Commit();
    for (const auto& sql : demo::IndexStatements()) connection_.Execute(sql);
    return summary_;
  }

 private:
  sqlite3* Db() { return connection_.Handle(); }

  void WriteCatalogue() {
    SqliteStatement set(Db(), "INSERT INTO SetTable VALUES (?1, ?2, ?3, ?4)");
    for (const auto& s : demo::Sets()) {
      set.Bind(1, s.setId), set.Bind(2, s.setName), set.Bind(3, s.dbType);
      set.Bind(4, s.selected);
      set.Run();
    }
    SqliteStatement item(Db(),
                         "INSERT INTO SetItems VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    // Items get display orders 1, 2, 3 and so on, in the order demo::Items() lists them.
    std::int64_t order = 0;
    for (const auto& i : demo::Items()) {
      item.Bind(1, i.setId), item.Bind(2, i.itemId), item.Bind(3, i.itemName);
      item.Bind(4, i.itemType);
      if (i.codeId) {
        item.Bind(5, i.codeId);
      } else {
        // An item without a code id stores SQL NULL rather than a value.
        item.BindNull(5);
      }
      item.Bind(6, std::int64_t{i.itemLen}), item.Bind(7, std::int64_t{i.itemDecimal});
      item.Bind(8, std::int64_t{i.dispWidth}), item.Bind(9, i.selected);
      item.Bind(10, ++order);
      item.Run();
    }
    SqliteStatement code(Db(), "INSERT INTO CodeItem VALUES (?1, ?2, ?3)");
    for (const auto& c : demo::Codes()) {
      code.Bind(1, c.codeId), code.Bind(2, c.itemId), code.Bind(3, c.itemName);
      code.Run();
    }
    SqliteStatement cls(Db(), "INSERT INTO PersonClass VALUES (?1, ?2, ?3)");
    const std::array<std::pair<const char*, const char*>, 3> classes = {
        {{"01", "在职人员"}, {"02", "离退休人员"}, {"03", "临时人员"}}};
    // Classes get orders 1 to 3 in array order.
    for (std::size_t i = 0; i < classes.size(); ++i) {
      cls.Bind(1, classes[i].first), cls.Bind(2, classes[i].second);
      cls.Bind(3, static_cast<std::int64_t>(i + 1));
      cls.Run();
    }
    SqliteStatement sort(Db(), "INSERT INTO P_Sort VALUES (?1, ?2, ?3)");
    sort.Bind(1, std::int64_t{1}), sort.Bind(2, "按单位和出生日期");
    // This sort definition uses two rows: unit first, then birth date, both ascending. The next
    // definition uses the name alone.
    sort.Bind(3, MarkerText({{"condrowcount", "2"},
                             {"fieldid0", "B0001"},
                             {"sortway0", "ASC"},
                             {"fieldid1", "A0111"},
                             {"sortway1", "ASC"}}));
    sort.Run();
    sort.Bind(1, std::int64_t{2}), sort.Bind(2, "按姓名");
    sort.Bind(3, MarkerText({{"condrowcount", "1"}, {"fieldid0", "A0101"}, {"sortway0", "ASC"}}));
    sort.Run();
  }

  void WriteUnits() {
    // Rounds up, with at least three units. For example, 1000 persons give 5 units, and 0 persons
    // still give 3.
    summary_.units =
        std::max<std::int64_t>(3, (options_.persons + kPersonsPerUnit - 1) / kPersonsPerUnit);
    // Unit ids are at least four digits wide, so the first unit is "0001".
    const int width = std::max(4, WidthOf(summary_.units));
    SqliteStatement unit(Db(), "INSERT INTO B01 VALUES (?1, ?2, ?3)");
    // Each unit is also written as a code item under 'UN', which maps a unit id to its name.
    SqliteStatement code(Db(), "INSERT INTO CodeItem VALUES ('UN', ?1, ?2)");
    SqliteStatement staffing(Db(), "INSERT INTO B05 VALUES (?1, ?2, ?3, ?4)");
    const std::size_t kinds = kDistricts.size() * kBureaus.size();
    for (std::int64_t u = 0; u < summary_.units; ++u) {
      const std::string id = Digits(u + 1, width);
      // The bureau changes on every unit and the district every 12 units. Unit 13 (u = 13) is
      // district 1 with bureau 1. The 12 x 12 = 144 names then repeat with a branch suffix: u =
      // 144 gets "第2分局".
      std::string name = std::string(kDistricts[(u / kBureaus.size()) % kDistricts.size()]) +
                         std::string(kBureaus[u % kBureaus.size()]);
      if (u >= static_cast<std::int64_t>(kinds))
        name += "第" + std::to_string(u / kinds + 1) + "分局";
      unitIds_.push_back(id);
      unit.Bind(1, id), unit.Bind(2, u + 1), unit.Bind(3, name);
      unit.Run();
      code.Bind(1, id), code.Bind(2, name);
      code.Run();
      const int records = random_.Between(1, 3);
      for (int r = 1; r <= records; ++r) {
        staffing.Bind(1, id), staffing.Bind(2, std::int64_t{r});
        staffing.Bind(3, static_cast<double>(random_.Between(150, 260)));
        // The last record is dated the last day of the previous year, and earlier ones three years
        // apart. With three records, the dates are 2017-12-31, 2020-12-31 and 2023-12-31.
        staffing.Bind(4, Date(kThisYear - 3 * (records - r) - 1, 12, 31));
        staffing.Run();
        ++summary_.historyRecords;
      }
    }
  }

  void WritePersons(const std::string& personsTable) {
    SqliteStatement person(Db(),
                           "INSERT INTO A01 VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)");
    SqliteStatement education(Db(), "INSERT INTO A04 VALUES (?1, ?2, ?3, ?4, ?5)");
    SqliteStatement position(Db(), "INSERT INTO A05 VALUES (?1, ?2, ?3, ?4, ?5)");
    SqliteStatement salary(Db(), "INSERT INTO A06 VALUES (?1, ?2, ?3, ?4, ?5)");
    SqliteStatement visible(Db(), "INSERT INTO " + Bracket(personsTable) + " VALUES (?1)");
    // Person ids are at least eight digits wide, for example "00000001".
    const int width = std::max(8, WidthOf(options_.persons));
    // The demo operator sees the first half of the units.
    const std::int64_t visibleUnits = (summary_.units + 1) / 2;

    for (std::int64_t p = 0; p < options_.persons; ++p) {
      const std::string id = Digits(p + 1, width);
      // Persons fill the units in order, so that each unit's people stand together.
      const std::int64_t unit = std::min(p / kPersonsPerUnit, summary_.units - 1);
      const bool male = random_.Chance(55);
      const int year = random_.Between(1955, 2000), month = random_.Between(1, 12);
      // Days stop at 28, so every month gives a valid date.
      const int day = random_.Between(1, 28);
      std::string name(random_.Pick(kSurnames));
      const auto& chars = male ? kMaleChars : kFemaleChars;
      name += random_.Pick(chars);
      if (random_.Chance(70)) name += random_.Pick(chars);
      const int classRoll = random_.Between(1, 100);
      // Class "01" is drawn with 80 percent odds, "02" with 15 and "03" with 5.
      const char* personClass = classRoll <= 80 ? "01" : classRoll <= 95 ? "02" : "03";
      // Work starts 18 to 26 years after birth, but no later than the previous year. Someone born
      // in 2000 who draws 26 starts in 2023, so the years worked in column 10 are at least 1.
      const int workStart = std::min(year + random_.Between(18, 26), kThisYear - 1);

      person.Bind(1, id), person.Bind(2, personClass), person.Bind(3, unitIds_[unit]);
      person.Bind(4, Digits(random_.Between(1, 6), 2)), person.Bind(5, p + 1);
      person.Bind(6, name), person.Bind(7, male ? "1" : "2");
      person.Bind(8, Date(year, month, day));
      person.Bind(9, IdentityNumber(random_, year, month, day, male));
      person.Bind(10, static_cast<double>(kThisYear - workStart));
      person.Run();
      // Only persons in the visible units go into the operator's persons table.
      if (unit < visibleUnits) {
        visible.Bind(1, id);
        visible.Run();
      }
      WriteEducation(education, id, year);
      WritePositions(position, id, workStart);
      WriteSalary(salary, id, workStart);
    }
    summary_.persons = options_.persons;
  }

  void WriteEducation(SqliteStatement& s, const std::string& id, int birthYear) {
    // Highest level: 0 高中, 1 中专/大专, 2 本科, 3 研究生; the lower ones come before it.
    static constexpr std::array<const char*, 4> kCodes = {"61", "31", "21", "11"};
    static constexpr std::array<int, 4> kAge = {18, 21, 22, 25};
    const int roll = random_.Between(1, 100);
    // The highest level is 0 with 15 percent odds, 1 with 30, 2 with 40 and 3 with 15.
    const int top = roll <= 15 ? 0 : roll <= 45 ? 1 : roll <= 85 ? 2 : 3;
    std::int64_t order = 0;
    for (int level = 0; level <= top; ++level) {
      // The first and the highest levels are always written, and each level between them is kept
      // with 50 percent odds. The order numbers stay consecutive because they are counted only for
      // written rows.
      if (level > 0 && level < top && random_.Chance(50)) continue;
      s.Bind(1, id), s.Bind(2, ++order), s.Bind(3, kCodes[level]);
      s.Bind(4, Date(birthYear + kAge[level], 7, 1));
      s.Bind(5, level == 0 ? "第" + std::to_string(random_.Between(1, 30)) + "中学"
                           : std::string(random_.Pick(kColleges)));
      s.Run();
      ++summary_.historyRecords;
    }
  }

  void WritePositions(SqliteStatement& s, const std::string& id, int workStart) {
    const int records = random_.Between(1, 4);
    int level = random_.Between(0, 1), year = workStart;
    // Records start at the first working year and step 3 to 7 years. They stop before reaching
    // kThisYear, and since workStart is at most the previous year, at least one record is always
    // written.
    for (int r = 1; r <= records && year < kThisYear; ++r) {
      s.Bind(1, id), s.Bind(2, std::int64_t{r}), s.Bind(3, kPositions[level]);
      s.Bind(4, Date(year, random_.Between(1, 12), 1));
      s.Bind(5, Digits(level + 1, 2));
      s.Run();
      ++summary_.historyRecords;
      // The rank rises one step per record and stays at the last position once it gets there.
      level = std::min<int>(level + 1, kPositions.size() - 1);
      year += random_.Between(3, 7);
    }
  }

  void WriteSalary(SqliteStatement& s, const std::string& id, int workStart) {
    const int records = random_.Between(2, 6);
    // The starting amount ranges from 2500.00 to 4500.00.
    double amount = random_.Between(250000, 450000) / 100.0;
    int grade = random_.Between(1, 10);
    for (int r = 1; r <= records; ++r) {
      s.Bind(1, id), s.Bind(2, std::int64_t{r}), s.Bind(3, amount);
      // Records are two years apart from the start of work, capped at January 1 of kThisYear.
      s.Bind(4, Date(std::min(workStart + 2 * (r - 1), kThisYear), 1, 1));
      s.Bind(5, std::to_string(grade) + "级");
      s.Run();
      ++summary_.historyRecords;
      // Each raise is 5 to 15 percent, truncated to whole cents. For example, 3000.00 with a draw
      // of 5 becomes 300000 / 100, which is 3000.00 * 1.10 = 3300.00.
      amount = static_cast<std::int64_t>(amount * (105 + random_.Between(0, 10))) / 100.0;
      ++grade;
    }
  }

  void WriteRights() {
    std::string items;
    std::string sets;
    for (const auto& s : demo::Sets()) {
      if (std::string_view(s.setId) == "A06") continue;  // salaries stay hidden from the operator
      sets += (sets.empty() ? "" : ",") + std::string(s.setId);
    }
    for (const auto& i : demo::Items()) {
      if (std::string_view(i.setId) == "A06") continue;
      items += (items.empty() ? "" : ",") + std::string(i.itemId);
    }
    std::string organizations;
    for (std::int64_t u = 0; u < (summary_.units + 1) / 2; ++u) {
      organizations += (u == 0 ? "" : ",") + unitIds_[u];
    }
    SqliteStatement rights(Db(), "INSERT INTO " + Bracket(summary_.rightsTable) +
                                     " VALUES (0, ?1, ?2, '', '', '', ?3, '', ?4, ?5)");
    rights.Bind(1, "206010,206020,206040,206050");  // no deleting, sending or receiving
    rights.Bind(2, sets), rights.Bind(3, items), rights.Bind(4, organizations);
    // Class "03" is left out of the operator's person classes.
    rights.Bind(5, "01,02");
    rights.Run();
  }

  SqliteConnection& connection_;
  // The writer keeps references only, so the connection and options must outlive Write().
  const DemoOptions& options_;
  Random random_;
  DemoSummary summary_;
  // Unit ids in creation order, indexed by unit number in WritePersons and WriteRights.
  std::vector<std::string> unitIds_;
};

// Stored as the designer stores a roster: through the call's data module, as the demo operator.
// What the store says ("保存完毕") is for an operator, not for whoever builds a database: it
// goes to a desktop of its own.
// The machine as it is, but with a home folder of the build's own: storing a roster passes its
// layout through fixed-name workbooks in the home's Temp folder, which two builds running at
// once (or a module using the user's home meanwhile) must not share.
class PrivateHome : public SysInfo {
 public:
  PrivateHome(std::shared_ptr<SysInfo> machine, std::filesystem::path home)
      : machine_(std::move(machine)), home_(std::move(home)) {}
  std::string OperatorLogin() const override { return machine_->OperatorLogin(); }
  std::string ComputerName() const override { return machine_->ComputerName(); }
  std::optional<std::uint32_t> DiskSerial() const override { return machine_->DiskSerial(); }
  // Every call but this one forwards to the wrapped machine information.
  std::filesystem::path HomeDir() const override { return home_; }
  std::chrono::system_clock::time_point Now() const override { return machine_->Now(); }

 private:
  std::shared_ptr<SysInfo> machine_;
  std::filesystem::path home_;
};

std::int64_t AddSampleRosters(const std::filesystem::path& file, const DemoOptions& options) {
  // The home folder sits next to the database file with ".home" appended, and it is emptied before
  // use.
  std::filesystem::path home = file;
  home += ".home";
  std::filesystem::remove_all(home);
  std::filesystem::create_directories(home);
  // The first call only reads back the current information, which the private home then wraps.
  const auto previousInfo = SetCurrentSysInfo(nullptr);
  SetCurrentSysInfo(std::make_shared<PrivateHome>(previousInfo, home));
  struct Restore {
    std::shared_ptr<SysInfo> info;
    std::filesystem::path home;
    // Runs on return and on exception alike. Errors are ignored while removing the folder, so the
    // destructor does not throw.
    ~Restore() {
      SetCurrentSysInfo(info);
      std::error_code ignored;
      std::filesystem::remove_all(home, ignored);
    }
  } restore{previousInfo, home};

  auto connection = std::make_unique<SqliteConnection>(file);
  // The connection is opened on the file the writer has already closed, then gets the suite
  // objects installed.
  InstallSuiteObjects(*connection);
  const std::string previousUser = Pub().UserName;
  Pub().UserName = options.demoOperator;
  const auto previousHost = SetCurrentUiHost(std::make_shared<HeadlessUiHost>());
  try {
    // The data module takes ownership of the connection for the length of this scope.
    const DMConnScope scope(std::make_unique<TDMConn>(std::move(connection)));
    const auto ids = tolvaren::StoreSampleRosters();
    Pub().UserName = previousUser;
    SetCurrentUiHost(previousHost);
    return static_cast<std::int64_t>(ids.size());
  } catch (...) {
    // The user name and UI host are restored on the failing path as well, before the exception is
    // rethrown.
    Pub().UserName = previousUser;
    SetCurrentUiHost(previousHost);
    throw;
  }
}

}  // namespace

std::string RightsTableName(const std::string& user, const std::string& computer,
                            const std::string& suffix) {
  // For example, user "demo", computer "PC1" and suffix "_SM_EG" give "Priv_demo_PC1_SM_EG" before
  // the characters are filtered.
  return cp936::FilterNameCharacters("Priv_" + user + "_" + computer + suffix, true);
}

DemoSummary BuildDemoDatabase(const std::filesystem::path& file, const DemoOptions& options) {
  // Negative counts are rejected before any file is touched.
  if (options.persons < 0) throw DbError("the number of persons cannot be negative");
  DemoSummary summary;
  // The database is built in the file that WriteWhole hands to the callback, and summary is filled
  // by reference from inside it.
  files::WriteWhole(file, [&](const std::string& part) {
    SqliteConnection connection(part, SqliteConnection::OpenMode::CreateIfMissing);
    // A file built aside needs no journal: a failed build is thrown away whole.
    sqlite3_exec(connection.Handle(), "PRAGMA journal_mode=OFF; PRAGMA synchronous=OFF", nullptr,
                 nullptr, nullptr);
    summary = DemoWriter(connection, options).Write();
    // The writer's connection is closed before the sample rosters open their own connection on the
    // same file.
    connection.Close();
    if (options.sampleRosters) summary.sampleRosters = AddSampleRosters(part, options);
  });
  return summary;
}

}  // namespace tolvaren::db
