// Any input either parses or fails with THRException; anything else escapes and is reported.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "script/lang/HRException.h"
#include "script/lang/HRParseTree.h"
#include "script/lang/HRTreeText.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  tolvaren::THRParseTree tree;
  try {
    tree.Parse(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const tolvaren::THRException&) {
    return 0;
  }
  (void)tolvaren::ParseTreeText(tree.Root());
  return 0;
}
