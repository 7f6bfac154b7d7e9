#include "platform/files/WholeFile.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/WorkbookFile.h"

namespace tolvaren {

void TF1Book6::Write(const std::string& path, int fileType) const {
  void (*writer)(const TF1Book6&, const std::string&) = nullptr;
  switch (fileType) {
    case kFileWorkbook:
      writer = [](const TF1Book6& sheet, const std::string& to) {
        WriteWorkbook(sheet.Content(), to);
      };
      break;
    case kFileExcel:
      writer = WriteExcel;
      break;
    case kFileHtml:
      writer = WriteHtml;
      break;
    default:
      throw SheetError("file type " + std::to_string(fileType) + " cannot be written");
  }
  // Under a name of its own first: an interrupted or failed write never leaves a broken file
  // under path, and an old file there stays whole until the new one is complete.
  try {
    files::WriteWhole(path, [&](const std::string& temporary) { writer(*this, temporary); });
  } catch (const SheetError&) {
    throw;
  } catch (const std::exception& e) {  // the temporary name or the rename
    throw SheetError("cannot write " + path + ": " + e.what());
  }
}

void TF1Book6::Read(const std::string& path) {
  SheetContent fresh = ReadWorkbook(path);
  content_ = std::move(fresh);
  edit_ = {};
}

}  // namespace tolvaren
