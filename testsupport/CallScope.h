#pragma once

#include <memory>

#include "foundation/session/DMConn.h"

namespace tolvaren {
class SysInfo;
class UiHost;
namespace db {
class Connection;
}
}  // namespace tolvaren

namespace tolvaren::testsupport {

// What one call of the module has around it: the machine data, a desktop, default public
// strings and, once opened, the call's data module. The process's previous ones come back at the
// end, so a test or a benchmark leaves nothing behind for the next one. A null info or ui leaves
// the process's own in place.
class CallScope {
 public:
  CallScope(std::shared_ptr<SysInfo> info, std::shared_ptr<UiHost> ui);
  ~CallScope();
  CallScope(const CallScope&) = delete;
  CallScope& operator=(const CallScope&) = delete;

  // Installs the call's data module over the connection; a second Open replaces the first.
  void Open(std::unique_ptr<db::Connection> connection);
  void Close();

 private:
  bool swapsInfo_, swapsUi_;
  std::shared_ptr<SysInfo> previousInfo_;
  std::shared_ptr<UiHost> previousUi_;
  std::unique_ptr<DMConnScope> module_;
};

}  // namespace tolvaren::testsupport
