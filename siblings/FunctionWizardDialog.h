#pragma once

#include <string>
#include <vector>

#include "qtui/FormBase.h"
#include "siblings/FunctionCatalogue.h"

class QFormLayout;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QWidget;

namespace tolvaren {

// Picks a function of the catalogue and fills its arguments; the result is the call's text,
// to be inserted into the formula being edited.
class FunctionWizardDialog : public TFormDlgEsc {
  Q_OBJECT
 public:
  explicit FunctionWizardDialog(WizardCatalogue catalogue, QWidget* parent = nullptr);

  // Selects the function of that name (the first group that has it); false when none has.
  bool SelectFunction(const std::string& name);
  const WizardFunction* Current() const;
  // The argument boxes of the current function, in order.
  int ArgumentCount() const { return int(m_args.size()); }
  void SetArgument(int index, const std::string& value);
  // The call as filled in so far; empty without a function.
  std::string Text() const;

  QTreeWidget* Functions() const { return m_functions; }

 private:
  void ShowFunction();
  std::string Argument(int index) const;
  void UpdateText();
  void Accept();

  WizardCatalogue m_catalogue;
  QTreeWidget* m_functions;
  QLabel* m_description;
  QFormLayout* m_form;
  QLineEdit* m_text;
  std::vector<QWidget*> m_args;  // QLineEdit or editable QComboBox
};

}  // namespace tolvaren
