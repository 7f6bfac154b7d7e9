#pragma once

#include <memory>

#include "foundation/catalogue/QXFields.h"
#include "foundation/catalogue/VoFields.h"

namespace tolvaren {

// The catalogue objects a roster window shares between its fill and its conditions: every item
// and every set, built from the call's data module on first use and kept until the window closes,
// with the script engine's copies of both.
class TRosterCatalogue {
 public:
  TvoFields& Fields();
  TvoTables& Tables();
  TQXFields& QXFields();
  TQXTables& QXTables();

 private:
  std::unique_ptr<TvoFields> fields_;
  std::unique_ptr<TvoTables> tables_;
  std::unique_ptr<TQXFields> qxFields_;
  std::unique_ptr<TQXTables> qxTables_;
};

}  // namespace tolvaren
