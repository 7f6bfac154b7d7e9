/*
 * A read-only view of a TF1Book6 whose formulas are calculated once, in the constructor. Reads of
 * a cell go through Find, which checks the coordinates, throws SheetError when content_ is dirty,
 * and then looks up the cell. Layout and style reads forward to the sheet without that dirty test.
 * Write chooses a writer by file type and passes it to files::WriteWhole or
 * files::WriteWholeStreamed. It passes SheetError on unchanged and wraps any other exception with
 * the path.
 */
#include "platform/sheet/CalculatedSheet.h"

#include <filesystem>
#include <functional>

#include "platform/files/WholeFile.h"
#include "platform/sheet/TF1Book6.h"
#include "platform/sheet/WorkbookFile.h"

namespace tolvaren {

CalculatedSheet::CalculatedSheet(const TF1Book6& sheet) : sheet_(sheet) {
  // The only calculation this view makes; none of its reads calculate again.
  sheet_.EnsureCalculated();
}

const Cell* CalculatedSheet::Find(int row, int col) const {
  // The coordinates go through CheckCell before the dirty test.
  sheet_.CheckCell(row, col);
  if (sheet_.content_.dirty) throw SheetError("the sheet changed after it was calculated");
  return sheet_.content_.FindCell(row, col);
}

const SheetContent& CalculatedSheet::Content() const {
  return sheet_.content_;
}
// These forwards do not pass through Find, so they read the sheet even after it has changed.
int CalculatedSheet::MaxRow() const {
  return sheet_.MaxRow();
}
int CalculatedSheet::MaxCol() const {
  return sheet_.MaxCol();
}
int CalculatedSheet::RowHeight(int row) const {
  return sheet_.RowHeight(row);
}
int CalculatedSheet::ColWidth(int col) const {
  return sheet_.ColWidth(col);
}
bool CalculatedSheet::RowHidden(int row) const {
  return sheet_.RowHidden(row);
}
bool CalculatedSheet::ColHidden(int col) const {
  return sheet_.ColHidden(col);
}
int CalculatedSheet::NextColPageBreak(int col) const {
  return sheet_.NextColPageBreak(col);
}
bool CalculatedSheet::ShowZeroValues() const {
  return sheet_.ShowZeroValues();
}
const std::optional<SheetPrintSetup>& CalculatedSheet::PrintSetup() const {
  return sheet_.PrintSetup();
}
const CellStyle& CalculatedSheet::StyleAt(int row, int col) const {
  return sheet_.StyleAt(row, col);
}
std::optional<CellRange> CalculatedSheet::MergedArea(int row, int col) const {
  return sheet_.MergedArea(row, col);
}

std::string CalculatedSheet::FormattedText(int row, int col) const {
  const Cell* c = Find(row, col);
  // A cell with no entry reads as empty text; the reads below give nullopt, kCellEmpty and 0 for
  // such a cell.
  return c ? sheet_.ShownOf(*c) : std::string();
}

std::optional<std::uint32_t> CalculatedSheet::FormattedColor(int row, int col) const {
  const Cell* c = Find(row, col);
  return c ? sheet_.ColorOf(*c) : std::nullopt;
}

int CalculatedSheet::CellType(int row, int col) const {
  const Cell* c = Find(row, col);
  return c ? TF1Book6::TypeOf(*c) : kCellEmpty;
}

double CalculatedSheet::Number(int row, int col) const {
  const Cell* c = Find(row, col);
  return c ? TF1Book6::NumberOf(*c) : 0;
}

void CalculatedSheet::Write(const std::string& path, int fileType) const {
  std::function<void(const std::string&)> writer;
  std::function<void(files::StreamedFile&)> streamed;
  switch (fileType) {
    case kFileWorkbook:
      // The workbook writer takes the raw content, while the Excel and HTML writers read through
      // this view.
      writer = [this](const std::string& to) { WriteWorkbook(Content(), to); };
      break;
    case kFileExcel:
      writer = [this](const std::string& to) { WriteExcel(*this, to); };
      break;
    case kFileHtml:
      // The page is titled after the file it becomes, not the temporary one.
      streamed = [this, &path](files::StreamedFile& out) {
        // A path of "/out/roster.htm" gives the title "roster"; path is captured by reference,
        // which holds because the lambda runs only inside this call.
        WriteHtml(*this, out, std::filesystem::path(path).stem().string());
      };
      break;
    default:
      // An unknown type throws before any file is touched.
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
    // SheetError is passed on as it is, so its message is not wrapped a second time.
    throw;
  } catch (const std::exception& e) {  // the temporary name, a streamed write or the rename
    // Any other failure gets the destination path and its own message.
    throw SheetError("cannot write " + path + ": " + e.what());
  }
}

}  // namespace tolvaren
