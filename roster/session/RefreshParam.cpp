/*
 * Reads and writes a roster's refresh parameters as TQXParamStringList text, storing lists as
 * CRLF-joined lines, and fetches a roster's stored person source by MCID. SplitLines and JoinLines
 * undo each other for lines that contain no breaks, which lets LoadFromText read back what
 * SaveToText wrote.
 */
#include "roster/session/RefreshParam.h"

#include <algorithm>

#include "foundation/session/DMConn.h"
#include "foundation/texts/QXParamStringList.h"

namespace tolvaren {

std::vector<std::string> SplitLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // E.g. "a\r\n\nb\r\n" gives {"a", "", "b"}: CRLF counts as one break, a lone CR or LF as one
  // each, and a final break adds no empty line.
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) {
      lines.emplace_back(text.substr(start));
      break;
    }
    lines.emplace_back(text.substr(start, end - start));
    if (text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ++end;
    start = end + 1;
  }
  return lines;
}

std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  // Every line, the last included, ends with CRLF, and an empty list gives empty text.
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

void TTolvarenRefreshParam::LoadFromText(std::string_view text) {
  const TQXParamStringList list(text);
  PersonClass = SplitLines(list.GetString("PersonClass", ""));
  Condition = list.GetString("Condition", "");
  PersonIDs = SplitLines(list.GetString("PersonIDs", ""));
  IsHighSearch = list.GetBoolean("IsHighSearch", false);
  IsOrderByPClass = list.GetBoolean("IsOrderByPClass", false);
  IsVisibleOrder = list.GetBoolean("IsVisibleOrder", false);
  IsSearchHis = list.GetBoolean("IsSearchHis", false);
  // Width and line-height adjustment default to on; the other flags default to off.
  IsAutoAdjustWidth = list.GetBoolean("IsAutoAdjustWidth", true);
  AutoAdjustLineHeight = list.GetBoolean("AutoAdjustLineHeight", true);
  // Hidden classes are not read back, because SaveToText folds them into PersonClass.
  HiddenPersonClass.clear();
}

std::string TTolvarenRefreshParam::SaveToText() const {
  std::vector<std::string> classes = PersonClass;
  // Hidden classes not yet listed are appended, each once; e.g. PersonClass {A} with hidden {B, A,
  // B} is saved as {A, B}.
  for (const auto& id : HiddenPersonClass)
    if (std::find(classes.begin(), classes.end(), id) == classes.end()) classes.push_back(id);
  TQXParamStringList list;
  list.SetString("PersonClass", JoinLines(classes));
  list.SetString("Condition", Condition);
  list.SetString("PersonIDs", JoinLines(PersonIDs));
  list.SetBoolean("IsHighSearch", IsHighSearch);
  list.SetBoolean("IsOrderByPClass", IsOrderByPClass);
  list.SetBoolean("IsVisibleOrder", IsVisibleOrder);
  list.SetBoolean("IsSearchHis", IsSearchHis);
  list.SetBoolean("IsAutoAdjustWidth", IsAutoAdjustWidth);
  list.SetBoolean("AutoAdjustLineHeight", AutoAdjustLineHeight);
  return list.GetText();
}

std::optional<std::string> StoredPersonSource(int mcid) {
  auto rows = DMConn().Connection().Query("Select PersonSource from Pub_MCEXInfo where MCID = " +
                                          std::to_string(mcid));
  // Only the first row is read, and no row gives nullopt, which is distinct from a stored empty
  // source.
  if (!rows->Next()) return std::nullopt;
  return rows->Value(0).AsText();
}

}  // namespace tolvaren
