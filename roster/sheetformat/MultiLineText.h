#pragma once

#include <string>
#include <string_view>

namespace tolvaren {

// Line breaks of cell texts are single line feeds. Texts from older sheets may hold line feed +
// carriage return, carriage return + line feed, or bare carriage returns; each of these is one
// line break. The multi-line editor shows and returns single line feeds, so no carriage return
// piles up over repeated edits.
std::string CellTextToMemo(std::string_view cellText);
std::string MemoTextToCell(std::string_view memoText);

}  // namespace tolvaren
