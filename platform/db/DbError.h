#pragma once

#include "platform/Error.h"

namespace tolvaren::db {

// A statement or connection failed. The message names the statement's fault as the database
// reported it.
class DbError : public Error {
 public:
  using Error::Error;
};

// The statement nests deeper than the database parses (brackets, operators, calls inside one
// another): well formed, but refused for its depth alone, which a caller can say in its words.
class DbTooDeep : public DbError {
 public:
  using DbError::DbError;
};

// The statement joins more terms by operators of one level ("a + b + c ...") than the database
// parses in one expression: well formed, but refused for its length alone.
class DbTooLong : public DbError {
 public:
  using DbError::DbError;
};

// The statement ran longer than the command timeout.
class DbTimeout : public DbError {
 public:
  using DbError::DbError;
};

}  // namespace tolvaren::db
