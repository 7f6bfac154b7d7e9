#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "platform/db/Connection.h"

namespace tolvaren::db {

// The statement with every string literal that holds a character outside ASCII written as
// N'..', so that a server whose collation has no Chinese keeps it instead of storing "?". In
// an EXEC the literal arguments are SQL fragments that the routine runs in turn, so their own
// literals get the same treatment. A text the dialect's lexer cannot read goes on unchanged:
// the backend reports it.
std::string NationalLiterals(std::string_view sql);

// A connection that sends every statement through NationalLiterals.
class NationalTextConnection : public Connection {
 public:
  explicit NationalTextConnection(std::unique_ptr<Connection> inner) : inner_(std::move(inner)) {}

  void Open() override { inner_->Open(); }
  void Close() override { inner_->Close(); }
  bool IsOpen() const override { return inner_->IsOpen(); }
  std::int64_t Execute(std::string_view sql, const Params& params) override {
    return inner_->Execute(NationalLiterals(sql), params);
  }
  std::unique_ptr<RowCursor> Query(std::string_view sql, const Params& params) override {
    return inner_->Query(NationalLiterals(sql), params);
  }
  void SetCommandTimeout(int seconds) override { inner_->SetCommandTimeout(seconds); }
  int CommandTimeout() const override { return inner_->CommandTimeout(); }
  void BeginTransaction() override { inner_->BeginTransaction(); }
  void Commit() override { inner_->Commit(); }
  void Rollback() override { inner_->Rollback(); }
  bool InTransaction() const override { return inner_->InTransaction(); }
  std::string Describe() const override { return inner_->Describe(); }
  void SetWorkTables(std::vector<std::string> names) override {
    inner_->SetWorkTables(std::move(names));
  }
  SqliteConnection* EmbeddedStore() override { return inner_->EmbeddedStore(); }

 private:
  std::unique_ptr<Connection> inner_;
};

}  // namespace tolvaren::db
