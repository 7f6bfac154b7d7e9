#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "roster/session/RosterSession.h"

namespace tolvaren {

struct SortChoice;

// What the roster list dialog ("名册") exchanges with the designer, in open or save-as mode.
struct TRosterListRecord {
  bool IsSave = false;
  int MCID = -1;      // out, open mode: the chosen roster
  int SaveMCID = -1;  // out, save mode: the roster to replace
  int EditedMCID = -1;  // in: the roster the designer holds, below 1 when it is not stored
  std::string Name;   // in/out, save mode
  bool IsPublic = false;
  bool Overwrite = false;  // out, save mode: SaveMCID is to be replaced
};

// What the roster property dialog ("花名册属性") exchanges with the designer.
struct TRosterPropertyRecord {
  int MCID = -1;  // in: the roster edited, below 1 when it is not stored yet
  std::string Name;
  std::string Descript;
  int MaxRow = 8;
  int MaxCol = 10;
  std::string UseModal;
  bool IsPublic = false;
  std::string SortFields;
  bool ShowGridLine = true;
  bool ShowZeroValue = false;
};

// The two dialogs the designer opens; the windows show them, tests answer them.
class TDesignerDialogs {
 public:
  virtual ~TDesignerDialogs() = default;
  // True on OK, the record then updated.
  virtual bool ShowRosterList(TRosterListRecord& record) = 0;
  virtual bool ShowRosterProperty(TRosterPropertyRecord& record) = 0;
};

// ---- The roster list dialog without its widgets ----

// The rosters the dialog lists: public ones and the operator's own, or in the PX and ZP modes
// the mode owner's private ones, in roster order.
std::string DesignRosterListStatement();
std::vector<TRosterListEntry> LoadDesignRosterList();
// The index of the first entry named name without regard to letter case, or -1.
int FindRosterEntry(const std::vector<TRosterListEntry>& list, std::string_view name);
// The entry the list dialog opens on: the roster being edited, found by its id (never another
// roster of its name). Without it, in open mode the first entry of the record's name, else the
// first entry; in save mode none (-1), so that no roster counts as chosen before the user picks.
int PreselectedRosterEntry(const std::vector<TRosterListEntry>& list,
                           const TRosterListRecord& record);

// "确定" in save mode over the typed name and the public box: a trimmed name that is not blank
// and fits the name column; a listed roster of that name is replaced only when the user says
// yes to a question that names it by id and owner. Where several listed rosters have the name,
// the one selected in the list (-1 for none) is the one asked about; with none of them selected
// the save asks the user to pick one or give another name. True when the dialog closes with OK,
// the record then filled; false keeps it open.
bool ConfirmSaveAs(TRosterListRecord& record, const std::vector<TRosterListEntry>& list,
                   std::string_view typedName, bool publicChecked, int selected = -1);
// "确定" in open mode with the selected entry (-1 for none).
bool ConfirmOpen(TRosterListRecord& record, const std::vector<TRosterListEntry>& list,
                 int selected);

// ---- The property dialog without its widgets ----

// The entries of the "使用业务" list, in order.
const std::vector<std::string>& ModalEntries();
// True when "," + entry + "," occurs in useModal (letter case aside).
bool ModalTicked(std::string_view useModal, std::string_view entry);
// "," + each ticked entry + ","; just "," when none is ticked.
std::string ComposeUseModal(const std::vector<std::string>& ticked);
// The sort text a sort-order dialog's answer stands for: the stored condition of a chosen sort
// (empty when it is not stored), empty for the default order.
std::string SortTextOf(const SortChoice& choice);
// "默认人员顺序" or "指定的人员顺序".
std::string SortDescription(std::string_view sortText);
// "确定": a name that is blank after trimming gets "名称不能为空" and keeps the dialog open, as
// any name the name rule refuses; a stored roster renamed to the name of another listed roster
// keeps the dialog open unless the user says to share it.
bool ConfirmProperty(TRosterPropertyRecord& record, std::string_view previousName = {});

// A stored roster renamed from previousName to name, where another listed roster has that name:
// true only when the user says to share it. True without asking otherwise.
bool MayShareRosterName(std::string_view previousName, std::string_view name);
// A new roster to be stored as name (the wizard): the id of the listed roster of that name when
// the user says to replace it, 0 when none has the name, -1 when the user says no or when
// several listed rosters have the name (the user is asked for another one).
int AskReplaceRoster(std::string_view name);

// Rows of a roster: at least 5, at most a sheet's rows. Columns: 1 to a sheet's columns.
inline constexpr int kPropertyMinRows = 5;
inline constexpr int kPropertyMinCols = 1;

// The page the property dialog opens on; after each close the page that was active.
int& PropertyPageMemory();

}  // namespace tolvaren
