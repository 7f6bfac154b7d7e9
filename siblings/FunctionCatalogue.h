#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tolvaren {

// One argument as the function wizard asks for it.
struct WizardParam {
  std::string name;
  bool optional = false;             // may be left empty (only at the end of the list)
  std::vector<std::string> choices;  // offered values; the user may still type another
};

struct WizardFunction {
  std::string name;  // as a formula writes it
  std::string description;
  std::vector<WizardParam> params;
};

struct WizardFunctionGroup {
  std::string caption;
  std::vector<WizardFunction> functions;
};

// What the wizard offers, group by group.
using WizardCatalogue = std::vector<WizardFunctionGroup>;
using WizardCatalogueSource = std::function<WizardCatalogue()>;

// The built-in functions of the formula calculator, every one, in the calculator's order.
WizardFunctionGroup CalculatorFunctions();
// The functions of the script language's catalogue, every one, in the catalogue's order; each
// argument named by the type it takes.
WizardFunctionGroup ScriptFunctions();
// Both groups: what the wizard offers unless its caller gives another list.
WizardCatalogue DefaultWizardCatalogue();

// The text of a call: name(arg1,arg2,...), with the optional arguments left empty (or blank) at
// the end dropped. Arguments are taken as typed; the calculator trims them itself.
std::string BuildFunctionCall(const WizardFunction& function, std::vector<std::string> args);

}  // namespace tolvaren
