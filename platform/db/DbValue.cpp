/*
 * Reads a DbValue as text, integer, float or blob, whatever it holds. Null reads as empty text, 0
 * or an empty blob. Text is trimmed before it is parsed, and text that cannot be parsed raises
 * DbError.
 */
#include "platform/db/DbValue.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/db/DbError.h"
#include "platform/text/Blanks.h"

namespace tolvaren::db {

namespace {

std::string FloatText(double v) {
  // The 1e15 bound keeps the cast exact and inside int64, so 42.0 gives "42".
  if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1e15) {
    return std::to_string(static_cast<std::int64_t>(v));
  }
  char buf[32];
  // Otherwise to_chars writes the shortest text that reads back as the same double, so 0.1 gives
  // "0.1".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, v);
  return std::string(buf, end);
}

}  // namespace

std::string DbValue::AsText() const {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(std::int64_t v) const { return std::to_string(v); }
    std::string operator()(double v) const { return FloatText(v); }
    std::string operator()(const std::string& v) const { return v; }
    // Blob bytes are copied unchanged into the text.
    std::string operator()(const Blob& v) const { return std::string(v.begin(), v.end()); }
  };
  return std::visit(Visitor{}, value_);
}

std::int64_t DbValue::AsInteger() const {
  if (IsNull()) return 0;
  if (IsInteger()) return std::get<std::int64_t>(value_);
  // Casting truncates toward zero, so 3.9 gives 3 and -3.9 gives -3.
  if (IsFloat()) return static_cast<std::int64_t>(std::get<double>(value_));
  const std::string text = std::string(TrimBlanks(AsText(), kSpacesTabsLineEnds));
  if (text.empty()) return 0;
  std::int64_t v = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec == std::errc() && end == text.data() + text.size()) return v;
  double d = 0;
  // Text that is not a whole integer, such as " 2.5 " or "1e3", is parsed as a double and
  // truncated, giving 2 or 1000.
  auto [dend, dec] = std::from_chars(text.data(), text.data() + text.size(), d);
  if (dec == std::errc() && dend == text.data() + text.size()) return static_cast<std::int64_t>(d);
  throw DbError("'" + text + "' is not a valid integer value");
}

double DbValue::AsFloat() const {
  if (IsNull()) return 0;
  if (IsInteger()) return static_cast<double>(std::get<std::int64_t>(value_));
  if (IsFloat()) return std::get<double>(value_);
  const std::string text = std::string(TrimBlanks(AsText(), kSpacesTabsLineEnds));
  if (text.empty()) return 0;
  double d = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), d);
  if (ec == std::errc() && end == text.data() + text.size()) return d;
  throw DbError("'" + text + "' is not a valid floating point value");
}

Blob DbValue::AsBlob() const {
  // Any other value becomes the bytes of its AsText form, so null gives an empty blob and 7 gives
  // the byte '7'.
  if (IsBlob()) return std::get<Blob>(value_);
  const std::string text = AsText();
  return Blob(text.begin(), text.end());
}

}  // namespace tolvaren::db
