#pragma once

#include <functional>
#include <string>
#include <vector>

#include "roster/wizard/RosterWizard.h"

namespace tolvaren {

class TMCExInfo;

// The ini switch of the modify wizard ("下次显示该对话框"): section "DIDAVAR", key
// "ModifyWizard" of the suite's ini file, 1 shows the wizard when an existing roster is opened
// for design.
bool ModifyWizardWanted();
void WriteModifyWizard(bool show);

// The rows the wizard writes: the first row of the data band, and the last row of the header
// band (the row above the data band's marker), where the captions go.
int WizardDataRow(const TMCExInfo& info);
int WizardCaptionRow(const TMCExInfo& info);

// The parameter object for a wizard on info: "新建高级花名册向导" for a new roster, else
// " 高级花名册修改向导" in modify mode with the roster's name, public flag and sort order.
TTolvarenNewParam WizardParamFor(const TMCExInfo& info, TvoFields& fields);

// The sort order text of the roster (CondRowCount, FieldID<i>, SortWay<i>) and back. Reading
// throws ConditionError for a damaged row count.
void ReadSortFields(const std::string& text, std::vector<std::string>& ids,
                    std::vector<std::string>& ways);
std::string SortFieldsText(const std::vector<std::string>& ids,
                           const std::vector<std::string>& ways);

// The steps after the wizard's OK: Modified, name, data column count (MaxCol grows to it),
// public flag, the sort order when the wizard has one, and the item captions: each chosen
// item's name into the caption row and the data row of its column, except in the kept columns,
// whose item is the one they had. A column the wizard emptied loses its caption (unless a
// definition sits there) and its data-row text.
void ApplyWizardResult(TMCExInfo& info, const TTolvarenNewParam& param,
                       const std::vector<int>& columns, const std::vector<int>& emptied,
                       const std::vector<int>& kept);

// Shows the wizard (true on OK); the windows give it.
using WizardDialog = std::function<bool(TRosterWizard& wizard)>;
// The wizard on info (new or modify as WizardParamFor decides): on OK its definitions go into
// info's list and the result is applied. A cancelled wizard changes nothing. True on OK.
bool LaunchRosterWizard(TMCExInfo& info, TvoFields& fields, TvoTables& tables,
                        const ItemRights& rights,
                        const WizardDialog& dialog);

}  // namespace tolvaren
