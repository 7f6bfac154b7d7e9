#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "foundation/catalogue/VoFields.h"
#include "foundation/seams/SysInfo.h"
#include "foundation/session/DMConn.h"
#include "platform/db/SqliteConnection.h"
#include "platform/db/suite/SuiteObjects.h"
#include "script/formula/VUVFormula.h"
#include "testsupport/CallScope.h"
#include "testsupport/CatalogueSchema.h"

namespace tolvaren {
namespace {

using Items = std::vector<std::string>;

// A small catalogue: the person set with an item of each type, a history set whose item
// names differ from the person set's, a unit set with an ASCII name, and an item whose code
// is stored in lower case (the code lookup of the test never finds it).
class FormulaCatalogue : public ::testing::Test {
 protected:
  void SetUp() override {
    Tables.Add("A01", "基本情况")->DBType = "1";
    Tables.Add("a04", "学历")->DBType = "1";
    Tables.Add("B01", "Unit")->DBType = "2";
    Add("A01", "A0101", "姓名", "S", "", 40);
    Add("A01", "A0107", "性别", "C", "ax", 2);
    Add("A01", "A0111", "出生日期", "D", "", 10);
    Add("A01", "A0177", "身份证号", "S", "", 18);
    Add("A01", "A0105", "工龄", "N", "", 8);
    Add("A01", "A0190", "简历", "M", "", 0);
    Add("A01", "a0188", "小写", "S", "", 10);
    Add("A01", "A0122", "曾用名", "S", "", 0);  // a text item of length 0
    Add("A01", "A0199", "未建", "S", "", 10);   // no column on the database
    Add("A04", "A0405", "学历", "C", "AM", 10);
    Add("A04", "A0410", "毕业日期", "D", "", 10);
    Add("B01", "B0110", "Name", "S", "", 100);
  }

  void Add(const char* set, const char* id, const char* name, const char* type, const char* code,
           int len) {
    TvoField* f = Fields.AddNew();
    f->SetID = set;
    f->ItemID = id;
    f->ItemName = name;
    f->ItemType = type;
    f->CodeID = code;
    f->ItemLen = len;
  }

  TvoTables Tables;
  TvoFields Fields;
};

using FormulaTranslation = FormulaCatalogue;

TEST_F(FormulaTranslation, ReferencesBecomeColumnExpressions) {
  struct Case {
    const char* formula;
    const char* sql;
    Items items;  // ItemList in text order
  };
  const Case cases[] = {
      {"[基本情况.姓名]", "IsNull(A0101,'')", {"A01.A0101"}},
      {"[基本情况.性别]", "DBO.QX_CodeItemIDToName('AX',IsNull(A0107,''))", {"A01.A0107"}},
      {"[基本情况.出生日期]", "A0111", {"A01.A0111"}},  // a missing date stays NULL
      {"[基本情况.工龄]*2", "IsNull(A0105,0)*2", {"A01.A0105"}},
      {"[基本情况.简历]", "IsNull(A0190,'')", {"A01.A0190"}},
      {"[学历.学历]", "DBO.QX_CodeItemIDToName('AM',IsNull(A0405,''))", {"A04.A0405"}},
      // Set and item names without ASCII case.
      {"[unit.NAME]", "IsNull(B0110,'')", {"B01.B0110"}},
      {"  Year([基本情况.出生日期])-1  ", "Year(A0111)-1", {"A01.A0111"}},
      {"[学历.毕业日期]+[基本情况.姓名]+[学历.毕业日期]",
       "A0410+IsNull(A0101,'')+A0410",
       {"A04.A0410", "A01.A0101", "A04.A0410"}},
      // Comments go before translation, also inside literals.
      {"[基本情况.姓名] // [无此.指标]\r\n+'a//b'\n// 注释",
       "IsNull(A0101,'') \r\n+'a",
       {"A01.A0101"}},
      // A lone "]" is text.
      {"Len('a]b')+Len([基本情况.姓名])", "Len('a]b')+Len(IsNull(A0101,''))", {"A01.A0101"}},
      {"Mod([基本情况.工龄]+1,3)",
       "(IsNull(A0105,0)+1)-(3)*FLOOR((IsNull(A0105,0)+1)/(3))",
       {"A01.A0105"}},
      // Distinct gets the bare reference: its set and item, with no IsNull or code text.
      {"Distinct([基本情况.姓名])",
       "(A01.PersonID in (select Personid from A01 where A0101 in (select A0101 from A01 "
       "group by A0101 having count(*)=1)))",
       {"A01.A0101"}},
      {"distinct( [学历.学历] ) and 1=1",
       "(A01.PersonID in (Select A04.PersonID from A01,A04 where A01.PersonId=A04.PersonID and "
       "A04.DispOrder=(Select Max(DispOrder) from A04 U where A04.PersonID=U.PersonID) and "
       "A04.A0405 in (Select A0405 from A01,A04 where A01.PersonId=A04.PersonID and "
       "A04.DispOrder=(Select Max(DispOrder) from A04 U where A04.PersonID=U.PersonID ) "
       "group by A04.A0405 having Count(*)=1)) ) and 1=1",
       {"A04.A0405"}},
      // Only a whole argument of Distinct is bare.
      {"Left([基本情况.姓名],1)", "Left(IsNull(A0101,''),1)", {"A01.A0101"}},
      {"", "", {}},
      {"  // 只有注释\r\n  ", "", {}},
  };
  for (const Case& c : cases) {
    TvoVUVFormula formula(Tables, Fields);
    std::string text = c.formula;
    ASSERT_TRUE(formula.TranslateFormula(text)) << c.formula << ": " << formula.ErrorText;
    EXPECT_EQ(text, c.sql) << c.formula;
    EXPECT_EQ(formula.ItemList, c.items) << c.formula;
    EXPECT_EQ(formula.Text, c.formula);
    EXPECT_EQ(formula.ErrorText, "");
  }
}

TEST_F(FormulaTranslation, CodeItemsShowTheirValueWithoutCodeToName) {
  TvoVUVFormula formula(Tables, Fields);
  formula.CodeToName = false;
  std::string text = "[基本情况.性别]+[学历.学历]";
  ASSERT_TRUE(formula.TranslateFormula(text));
  EXPECT_EQ(text, "IsNull(A0107,'')+IsNull(A0405,'')");
}

TEST_F(FormulaTranslation, ItemAndFieldLists) {
  TvoVUVFormula formula(Tables, Fields);
  std::string text = "[基本情况.姓名]+[学历.学历]+[基本情况.姓名]";
  ASSERT_TRUE(formula.TranslateFormula(text));
  EXPECT_EQ(formula.GetFieldList(), (Items{"A0101", "A0405", "A0101"}));
  EXPECT_EQ(formula.GetItemList(), (Items{"A01.A0101", "A04.A0405"}));
  EXPECT_EQ(formula.GetFieldList(), (Items{"A0101", "A0405"}));
  // A new translation starts a new list.
  text = "1";
  ASSERT_TRUE(formula.TranslateFormula(text));
  EXPECT_TRUE(formula.GetItemList().empty());
}

TEST_F(FormulaTranslation, FaultsGiveTheirTexts) {
  struct Case {
    const char* formula;
    const char* error;
    const char* textAfter;  // null: the formula unchanged
    Items items;
  };
  const Case cases[] = {
      {"[基本情况.姓名", "没有找到匹配的 ]", nullptr, {}},
      {"[基本情况.姓名]+'a[b'", "没有找到匹配的 ]", nullptr, {"A01.A0101"}},
      {"[姓名]", "指标描述不正确，使用[指标集.指标] 格式", nullptr, {}},
      {"[.姓名]", "指标描述不正确，使用[指标集.指标] 格式", nullptr, {}},
      {"[无此集.姓名]", "指标集 无此集 不存在", nullptr, {}},
      // Items are looked for only in the named set; further dots belong to the item name.
      {"[基本情况.姓名]+[学历.姓名]", "指标 学历.姓名 不存在", nullptr, {"A01.A0101"}},
      {"[基本情况.姓.名]", "指标 基本情况.姓.名 不存在", nullptr, {}},
      // Function faults keep the text of the reference pass.
      {"DateAdd(周,1,[基本情况.出生日期])", "表达式错误", "DateAdd(周,1,A0111)", {"A01.A0111"}},
      {"Convert([基本情况.工龄],bool)",
       "表达式错误",
       "Convert(IsNull(A0105,0),bool)",
       {"A01.A0105"}},
      {"Left([基本情况.姓名])", "表达式错误", "Left(IsNull(A0101,''))", {"A01.A0101"}},
      {"IIF([基本情况.工龄]>1,2)", "表达式错误", "IIF(IsNull(A0105,0)>1,2)", {"A01.A0105"}},
      {"PreStr([基本情况.姓名],x,0)", "表达式错误", "PreStr(IsNull(A0101,''),x,0)", {"A01.A0101"}},
      {"PreStr([基本情况.姓名],5000,0)",
       "PreStr 函数 长度不能超过 1000",
       "PreStr(IsNull(A0101,''),5000,0)",
       {"A01.A0101"}},
  };
  for (const Case& c : cases) {
    TvoVUVFormula formula(Tables, Fields);
    std::string text = c.formula;
    EXPECT_FALSE(formula.TranslateFormula(text)) << c.formula;
    EXPECT_EQ(formula.ErrorText, c.error) << c.formula;
    EXPECT_EQ(text, c.textAfter ? c.textAfter : c.formula) << c.formula;
    EXPECT_EQ(formula.ItemList, c.items) << c.formula;
  }
  // A stored formula that would expand past memory is refused with the reason.
  {
    std::string nested = "[基本情况.出生日期]";
    for (int i = 0; i < 20; ++i) nested = "Age(" + nested + ")";
    TvoVUVFormula formula(Tables, Fields);
    EXPECT_FALSE(formula.TranslateFormula(nested));
    EXPECT_EQ(formula.ErrorText, "公式展开后超过 1048576 个字符");
  }
  // A success clears the last error.
  TvoVUVFormula formula(Tables, Fields);
  std::string text = "[姓名]";
  ASSERT_FALSE(formula.TranslateFormula(text));
  text = "[基本情况.姓名]";
  EXPECT_TRUE(formula.TranslateFormula(text));
  EXPECT_EQ(formula.ErrorText, "");
}

// The formula test and the translated SQL on the embedded database.
//   A01  P1 张三, 男, 1970-05-20, id 123, 12 years
//        P2 李四, 女, 1985-12-31, id 123456, no years
//        P3 张三, no sex, no birth date, no id, 3.5 years
//   A04  P1: 1 本科, 2 研究生;  P2: 1 本科;  P3: 1 研究生, 2 本科 (latest rows: 研究生, 本科, 本科)
class FormulaOnDatabase : public FormulaCatalogue {
 protected:
  void SetUp() override {
    FormulaCatalogue::SetUp();
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    dir_ = std::filesystem::temp_directory_path() /
           (std::string("tolvaren-formula-") + info->test_suite_name() + "-" + info->name());
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    auto sysInfo = std::make_shared<FixedSysInfo>();
    sysInfo->home = dir_ / "home";
    call_ = std::make_unique<testsupport::CallScope>(sysInfo, nullptr);

    auto connection = std::make_unique<db::SqliteConnection>(
        dir_ / "suite.db", db::SqliteConnection::OpenMode::CreateIfMissing);
    testsupport::CreateCatalogue(*connection);
    for (const char* sql : {
             "CREATE TABLE CodeItem (CodeID VARCHAR(10), ItemID VARCHAR(20), ItemName "
             "VARCHAR(100))",
             "INSERT INTO CodeItem VALUES ('AX','1','男'), ('AX','2','女'), ('AM','11','研究生'), "
             "('AM','21','本科')",
             "CREATE TABLE A01 (PersonID VARCHAR(10) PRIMARY KEY, DispOrder INT, A0101 "
             "VARCHAR(40), A0107 VARCHAR(2), A0111 DATETIME, A0177 VARCHAR(18), A0105 FLOAT, "
             "A0190 TEXT, A0122 VARCHAR(20))",
             "INSERT INTO A01 VALUES ('P1',1,'张三','1','1970-05-20','123',12,NULL,NULL), "
             "('P2',2,'李四','2','1985-12-31','123456',NULL,NULL,'小李'), "
             "('P3',3,'张三',NULL,NULL,NULL,3.5,NULL,NULL)",
             "CREATE TABLE A04 (PersonID VARCHAR(10), DispOrder INT, A0405 VARCHAR(10), "
             "A0410 DATETIME)",
             "INSERT INTO A04 VALUES ('P1',1,'21','1992-07-01'), ('P1',2,'11','1995-07-01'), "
             "('P2',1,'21','2007-07-01'), ('P3',1,'11','1990-07-01'), ('P3',2,'21','1993-07-01')",
         }) {
      connection->Execute(sql);
    }
    db::InstallSuiteObjects(*connection);
    call_->Open(std::move(connection));
  }

  void TearDown() override {
    call_.reset();
    std::filesystem::remove_all(dir_);
  }

  // The formula's value for each person, in PersonID order, as text ("NULL" for NULL).
  std::vector<std::string> Values(const std::string& formulaText) {
    TvoVUVFormula formula(Tables, Fields);
    std::string sql = formulaText;
    EXPECT_TRUE(formula.TranslateFormula(sql)) << formulaText << ": " << formula.ErrorText;
    std::vector<std::string> values;
    auto cursor = DMConn().Connection().Query("Select " + sql + " From A01 Order By A01.PersonID");
    while (cursor->Next()) {
      const db::DbValue v = cursor->Value(0);
      values.push_back(v.IsNull() ? "NULL" : v.AsText());
    }
    return values;
  }

  // The persons that a condition keeps.
  std::vector<std::string> Persons(const std::string& formulaText) {
    TvoVUVFormula formula(Tables, Fields);
    std::string sql = formulaText;
    EXPECT_TRUE(formula.TranslateFormula(sql)) << formulaText << ": " << formula.ErrorText;
    std::vector<std::string> persons;
    auto cursor = DMConn().Connection().Query("Select A01.PersonID From A01 Where " + sql +
                                              " Order By A01.PersonID");
    while (cursor->Next()) persons.push_back(cursor->Value(0).AsText());
    return persons;
  }

  static constexpr const char* kTestTable = "#tester_PC01_1VUVExFormulaTest";

  std::filesystem::path dir_;
  std::unique_ptr<testsupport::CallScope> call_;
};

TEST_F(FormulaOnDatabase, TestWithoutItemsRunsOverSetItems) {
  TvoVUVFormula formula(Tables, Fields);
  EXPECT_TRUE(formula.TestFormula("1+2*3"));
  EXPECT_FALSE(formula.TestFormula("1+"));
  EXPECT_EQ(formula.ErrorText, "表达式错误");
  // An empty formula translates, but "Select  From SetItems" is no statement.
  EXPECT_FALSE(formula.TestFormula("  // 只有注释"));
  EXPECT_EQ(formula.ErrorText, "表达式错误");
  // A translation fault keeps its own text.
  EXPECT_FALSE(formula.TestFormula("[无此集.姓名]"));
  EXPECT_EQ(formula.ErrorText, "指标集 无此集 不存在");
}

// A chain of one operator is no nesting, however long; brackets and calls inside one another
// are, and past what the database parses the test says so instead of "表达式错误".
TEST_F(FormulaOnDatabase, LongChainsPassAndDeepNestingIsNamed) {
  auto repeat = [](const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += text;
    return out;
  };
  struct Case {
    std::string formula;
    std::string error;  // empty: accepted
  };
  const Case cases[] = {
      {"[基本情况.工龄]" + repeat("+1", 199), ""},
      {"[基本情况.工龄]" + repeat("*1", 199), ""},
      {"[基本情况.工龄]" + repeat("+1-1", 100) + repeat("*2", 100), ""},
      {"[基本情况.姓名]" + repeat("+'a'", 199), ""},
      {"1" + repeat("+1", 199), ""},
      {"[基本情况.工龄]" + repeat("+1", 519), ""},
      {"[基本情况.工龄]" + repeat("*1", 5000), "表达式中连续运算的项数超过 900 项"},
      {repeat("Upper(", 20) + "[基本情况.姓名]" + repeat(")", 20), ""},
      {repeat("Upper(", 30) + "[基本情况.姓名]" + repeat(")", 30), "表达式嵌套层数太多"},
      {"[基本情况.工龄]" + repeat("+(1", 60) + repeat(")", 60), "表达式嵌套层数太多"},
      {repeat("(", 300) + "[基本情况.工龄]" + repeat(")", 300), "表达式嵌套层数太多"},
      {repeat("Str(", 201) + "1" + repeat(")", 201), "函数嵌套层数不能超过 200 层"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.formula.substr(0, 40));
    TvoVUVFormula formula(Tables, Fields);
    EXPECT_EQ(formula.TestFormula(c.formula), c.error.empty());
    EXPECT_EQ(formula.ErrorText, c.error);
  }
}

TEST_F(FormulaOnDatabase, TestNamesAnItemTheCodeLookupMisses) {
  TvoVUVFormula formula(Tables, Fields);
  EXPECT_FALSE(formula.TestFormula("[基本情况.姓名]+[基本情况.小写]"));
  EXPECT_EQ(formula.ErrorText, "A01.A0188指标不存在");
}

TEST_F(FormulaOnDatabase, TestRunsOverATemporaryTableOfTheItems) {
  TvoVUVFormula formula(Tables, Fields);
  EXPECT_TRUE(
      formula.TestFormula("[基本情况.姓名]+[基本情况.性别]+Str([基本情况.工龄])+Convert("
                          "[学历.毕业日期],String)+Str(Year([基本情况.出生日期]))+[基本情况.姓名]"))
      << formula.ErrorText;
  // Unbalanced round brackets pass the translation; the database refuses them.
  EXPECT_FALSE(formula.TestFormula("([基本情况.工龄]+1"));
  EXPECT_EQ(formula.ErrorText, "表达式错误");
  EXPECT_FALSE(formula.TestFormula("[基本情况.工龄] +* 1"));
  EXPECT_EQ(formula.ErrorText, "表达式错误");
  // The test table is gone after either result.
  EXPECT_THROW(DMConn().Connection().Query(std::string("Select * From ") + kTestTable)->Next(),
               db::DbError);
}

// What the fill runs passes the test; what fails in the fill's statement fails the test.
TEST_F(FormulaOnDatabase, TestAcceptsWhatTheFillRuns) {
  struct Case {
    const char* formula;
    bool runs;
  };
  const Case cases[] = {
      {"Distinct([基本情况.姓名])", true}, {"Distinct([学历.学历])", true},
      {"[基本情况.曾用名]+'x'", true},     {"[学历.学历]+[基本情况.姓名]", true},
      {"[基本情况.未建]", false},          {"Distinct([基本情况.姓名]) +* 1", false},
  };
  for (const Case& c : cases) {
    for (bool codeToName : {true, false}) {
      TvoVUVFormula formula(Tables, Fields);
      formula.CodeToName = codeToName;
      std::string sql = c.formula;
      ASSERT_TRUE(formula.TranslateFormula(sql)) << c.formula;
      bool ran = true;
      try {
        DMConn()
            .Connection()
            .Query("Select A01.PersonID, (" + sql + ") As ExprItem " + formula.ItemJoins())
            ->Next();
      } catch (const db::DbError&) {
        ran = false;
      }
      EXPECT_EQ(ran, c.runs) << c.formula;
      EXPECT_EQ(formula.TestFormula(c.formula), c.runs) << c.formula << ": " << formula.ErrorText;
      if (!c.runs) EXPECT_EQ(formula.ErrorText, "表达式错误") << c.formula;
    }
  }
}

// The values are those SQL Server gives.
TEST_F(FormulaOnDatabase, TranslatedFormulasGiveTheServerValues) {
  struct Case {
    const char* formula;
    std::vector<std::string> values;  // P1, P2, P3
  };
  const Case cases[] = {
      {"[基本情况.姓名]+'君'", {"张三君", "李四君", "张三君"}},
      {"[基本情况.性别]", {"男", "女", "NULL"}},
      {"Left([基本情况.姓名],1)", {"张", "李", "张"}},
      {"Mod([基本情况.工龄]+1,5)", {"3", "1", "4.5"}},
      {"Year([基本情况.出生日期])", {"1970", "1985", "NULL"}},
      {"Years('2002-10-01',[基本情况.出生日期])", {"32", "16", "NULL"}},
      {"Months([基本情况.出生日期],'1971-01-01')", {"8", "-179", "NULL"}},
      {"PreStr([基本情况.身份证号],5,0)", {"00123", "23456", "00000"}},
      {"IIF([基本情况.工龄]>10,'老','新')", {"老", "新", "新"}},
      {"IF([基本情况.性别]='男')1 ElseIf([基本情况.性别]='女')2 ELSE 0 END", {"1", "2", "0"}},
      {"FenToYuan([基本情况.工龄])", {"12", "0", "4"}},
      {"JiaoToYuan([基本情况.工龄]+0.05)", {"12", "0", "4"}},
      {"Str([基本情况.工龄],6,1)", {"12.0", "0.0", "3.5"}},
      {"Int([基本情况.工龄])", {"12", "0", "3"}},
      {"Round([基本情况.工龄]/3,1)", {"4", "0", "1.2"}},
      {"Year(OperationDate())", {"2002", "2002", "2002"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Values(c.formula), c.values) << c.formula;
}

TEST_F(FormulaOnDatabase, DistinctKeepsPersonsWithAValueNoOneElseHas) {
  EXPECT_EQ(Persons("Distinct([基本情况.姓名])"), (Items{"P2"}));
  // Only each person's latest education counts.
  EXPECT_EQ(Persons("Distinct([学历.学历])"), (Items{"P1"}));
}

}  // namespace
}  // namespace tolvaren
