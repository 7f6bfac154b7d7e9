/*
 * Implements the SiblingDialogs seam with Qt dialogs. Each call builds its dialog over Owner, runs
 * it modally and returns a filled result only when it is accepted; otherwise it returns the
 * default-constructed result. Calls that need the database return that default at once without a
 * data module connection; otherwise they load the catalogue fresh for each call, and the search
 * dialogs get ReadCodeSet as their source of code entries.
 */
#include "siblings/QtSiblingDialogs.h"

#include <QApplication>

#include "foundation/catalogue/VoFields.h"
#include "foundation/rights/Privilege.h"
#include "foundation/session/DMConn.h"
#include "foundation/utils/Function.h"
#include "platform/db/Connection.h"
#include "siblings/FunctionWizardDialog.h"
#include "siblings/SearchDialog.h"
#include "siblings/SortDialog.h"

namespace tolvaren {

namespace {
// Holds fields and tables together so one unique_ptr keeps both alive through the dialog's run.
struct Catalogue {
  TvoFields fields;
  TvoTables tables;
};

// The entries of a code set, for the values of coded items in the search dialogs.
std::vector<SearchDialog::CodeEntry> ReadCodeSet(const std::string& codeID) {
  // The code id is bound as the :CodeID parameter rather than spliced into the SQL; entries come
  // ordered by ItemID, and an unknown id gives an empty list.
  std::vector<SearchDialog::CodeEntry> entries;
  for (const auto& row : db::QueryAll(DMConn().Connection(),
                                      "SELECT ItemID, ItemName FROM CodeItem WHERE CodeID = "
                                      ":CodeID ORDER BY ItemID",
                                      {db::DbValue(codeID)})
                             .rows)
    entries.push_back({row[0].AsText(), row[1].AsText()});
  return entries;
}

// The whole catalogue, as the search and sort dialogs offer it.
std::unique_ptr<Catalogue> LoadCatalogue() {
  auto c = std::make_unique<Catalogue>();
  FunManger().OtherFun.LoadFields(c->fields, true, true, true, true);
  FunManger().OtherFun.LoadTables(c->tables, true, true, true, true);
  return c;
}
}  // namespace

QtSiblingDialogs::QtSiblingDialogs(ScriptChecker checker, WizardCatalogueSource functions)
    : m_checker(std::move(checker)), m_functions(std::move(functions)) {}

QWidget* QtSiblingDialogs::Owner() {
  // An open modal dialog is preferred so a nested dialog stacks over it; the active window may be
  // null, and then the dialog has no owner.
  if (QWidget* modal = QApplication::activeModalWidget()) return modal;
  return QApplication::activeWindow();
}

SearchHistoryResult QtSiblingDialogs::SearchHistory(const std::string& condition, int,
                                                    bool searchHistory) {
  if (!HasDMConn()) return {};
  const auto catalogue = LoadCatalogue();
  SearchDialog dialog(catalogue->fields, catalogue->tables, {}, true, ItemRights::OfOperator(),
                      Owner());
  dialog.SetCodeSource(ReadCodeSet);
  // If Load rejects the condition, the dialog is never shown and the call returns the cancelled
  // result.
  if (!dialog.Load(condition)) return {};
  dialog.SetSearchHistory(searchHistory);
  if (dialog.exec() != QDialog::Accepted) return {};
  // Returns the edited condition and the history choice as it stood when the dialog closed.
  return {true, dialog.ResultText(), dialog.SearchHistory()};
}

SearchResult QtSiblingDialogs::OneSetSearch(const std::string& setId,
                                            const std::string& condition) {
  if (!HasDMConn()) return {};
  const auto catalogue = LoadCatalogue();
  SearchDialog dialog(catalogue->fields, catalogue->tables, setId, false,
                      ItemRights::OfOperator(), Owner());
  dialog.SetCodeSource(ReadCodeSet);
  // The short-circuit means exec runs only after a successful Load.
  if (!dialog.Load(condition) || dialog.exec() != QDialog::Accepted) return {};
  return {true, dialog.ResultText()};
}

SortChoice QtSiblingDialogs::ChooseSort(const std::string& currentOrder) {
  if (!HasDMConn()) return {};
  const auto catalogue = LoadCatalogue();
  SortDialog dialog(catalogue->fields, catalogue->tables, ItemRights::OfOperator(), currentOrder,
                    Owner());
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.Choice();
}

std::string QtSiblingDialogs::ChoosePersons(const std::string& listStatement,
                                            const std::string& chosen) {
  if (!HasDMConn()) return {};
  PersonChoiceDialog dialog(listStatement, chosen, Owner());
  if (dialog.exec() != QDialog::Accepted) return {};
  return dialog.Result();
}

// Needs no database; exec's result is ignored, so whatever Chosen reports after closing is
// returned, cancel included.
ExportKind QtSiblingDialogs::ChooseExport(std::uint8_t kindsOffered) {
  ExportDialog dialog(kindsOffered, Owner());
  dialog.exec();
  return dialog.Chosen();
}

FunctionWizardResult QtSiblingDialogs::FunctionWizard() {
  // An empty source falls back to the default catalogue; a given source is called on each use, so
  // it can supply a fresh list every time.
  FunctionWizardDialog dialog(m_functions ? m_functions() : DefaultWizardCatalogue(), Owner());
  if (dialog.exec() != QDialog::Accepted) return {};
  return {true, dialog.Text()};
}

// script changes only when the designer is accepted; on cancel it is left exactly as passed in.
bool QtSiblingDialogs::DesignScript(std::string& script) {
  ScriptDesignerDialog dialog(script, m_checker, Owner());
  if (dialog.exec() != QDialog::Accepted) return false;
  script = dialog.Script();
  return true;
}

void QtSiblingDialogs::ShowAbout() {
  AboutDialog dialog(Owner());
  dialog.exec();
}

}  // namespace tolvaren
