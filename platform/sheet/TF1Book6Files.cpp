/*
 * Writes a book through a CalculatedSheet made from it, and reads one into it, dropping its edit
 * state.
 */
#include "platform/sheet/CalculatedSheet.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/WorkbookFile.h"

namespace tolvaren {

void TF1Book6::Write(const std::string& path, int fileType) const {
  CalculatedSheet(*this).Write(path, fileType);
}

void TF1Book6::Read(const std::string& path) {
  // If ReadWorkbook throws, content_ and edit_ stay as they were.
  SheetContent fresh = ReadWorkbook(path);
  content_ = std::move(fresh);
  edit_ = {};
}

}  // namespace tolvaren
