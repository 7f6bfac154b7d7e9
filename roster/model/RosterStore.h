#pragma once

#include <string>

namespace tolvaren {

class TMCExInfo;

// As a roster id: "allocate a new id", which happens inside the store's transaction so that two
// users saving new rosters at the same time cannot get the same one.
inline constexpr int kNewRosterID = -1;

// The id of a new roster, MAX(MCID) + 1: the one way every roster write takes a new id. Read it
// inside the transaction that stores the roster, so that two writers cannot take the same one.
int NewRosterID();

// Unmerges every cell of the visible bands' marker rows (columns 1 to MaxCol); true when any
// cell was merged.
bool FixBandRowMerges(TMCExInfo& info);

// Stores the roster: its Pub_MCExInfo row with the layout workbook, and its Pub_MCEXCondition
// rows. A roster stored again under the id it was read from keeps its person source and its
// saved filled workbook; one stored over keeps its owner. In modes 1 and 2 a roster stored over
// keeps its public flag and a new one is private; info's flag is then what was stored. Every
// statement runs in one transaction: on any failure nothing stored changes, info keeps its
// name, id and public flag, "保存失败" is shown and the result is false; on success "保存完毕"
// is shown and info is no longer modified. mcid below 1 stores a new roster under a new id and
// order (mcOrder is then not used).
bool SaveRoster(TMCExInfo& info, const std::string& clsID, const std::string& mcName, bool isPublic,
                int mcOrder, int mcid);

// Save as: over roster overwriteMCID (its id and order) when that roster exists, else as a new
// roster; class "01".
bool SaveRosterAs(TMCExInfo& info, const std::string& mcName, bool isPublic, int overwriteMCID);

// Save of an opened roster under its own id, with its stored class and order. A roster that is
// no longer stored (deleted meanwhile) is not saved: RosterGoneText with "另存为", false.
bool SaveExistingRoster(TMCExInfo& info);

// A save of roster name that is no longer stored: it says so and which command (keep) keeps
// the work. failed names the command that was refused ("保存失败", "刷新失败").
std::string RosterGoneText(const std::string& name, const std::string& keep,
                           const std::string& failed = "保存失败");

// What the user says when a save finds that another window saved the same thing since this one
// read it.
enum class OtherSaveAnswer { KeepMine, TakeTheirs, Cancel };
// Asks about what (“花名册“X”的打印设置”), changed in changes since it was read: yes keeps this
// window's work over it, no takes what is stored (takeTheirs says what that does), cancel
// stores nothing.
OtherSaveAnswer AskAboutOtherSave(const std::string& what, const std::string& changes,
                                  const std::string& takeTheirs);

// Before the designer saves info over the roster it read: the parts another window stored since
// then are taken into info where this window left them as read; where both changed a part (any
// change of the layout counts, the layout being this window's sheet), the user is asked. True
// when the save may go on (nothing else stored, taken over, or the user keeps his); false when
// the user takes the stored roster (theirs set) or cancels. A roster no longer stored goes on,
// and the save says so.
bool MergeOtherSaves(TMCExInfo& info, bool& theirs);

}  // namespace tolvaren
