/*
 * Builds each catalogue object on its first request and keeps it for later ones. Each is built in
 * a local and moved in only after loading returns, so a load that throws leaves the member empty
 * and the next call tries again. The script copies are made from Fields() and Tables(), which load
 * those first when needed.
 */
#include "roster/session/RosterCatalogue.h"

#include "foundation/utils/Function.h"

namespace tolvaren {

TvoFields& TRosterCatalogue::Fields() {
  if (!fields_) {
    auto fields = std::make_unique<TvoFields>();
    FunManger().OtherFun.LoadFields(*fields, true, true, true, true);
    fields_ = std::move(fields);
  }
  return *fields_;
}

TvoTables& TRosterCatalogue::Tables() {
  if (!tables_) {
    auto tables = std::make_unique<TvoTables>();
    FunManger().OtherFun.LoadTables(*tables, true, true, true, true);
    tables_ = std::move(tables);
  }
  return *tables_;
}

TQXFields& TRosterCatalogue::QXFields() {
  if (!qxFields_) {
    auto copy = std::make_unique<TQXFields>();
    CopyToQXFields(Fields(), *copy);
    qxFields_ = std::move(copy);
  }
  return *qxFields_;
}

TQXTables& TRosterCatalogue::QXTables() {
  if (!qxTables_) {
    auto copy = std::make_unique<TQXTables>();
    CopyToQXTables(Tables(), *copy);
    qxTables_ = std::move(copy);
  }
  return *qxTables_;
}

}  // namespace tolvaren
