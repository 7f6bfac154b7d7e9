/*
 * Executes three statements in order: two tables for the sets and their items, then the view over
 * them, created last because it names both tables. The view's LEFT JOIN keeps an item whose SetID
 * matches no set, with a null SetName.
 */
#include "testsupport/CatalogueSchema.h"

#include "platform/db/Connection.h"

namespace tolvaren::testsupport {

void CreateCatalogue(db::Connection& connection) {
  for (const char* sql : {
           "CREATE TABLE SetTable (SetID VARCHAR(10) PRIMARY KEY, SetName VARCHAR(50), "
           "DBType VARCHAR(4), Selected CHAR(1))",
           "CREATE TABLE SetItems (SetID VARCHAR(10), ItemID VARCHAR(10), ItemName VARCHAR(50), "
           "ItemType CHAR(1), CodeID VARCHAR(10), ItemLen INTEGER, ItemDecimal INTEGER, "
           "DispWidth INTEGER, Selected CHAR(1), ItemOrder INTEGER)",
           "CREATE VIEW View_SM_SetItems AS SELECT t.SetName, i.SetID, i.ItemName, i.ItemID, "
           "i.Selected FROM SetItems i LEFT JOIN SetTable t ON i.SetID = t.SetID",
       })
    connection.Execute(sql);
}

}  // namespace tolvaren::testsupport
