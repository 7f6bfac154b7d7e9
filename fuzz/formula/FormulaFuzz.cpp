// Translates arbitrary roster formulas, the stored cell expressions the fill runs, over a small
// catalogue. A formula either translates, naming each of its items once in its item list and
// giving the joins the fill runs it over, or fails with a reason; it never throws.
//
// The first byte picks whether code items show their code text; the rest is the formula.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "foundation/catalogue/VoFields.h"
#include "platform/text/Ascii.h"
#include "script/formula/VUVFormula.h"

namespace {

using namespace tolvaren;

// The formula test's catalogue: the person set, a history set whose set code is stored in lower
// case, and a unit set with an ASCII name.
struct Item {
  const char* set;
  const char* id;
  const char* name;
  const char* type;
  const char* code;
};

constexpr Item kItems[] = {
    {"A01", "A0101", "姓名", "S", ""},     {"A01", "A0107", "性别", "C", "ax"},
    {"A01", "A0111", "出生日期", "D", ""}, {"A01", "A0105", "工龄", "N", ""},
    {"A01", "A0190", "简历", "M", ""},     {"A04", "A0405", "学历", "C", "AM"},
    {"A04", "A0410", "毕业日期", "D", ""}, {"B01", "B0110", "Name", "S", ""},
};

struct Catalogue {
  TvoTables tables;
  TvoFields fields;

  Catalogue() {
    tables.Add("A01", "基本情况")->DBType = "1";
    tables.Add("a04", "学历")->DBType = "1";
    tables.Add("B01", "Unit")->DBType = "2";
    for (const Item& item : kItems) {
      TvoField* field = fields.AddNew();
      field->SetID = item.set;
      field->ItemID = item.id;
      field->ItemName = item.name;
      field->ItemType = item.type;
      field->CodeID = item.code;
      field->ItemLen = 10;
    }
  }
};

[[noreturn]] void Report(const std::string& formula, const char* what) {
  std::fprintf(stderr, "formula: %s\n%s\n", formula.c_str(), what);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static Catalogue catalogue;
  const std::string formula(reinterpret_cast<const char*>(data + 1), size - 1);
  TvoVUVFormula translator(catalogue.tables, catalogue.fields);
  translator.CodeToName = data[0] % 2 == 1;
  std::string text = formula;
  try {
    if (!translator.TranslateFormula(text)) {
      if (translator.ErrorText.empty()) Report(formula, "failed without a reason");
      return 0;
    }
    if (!translator.ErrorText.empty()) Report(formula, "translated with a reason left");
    (void)translator.ItemJoins();
    const std::vector<std::string> items = translator.GetItemList();
    const std::vector<std::string>& codes = translator.GetFieldList();
    if (codes.size() != items.size()) Report(formula, "an item without its code");
    std::set<std::string> seen;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!seen.insert(ascii::Lower(items[i])).second) Report(formula, "an item named twice");
      if (items[i].substr(items[i].find('.') + 1) != codes[i])
        Report(formula, "an item with another's code");
    }
  } catch (const std::exception& e) {
    Report(formula, e.what());
  }
  return 0;
}
