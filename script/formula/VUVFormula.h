#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tolvaren {

class TvoFields;
class TvoTables;

// Turns a roster formula into one SQL Server expression: item references "[set.item]" become
// column expressions, then the calculator expands the function calls. Faults come back as a
// false result with ErrorText, never as exceptions.
class TvoVUVFormula {
 public:
  // Neither catalogue is owned; both must outlive the translator.
  TvoVUVFormula(TvoTables& tables, TvoFields& fields);

  // On success text becomes the SQL expression. On failure ErrorText holds the reason and text
  // is unchanged (a reference failed) or holds the text after the reference pass.
  bool TranslateFormula(std::string& text);
  // Translates a copy and runs it once through the call's connection module with a false
  // condition, over the joins the fill runs it over (or over SetItems when it has no items), so
  // it passes exactly when the fill's statement compiles.
  bool TestFormula(std::string_view text);
  // The FROM text the fill runs the last translation over: the person set and the sets of the
  // formula's items, the latest record of each history set.
  std::string ItemJoins();

  // The references of the last translation, sorted without case, each once.
  std::vector<std::string>& GetItemList();
  // The item code of each ItemList entry, in the list's current order.
  std::vector<std::string>& GetFieldList();

  std::string Text;  // the formula last handed to TranslateFormula
  TvoFields& Fields;
  TvoTables& Tables;
  // One entry "SET.ITEM" per reference of the last translation, in text order.
  std::vector<std::string> ItemList;
  std::vector<std::string> FieldList;
  std::string ErrorText;  // empty after a success
  // Code items show their code text instead of their code value.
  bool CodeToName = true;

 private:
  // The column expression of reference r, or empty with ErrorText set. A bare reference is
  // qualified "SET.ITEM" and left without IsNull.
  std::string ResolveReference(std::string_view r, bool bare);
};

}  // namespace tolvaren
