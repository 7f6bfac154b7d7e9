/*
 * Swaps in, for one call, the process's SysInfo and UiHost and resets the public strings, then
 * puts the previous ones back on destruction. Open layers a data module over a connection. The
 * destructor closes that module first and then restores the UI host before the info, the reverse
 * of the order they were installed in. A null pointer leaves the process's own one untouched.
 */
#include "testsupport/CallScope.h"

#include "foundation/seams/SysInfo.h"
#include "foundation/seams/UiHost.h"
#include "foundation/session/PublicVars.h"
#include "platform/db/Connection.h"

namespace tolvaren::testsupport {

CallScope::CallScope(std::shared_ptr<SysInfo> info, std::shared_ptr<UiHost> ui)
    : swapsInfo_(info != nullptr), swapsUi_(ui != nullptr) {
  if (swapsInfo_) previousInfo_ = SetCurrentSysInfo(std::move(info));
  if (swapsUi_) previousUi_ = SetCurrentUiHost(std::move(ui));
  ResetPublicStrings();
}

CallScope::~CallScope() {
  Close();
  if (swapsUi_) SetCurrentUiHost(previousUi_);
  if (swapsInfo_) SetCurrentSysInfo(previousInfo_);
  ResetPublicStrings();
}

void CallScope::Open(std::unique_ptr<db::Connection> connection) {
  // The previous module goes first: scopes restore in the reverse order they were made.
  module_.reset();
  module_ = std::make_unique<DMConnScope>(std::make_unique<TDMConn>(std::move(connection)));
}

void CallScope::Close() {
  module_.reset();
}

}  // namespace tolvaren::testsupport
