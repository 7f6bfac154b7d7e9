#pragma once

#include <cstdint>
#include <string>

namespace tolvaren {

// libxlsxwriter writes every part of a workbook through temporary files whose write errors it
// never looks at, so a full disk can leave a workbook that closes without an error and still
// lacks rows or ends half way through a part. Its row data is checked as it is written; what
// it made of them is read back here.

// The bytes of the sheet's rows as they lie in the library's temporary file.
struct XlsxRowData {
  std::uint64_t size = 0;
  std::uint32_t crc = 0;
};

// Throws SheetError unless the workbook at path is a sound zip whose every part inflates to
// its recorded checksum, whose XML parts are complete documents of characters XML allows (the
// rows included), and whose first sheet holds rows exactly as given.
void CheckXlsxWhole(const std::string& path, const XlsxRowData& rows);

}  // namespace tolvaren
