#pragma once

#include "platform/Error.h"

namespace tolvaren::db {

// A statement or connection failed. The message names the statement's fault as the database
// reported it.
class DbError : public Error {
 public:
  using Error::Error;
};

// The statement ran longer than the command timeout.
class DbTimeout : public DbError {
 public:
  using DbError::DbError;
};

}  // namespace tolvaren::db
