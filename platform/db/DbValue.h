#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace tolvaren::db {

using Blob = std::vector<std::uint8_t>;

// The column type a NULL parameter is meant for, where the caller knows it.
enum class NullType { Unknown, Text, Integer, Float, Date, Blob };

// One value of a statement parameter or a result column.
class DbValue {
 public:
  // A NULL for a column of that type: a server converts a NULL only between related types.
  static DbValue Null(NullType type) {
    DbValue v;
    v.nullType_ = type;
    return v;
  }
  DbValue() = default;
  DbValue(std::nullptr_t) {}
  DbValue(int v) : value_(static_cast<std::int64_t>(v)) {}
  DbValue(std::int64_t v) : value_(v) {}
  DbValue(double v) : value_(v) {}
  DbValue(std::string v) : value_(std::move(v)) {}
  DbValue(const char* v) : value_(std::string(v)) {}
  DbValue(Blob v) : value_(std::move(v)) {}

  bool IsNull() const { return std::holds_alternative<std::monostate>(value_); }
  bool IsInteger() const { return std::holds_alternative<std::int64_t>(value_); }
  bool IsFloat() const { return std::holds_alternative<double>(value_); }
  bool IsText() const { return std::holds_alternative<std::string>(value_); }
  bool IsBlob() const { return std::holds_alternative<Blob>(value_); }
  // Unknown for every value but a NULL made by Null(type).
  NullType NullTypeOf() const { return IsNull() ? nullType_ : NullType::Unknown; }

  // Text form as a data set field's AsString gives it: empty for NULL, numbers in their
  // shortest round-trip form, blobs as their bytes.
  std::string AsText() const;
  // Integer as a field's AsInteger: NULL and empty text are 0; text must read as a number.
  // Throws DbError for text that is not a number.
  std::int64_t AsInteger() const;
  double AsFloat() const;
  Blob AsBlob() const;

  const std::variant<std::monostate, std::int64_t, double, std::string, Blob>& Raw() const {
    return value_;
  }

  // Values compare alike; the type meant for a NULL is no part of its value.
  bool operator==(const DbValue& other) const { return value_ == other.value_; }

 private:
  std::variant<std::monostate, std::int64_t, double, std::string, Blob> value_;
  NullType nullType_ = NullType::Unknown;
};

}  // namespace tolvaren::db
