/*
 * Each public request builds a fresh Request, whose constructor parses, analyses and type-checks
 * the script, so a faulty script raises before any output argument or member is written.
 * GetUsedFields and FirstRawStatementLine only read the analysed tree. GetSearchSQL sets up the
 * generator from PersonTable and LoginName, calls the virtual InitSQLGen hook, generates, and then
 * copies the statements, the search-condition flag, the data-change flag and the work tables out.
 * THRScriptSearch uses the hook to pass its result table name.
 */
#include "script/gen/HRScript.h"

#include "platform/text/Ascii.h"
#include "script/gen/HRSQLGen.h"
#include "script/lang/HRAnalyze.h"
#include "script/lang/HRParseTree.h"
#include "script/lang/HRTreeWalk.h"

namespace tolvaren {

THRScript::THRScript(std::string script, const TQXFields& fields, const TQXTables& tables)
    : Script(std::move(script)), fields_(fields), tables_(tables) {}

void THRScript::InitSQLGen(THRSQLGen&) {}

// The stages of one request, built afresh and freed with it.
struct THRScript::Request {
  Request(const std::string& script, const TQXFields& fields, const TQXTables& tables)
      : analyze(tree) {
    analyze.SetFields(&fields);
    analyze.SetTables(&tables);
    generator.SetFields(&fields);
    generator.SetTables(&tables);
    // Parsing, analysis and type checking must run in this order: analysis reads the parsed tree,
    // and type checking reads the declarations and item types that analysis records.
    tree.Parse(script);
    analyze.Analyze();
    analyze.CheckTypes();
  }
  // tree must be declared before analyze, because analyze is constructed with a reference to it
  // and members are built in declaration order.
  THRParseTree tree;
  THRAnalyze analyze;
  THRSQLGen generator;
};

void THRScript::GetUsedFields(std::vector<std::string>& list) {
  Request request(Script, fields_, tables_);
  list = request.generator.GetUsedFields(request.tree.Root());
}

std::optional<int> THRScript::FirstRawStatementLine() {
  Request request(Script, fields_, tables_);
  static constexpr const char* kRawFunctions[] = {"SysField",        "BatAddRecord",
                                                  "BatCopyRecord",   "EnsureTableData",
                                                  "ChangePersonDB",  "CurrentPerson",
                                                  "DataTableName"};
  std::optional<int> line;
  auto visit = [&line](const THRParseNode& node) {
    bool raw = node.GetKind() == ttExec;
    if (node.GetKind() == ttFunc)
      for (const char* name : kRawFunctions) raw = raw || ascii::EqualsNoCase(node.GetText(), name);
    if (raw && (!line || node.GetLine() < *line)) line = node.GetLine();
  };
  WalkNodeFirst(request.tree.Root(), visit);
  return line;
}

bool THRScript::GetSearchSQL(std::vector<std::string>& list) {
  Request request(Script, fields_, tables_);
  THRSQLGen& generator = request.generator;
  // An empty PersonTable leaves the generator's own default person table.
  if (!PersonTable.empty()) generator.SetPersonTable(PersonTable);
  generator.SetLoginName(LoginName);
  hasSearchCondition_ = request.analyze.HasSearchCondition();
  InitSQLGen(generator);
  // InitSQLGen runs before this point, so a subclass can still change the generator's settings.
  generator.Generate(request.tree.Root(), request.analyze.DeclareList());
  list = generator.Statements();
  changesData_ = generator.ChangesData();
  workTables_ = generator.WorkTables();
  return true;
}

void THRScriptSearch::InitSQLGen(THRSQLGen& generator) {
  generator.SetResultTableName(resultTableName_);
}

}  // namespace tolvaren
