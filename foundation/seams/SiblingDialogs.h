#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace tolvaren {

// The suite's shared dialogs (search, sort, person choice, export choice, function wizard,
// script designer, about box). Each call starts from the "cancelled" result, which is also what
// a caller sees when the dialog is not available.
struct SearchHistoryResult {
  bool ok = false;
  std::string condition;       // the new condition text
  bool searchHistory = false;  // search history records (true) or only the latest (false)
};

struct SearchResult {
  bool ok = false;
  std::string condition;
};

struct SortChoice {
  bool ok = false;
  bool cleared = false;  // the user removed the sort order
  int sortId = -1;       // sID of the chosen P_Sort row; below 0 for none
};

struct FunctionWizardResult {
  bool ok = false;
  std::string text;
};

enum class ExportKind : std::uint8_t {
  None = 0,
  Print = 1,
  Preview = 2,
  Spreadsheet = 3,
  WebPage = 5
};

class SiblingDialogs {
 public:
  virtual ~SiblingDialogs() = default;

  // Search over persons and their history; searchType as the current condition text holds it,
  // searchHistory the caller's current choice, which the dialog shows and keeps unless changed.
  virtual SearchHistoryResult SearchHistory(const std::string& condition, int searchType,
                                            bool searchHistory) = 0;
  // Search in one information set; the result is a cell item's history condition.
  virtual SearchResult OneSetSearch(const std::string& setId, const std::string& condition) = 0;
  // currentOrder: the sort order text the caller holds, which the dialog opens on. OK without a
  // stored order chosen keeps it: the result is then "cancelled".
  virtual SortChoice ChooseSort(const std::string& currentOrder) = 0;
  // listStatement lists the persons to choose from; chosen is the delimited text of the persons
  // already chosen. Returns "" for no change, "00000" when the choice was cleared, else the new
  // delimited list.
  virtual std::string ChoosePersons(const std::string& listStatement,
                                    const std::string& chosen) = 0;
  // kindsOffered: bit n set = kind n offered.
  virtual ExportKind ChooseExport(std::uint8_t kindsOffered) = 0;
  virtual FunctionWizardResult FunctionWizard() = 0;
  // The script designer edits script in place; true when the user confirmed.
  virtual bool DesignScript(std::string& script) = 0;
  virtual void ShowAbout() = 0;
};

// Answers from preset results and records how often each dialog was asked for. With nothing
// preset every call is a cancelled dialog, as when a sibling library is missing.
class HeadlessSiblingDialogs : public SiblingDialogs {
 public:
  SearchHistoryResult searchHistory;
  SearchResult oneSetSearch;
  SortChoice sort;
  std::string sortOrderShown;  // the order the last sort dialog opened on
  std::string choosePersons;
  ExportKind exportKind = ExportKind::None;
  FunctionWizardResult functionWizard;
  std::optional<std::string> designedScript;  // set = the user confirmed this script
  int calls = 0;

  SearchHistoryResult SearchHistory(const std::string&, int, bool) override {
    ++calls;
    return searchHistory;
  }
  SearchResult OneSetSearch(const std::string&, const std::string&) override {
    ++calls;
    return oneSetSearch;
  }
  SortChoice ChooseSort(const std::string& currentOrder) override {
    ++calls;
    sortOrderShown = currentOrder;
    return sort;
  }
  std::string ChoosePersons(const std::string&, const std::string&) override {
    ++calls;
    return choosePersons;
  }
  ExportKind ChooseExport(std::uint8_t) override {
    ++calls;
    return exportKind;
  }
  FunctionWizardResult FunctionWizard() override {
    ++calls;
    return functionWizard;
  }
  bool DesignScript(std::string& script) override {
    ++calls;
    if (!designedScript) return false;
    script = *designedScript;
    return true;
  }
  void ShowAbout() override { ++calls; }
};

SiblingDialogs& CurrentSiblingDialogs();
// Installs dialogs (null restores the headless default) and returns the previous ones.
std::shared_ptr<SiblingDialogs> SetCurrentSiblingDialogs(std::shared_ptr<SiblingDialogs> dialogs);

}  // namespace tolvaren
