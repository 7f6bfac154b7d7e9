#include <filesystem>
#include <functional>

#include "platform/files/WholeFile.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/WorkbookFile.h"

namespace tolvaren {

void TF1Book6::Write(const std::string& path, int fileType) const {
  std::function<void(const std::string&)> writer;
  std::function<void(files::StreamedFile&)> streamed;
  switch (fileType) {
    case kFileWorkbook:
      writer = [this](const std::string& to) { WriteWorkbook(content_, to); };
      break;
    case kFileExcel:
      writer = [this](const std::string& to) { WriteExcel(*this, to); };
      break;
    case kFileHtml:
      // The page is titled after the file it becomes, not the temporary one.
      streamed = [this, &path](files::StreamedFile& out) {
        WriteHtml(*this, out, std::filesystem::path(path).stem().string());
      };
      break;
    default:
      throw SheetError("file type " + std::to_string(fileType) + " cannot be written");
  }
  // Under a name of its own first: an interrupted or failed write never leaves a broken file
  // under path, and an old file there stays whole until the new one is complete.
  try {
    if (streamed)
      files::WriteWholeStreamed(path, streamed);
    else
      files::WriteWhole(path, writer);
  } catch (const SheetError&) {
    throw;
  } catch (const std::exception& e) {  // the temporary name, a streamed write or the rename
    throw SheetError("cannot write " + path + ": " + e.what());
  }
}

void TF1Book6::Read(const std::string& path) {
  SheetContent fresh = ReadWorkbook(path);
  content_ = std::move(fresh);
  edit_ = {};
}

}  // namespace tolvaren
