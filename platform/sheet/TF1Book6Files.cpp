#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/WorkbookFile.h"

namespace tolvaren {

void TF1Book6::Write(const std::string& path, int fileType) const {
  switch (fileType) {
    case kFileWorkbook:
      WriteWorkbook(content_, path);
      return;
    case kFileExcel:
      WriteExcel(*this, path);
      return;
    case kFileHtml:
      WriteHtml(*this, path);
      return;
    default:
      throw SheetError("file type " + std::to_string(fileType) + " cannot be written");
  }
}

void TF1Book6::Read(const std::string& path) {
  SheetContent fresh = ReadWorkbook(path);
  content_ = std::move(fresh);
  edit_ = {};
}

}  // namespace tolvaren
