/*
 * Copies the host's connection and entry records into structs the module owns, reading every
 * string field through wide::Read. The entry record's copy reuses the connection copy for its
 * embedded record. AutoRefresh becomes true for any nonzero value.
 */
#include "foundation/session/CommParam.h"

#include "foundation/session/WideString.h"

namespace tolvaren {

CommParam CopyIn(const TCommParam& record) {
  CommParam copy;
  copy.ServerName = wide::Read(record.ServerName);
  copy.Password = wide::Read(record.Password);
  copy.DatabaseName = wide::Read(record.DatabaseName);
  copy.AppHandle = record.AppHandle;
  copy.UserName = wide::Read(record.UserName);
  copy.DBUserID = wide::Read(record.DBUserID);
  copy.Reserve1 = wide::Read(record.Reserve1);
  copy.Reserve2 = wide::Read(record.Reserve2);
  return copy;
}

TolvarenParam CopyIn(const TTolvarenParam& record) {
  TolvarenParam copy;
  copy.Comm = CopyIn(record.CommParam);
  copy.Condition = wide::Read(record.Condition);
  copy.PersonSource = wide::Read(record.PersonSource);
  copy.AutoRefresh = record.AutoRefresh != 0;
  copy.MCID = record.MCID;
  copy.MCIDList = wide::Read(record.MCIDList);
  copy.ModuleList = wide::Read(record.ModuleList);
  return copy;
}

}  // namespace tolvaren
