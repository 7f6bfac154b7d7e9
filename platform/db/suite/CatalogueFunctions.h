#pragma once

struct sqlite3;

// The suite's scalar functions on the code tables and the item catalogue, registered on a
// SQLite handle (the dialect layer drops the "dbo." owner of a call). Texts compare as the
// server compares them: ASCII letters without case, trailing blanks ignored.
//
//   QX_CodeItemIDToName(codeSet, code)   the code's name in CodeItem, NULL when unknown
//   QX_CodeItemNameToID(codeSet, name)   the code of that name (the smallest ItemID when
//                                        several share it), NULL when unknown
//   QX_GetCodeID(item)                   the item's CodeID in SetItems (text)
//   QX_GetItemType(item)                 its ItemType letter (text)
//   QX_GetItemLen(item)                  its ItemLen (integer)
//   QX_GetItemDecimal(item)              its ItemDecimal (integer)
// item is "[SET.ITEM]", "SET.ITEM" or an item code alone (the first set having it); an unknown
// item gives NULL. A NULL argument gives NULL.
namespace tolvaren::db::suite {

// Throws DbError when SQLite refuses a registration.
void RegisterCatalogueFunctions(sqlite3* db);

}  // namespace tolvaren::db::suite
