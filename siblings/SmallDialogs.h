#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "foundation/seams/SiblingDialogs.h"
#include "qtui/FormBase.h"

class QButtonGroup;
class QLineEdit;
class QPlainTextEdit;
class QTreeWidget;

namespace tolvaren {

// Chooses how a roster is put out, among the kinds offered (bit n = kind n).
class ExportDialog : public TFormDlgEsc {
  Q_OBJECT
 public:
  explicit ExportDialog(std::uint8_t kindsOffered, QWidget* parent = nullptr);
  ExportKind Chosen() const;
  // The kind buttons, by kind number.
  QButtonGroup* Kinds() const { return m_kinds; }

 private:
  QButtonGroup* m_kinds;
};

class AboutDialog : public TFormDlgEsc {
  Q_OBJECT
 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

// Chooses persons from the rows of a statement (unit, department, person id, name).
class PersonChoiceDialog : public TFormDlgEsc {
  Q_OBJECT
 public:
  // chosen: the delimited text of the persons chosen so far. Throws DbError when the statement
  // fails.
  PersonChoiceDialog(const std::string& listStatement, const std::string& chosen,
                     QWidget* parent = nullptr);
  // "" when cancelled, "00000" when the choice was cleared (also by confirming with nobody
  // ticked), else the delimited text of the ticked person ids in list order.
  std::string Result() const { return m_result; }
  QTreeWidget* Persons() const { return m_persons; }

 private:
  void SetAll(bool checked);
  // Shows the persons whose name or id holds text.
  void Filter(const QString& text);
  // The names of the codes item holds in A01, by code.
  static std::map<std::string, std::string> CodeNames(const std::string& itemId);
  QTreeWidget* m_persons;
  QLineEdit* m_find;
  std::string m_result;
};

// A problem the script check found: its line (from 1; 0 when it has none) and message.
struct ScriptProblem {
  int line = 0;
  std::string message;
  // The script uses an item outside the operator's rights: a stored script taken back unchanged
  // is still used as it was stored.
  bool outsideRights = false;
};
// Checks a script; none when it is sound.
using ScriptChecker = std::function<std::optional<ScriptProblem>(const std::string& script)>;

// Edits a person script. "检查" runs the checker (the button is hidden without one) and shows
// the problem with its line, putting the cursor there.
class ScriptDesignerDialog : public TFormDlgEsc {
  Q_OBJECT
 public:
  ScriptDesignerDialog(const std::string& script, ScriptChecker checker, QWidget* parent = nullptr);
  std::string Script() const;
  QPlainTextEdit* Editor() const { return m_editor; }
  // Runs the check; true when the script is sound. A problem is always shown, a sound script
  // only with reportSound. With forOK, a script taken back as it came passes an item outside
  // the operator's rights.
  bool Check(bool reportSound, bool forOK = false);

 private:
  QPlainTextEdit* m_editor;
  std::string m_original;
  ScriptChecker m_checker;
};

}  // namespace tolvaren
