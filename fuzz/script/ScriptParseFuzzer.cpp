// Any input either parses or fails with THRException; anything else escapes and is reported.
// A script that parses then goes the way a stored script goes, through the engine's one entry
// over a small catalogue: the items it uses and the statements that carry it out, or a
// THRException that leaves the caller's list unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/seams/SysInfo.h"
#include "script/gen/HRScript.h"
#include "script/lang/HRException.h"
#include "script/lang/HRParseTree.h"
#include "script/lang/HRTreeText.h"
#include "script/tests/ScriptTestSupport.h"

namespace {

void Generate(const std::string& script) {
  static const tolvaren::testing::ScriptCatalogue catalogue;
  const std::vector<std::string> kept = {"kept"};

  tolvaren::THRScriptSearch search(script, catalogue.fields, catalogue.tables);
  search.LoginName = "tester";
  search.PersonTable = "A01";
  std::vector<std::string> used = kept;
  try {
    search.GetUsedFields(used);
  } catch (const tolvaren::THRException&) {
    if (used != kept) std::abort();
  }
  std::vector<std::string> statements = kept;
  try {
    search.GetSearchSQL(statements);
  } catch (const tolvaren::THRException&) {
    if (statements != kept) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  tolvaren::SetCurrentSysInfo(std::make_shared<tolvaren::FixedSysInfo>());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string script(reinterpret_cast<const char*>(data), size);
  tolvaren::THRParseTree tree;
  try {
    tree.Parse(script);
  } catch (const tolvaren::THRException&) {
    return 0;
  }
  (void)tolvaren::ParseTreeText(tree.Root());
  Generate(script);
  return 0;
}
