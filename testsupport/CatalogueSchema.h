#pragma once

namespace tolvaren::testsupport {

// The suite's item catalogue as our test databases hold it: the sets, their items and the view
// the catalogue reads. Empty; each fixture inserts its own sets and items. Statements end in ";".
inline constexpr const char* kCatalogueSchema = R"(
CREATE TABLE SetTable (SetID VARCHAR(10) PRIMARY KEY, SetName VARCHAR(50),
  DBType VARCHAR(4), Selected CHAR(1));
CREATE TABLE SetItems (SetID VARCHAR(10), ItemID VARCHAR(10),
  ItemName VARCHAR(50), ItemType CHAR(1), CodeID VARCHAR(10), ItemLen INTEGER,
  ItemDecimal INTEGER, DispWidth INTEGER, Selected CHAR(1), ItemOrder INTEGER);
CREATE VIEW View_SM_SetItems AS
  SELECT t.SetName, i.SetID, i.ItemName, i.ItemID, i.Selected
  FROM SetItems i LEFT JOIN SetTable t ON i.SetID = t.SetID;
)";

}  // namespace tolvaren::testsupport
