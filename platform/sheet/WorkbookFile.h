#pragma once

#include <string>

#include "platform/sheet/SheetContent.h"

namespace tolvaren {

namespace files {
class StreamedFile;
}
class CalculatedSheet;

// Our own workbook (file type 12, ".vts").
//
// Layout, all integers little-endian:
//   header, 28 bytes:
//     0  "TVTS"                 magic
//     4  u16 version            1, 2 with a print setup, 3 with its page header and footer;
//                                 a newer version is refused
//     6  u16 flags              0 (reserved)
//     8  u64 payload length     bytes of the uncompressed payload (at most 1 GiB)
//    16  u64 compressed length  bytes that follow the header, exactly
//    24  u32 CRC-32             of the uncompressed payload
//   then the payload as one zlib stream.
// The payload (v = unsigned LEB128 varint, s = zigzag varint, t = v length + UTF-8 bytes,
// f = IEEE double, b = one byte) is, in order:
//   view      v maxRow, v maxCol, v fixedRows, v fixedCols, v topRow, v leftCol,
//             v flags (bit 0 grid lines, 1 zero values, 2 designer, 3 delete, 4 edit headers,
//             5 formulas, 6 in-cell editing, 7 fill range, 8 move range, 9 enter moves down),
//             v showSelections, v hdrHeight, v hdrWidth
//   styles    v count (>= 1; style 0 is the default), each: b hAlign, b vAlign,
//             b flags (bit 0 wrap, 1 bold, 2 italic, 3 underline, 4 strike-out), b charset,
//             v font size, v font colour, t font name, t number format,
//             4 x (b border style, v border colour) for top, left, bottom, right
//   columns   v count, each: v column, s width (-1 default), b hidden, b heading set, t heading
//   rows      v count, each: v row (ascending), s height, b hidden, b heading set, t heading,
//             v cells, each: v column (ascending), b kind (0 blank, 1 number, 2 text,
//             3 formula), v style, then f number | t text | t formula source
//   merges    v count, each v row1, v col1, v row2, v col2 (no two overlap)
//   breaks    v count, v rows...; v count, v columns...
//   objects   v next id, v count, each: v id, s kind, f x1, f y1, f x2, f y2, t name, t text,
//             b selected
//   selection v count (>= 1), each v row1, v col1, v row2, v col2; v active row, v active col
//   print     (version 2) b landscape, v paper code, b centred horizontally, b vertically,
//             6 x f margins in inches (left, right, top, bottom, header, footer),
//             v first and v last row repeated on every page (0 none)
//             (version 3) t page header, t page footer (Excel's codes), t the settings text of
//             the report that printed the sheet
//   end       the four bytes "END!", and nothing after them
// Every value is checked on reading; anything out of place is refused with FormatError.
void WriteWorkbook(const SheetContent& content, const std::string& path);
SheetContent ReadWorkbook(const std::string& path);

// Excel (file type 11, Office Open XML through libxlsxwriter): the shown rows and columns.
void WriteExcel(const CalculatedSheet& sheet, const std::string& path);

// HTML (file type 9): the shown rows as tables of the same columns, UTF-8, the page titled
// title, streamed into out.
void WriteHtml(const CalculatedSheet& sheet, files::StreamedFile& out, const std::string& title);

}  // namespace tolvaren
