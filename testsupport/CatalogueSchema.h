#pragma once

namespace tolvaren::db {
class Connection;
}

namespace tolvaren::testsupport {

// Creates the suite's item catalogue as our test databases hold it: the sets, their items and
// the view the catalogue reads. Empty; each fixture inserts its own sets and items.
void CreateCatalogue(db::Connection& connection);

}  // namespace tolvaren::testsupport
