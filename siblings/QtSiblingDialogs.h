#pragma once

#include "foundation/seams/SiblingDialogs.h"
#include "siblings/FunctionCatalogue.h"
#include "siblings/SmallDialogs.h"

class QWidget;

namespace tolvaren {

// The suite's shared dialogs, our own: each call shows its dialog modally over the active window
// and returns what the callers expect. Dialogs that need the database read it through the
// call's data module; without one, or without what a dialog needs, the call stays the cancelled
// dialog of a missing sibling.
//
// The function wizard offers what functions gives: by default the calculator's functions and
// the script language's catalogue.
class QtSiblingDialogs : public SiblingDialogs {
 public:
  explicit QtSiblingDialogs(ScriptChecker checker = {}, WizardCatalogueSource functions = {});

  SearchHistoryResult SearchHistory(const std::string& condition, int searchType,
                                    bool searchHistory) override;
  SearchResult OneSetSearch(const std::string& setId, const std::string& condition) override;
  SortChoice ChooseSort(const std::string& currentOrder) override;
  std::string ChoosePersons(const std::string& listStatement, const std::string& chosen) override;
  ExportKind ChooseExport(std::uint8_t kindsOffered) override;
  FunctionWizardResult FunctionWizard() override;
  bool DesignScript(std::string& script) override;
  void ShowAbout() override;

 private:
  static QWidget* Owner();
  ScriptChecker m_checker;
  WizardCatalogueSource m_functions;
};

}  // namespace tolvaren
