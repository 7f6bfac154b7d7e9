#pragma once

#include <string>
#include <string_view>

#include "foundation/catalogue/QXFields.h"
#include "script/lang/HRException.h"

namespace tolvaren::testing {

// The message a THRException carries for text raised at line (with token when not empty).
inline std::string Raised(std::string_view text, int line, std::string_view token = {}) {
  return THRException::Create(line, text, token).what();
}

// Runs f and returns the THRException's message, or "(no error)".
template <class F>
std::string ErrorOf(F&& f) {
  try {
    f();
  } catch (const THRException& e) {
    return e.what();
  }
  return "(no error)";
}

// A small item catalogue: the person set, a history set and the unit set.
class ScriptCatalogue {
 public:
  ScriptCatalogue() {
    AddTable("A01", "人员基本情况", "1");
    AddTable("A04", "学历信息", "1");
    AddTable("B01", "单位基本情况", "2");
    AddField("A01", "A0101", "姓名", "S", 0);
    AddField("A01", "A0107", "性别", "C", 0, "AX");
    AddField("A01", "A0111", "出生日期", "D", 0);
    AddField("A01", "A0114", "工资", "N", 2);
    AddField("A01", "A0115", "工龄", "n", 0);
    AddField("A01", "A0120", "备注", "M", 0);
    AddField("A04", "A0405", "学历", "C", 0, "AM");
    AddField("A04", "A0410", "毕业日期", "D", 0);
    AddField("B01", "B0110", "单位名称", "S", 0);
    AddField("B01", "B0115", "编制人数", "N", 0);
  }

  TQXFields fields;
  TQXTables tables;

  void AddTable(const char* id, const char* name, const char* dbType) {
    TQXTable* table = tables.Add();
    table->SetID = id;
    table->SetName = name;
    table->DBType = dbType;
  }
  void AddField(const char* set, const char* id, const char* name, const char* type, int decimals,
                const char* codeID = "") {
    TQXField* field = fields.Add();
    field->SetID = set;
    field->ItemID = id;
    field->ItemName = name;
    field->ItemType = type;
    field->ItemDecimal = decimals;
    field->CodeID = codeID;
  }
};

}  // namespace tolvaren::testing
