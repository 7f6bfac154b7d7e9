// Feeds arbitrary bytes to the tree's "Data" stream reader: it must refuse bad streams with a
// clear error and leave the tree as it was, and a stream it accepts must write back and read
// again to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <QGuiApplication>

#include "controls/tree/TreeCore.h"
#include "controls/tree/TreeStream.h"
#include "platform/Error.h"

// fontconfig keeps its caches until exit; they are not the reader's leaks.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig\n";
}

// Row heights measure fonts: the reader needs a GUI application (offscreen is enough).
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication app(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  tolvaren::TDCTreeCore tree;
  try {
    tolvaren::TDCTreeStream::Read(tree, bytes);
  } catch (const tolvaren::Error&) {
    if (tree.Items().Count() != 0) std::abort();  // a refused stream changes nothing
    return 0;
  }
  const std::string written = tolvaren::TDCTreeStream::Write(tree);
  tolvaren::TDCTreeCore again;
  tolvaren::TDCTreeStream::Read(again, written);
  if (tolvaren::TDCTreeStream::Write(again) != written) std::abort();
  return 0;
}
