#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tolvaren {

// The person source of a roster: which person classes, which condition and which hand-picked
// persons it covers, and how rows and columns are fitted after a fill. Stored as a Name=Value
// text in Pub_MCExInfo.PersonSource and handed in by the host.
class TTolvarenRefreshParam {
 public:
  int MCID = 0;  // the roster whose stored source the refresh dialog loads and saves
  std::vector<std::string> PersonClass;
  std::string Condition;  // a search condition text, or a script with IsHighSearch
  std::vector<std::string> PersonIDs;
  bool Changed = false;
  bool AutoAdjustLineHeight = false;
  bool IsHighSearch = false;
  bool IsOrderByPClass = false;
  bool IsVisibleOrder = false;
  bool IsSearchHis = false;
  bool IsAutoAdjustWidth = false;
  // Classes of the stored source that the current operator may not see. They take no part in
  // a fill by this operator but are written back with PersonClass, so that saving a shared
  // roster's source never drops another operator's choice.
  std::vector<std::string> HiddenPersonClass;

  // Sets every stored field from the text (a missing key gives its default) and empties
  // HiddenPersonClass.
  void LoadFromText(std::string_view text);
  std::string SaveToText() const;
};

// The person source stored with roster mcid in Pub_MCExInfo.PersonSource; nothing when there is
// no such roster. Runs on the call's connection module.
std::optional<std::string> StoredPersonSource(int mcid);

// The lines of a list value: split at CR LF, CR or LF; a line break at the end adds no line.
std::vector<std::string> SplitLines(std::string_view text);
// Each entry followed by CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

}  // namespace tolvaren
