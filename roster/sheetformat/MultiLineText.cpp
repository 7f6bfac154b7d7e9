#include "roster/sheetformat/MultiLineText.h"

namespace tolvaren {

namespace {

// LF CR, CR LF and a bare CR each become one LF; left to right, pairs first.
std::string SingleLineFeeds(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\r') ++i;
    } else if (c == '\r') {
      out += '\n';
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

std::string CellTextToMemo(std::string_view cellText) {
  return SingleLineFeeds(cellText);
}

std::string MemoTextToCell(std::string_view memoText) {
  return SingleLineFeeds(memoText);
}

}  // namespace tolvaren
