// The run-time functions and collations that translated statements call (tv_* names), and the
// overridden LIKE. Each follows the server's rules for its SQL Server namesake.
#include <sqlite3.h>

#include <cmath>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <variant>

#include "platform/db/dialect/DateTime.h"
#include "platform/db/dialect/Session.h"
#include "platform/db/dialect/Values.h"
#include "platform/text/Ascii.h"
#include "platform/text/Cp936.h"
#include "platform/text/Utf.h"

namespace tolvaren::db::dialect {

namespace {

// A value as a function receives it.
struct Val {
  // One of SQLite's fundamental type codes; only the field for that type is set.
  int type = SQLITE_NULL;
  std::int64_t i = 0;
  double f = 0;
  // Points into SQLite's own copy of the argument, so a Val must not be kept past the call that
  // read it.
  std::string_view s;  // text or blob bytes

  bool IsNull() const { return type == SQLITE_NULL; }
  bool IsNumber() const { return type == SQLITE_INTEGER || type == SQLITE_FLOAT; }
  // Numeric view of either number type; for text or blob it gives the unset f, 0.
  double Number() const { return type == SQLITE_INTEGER ? static_cast<double>(i) : f; }
};

Val Read(sqlite3_value* v) {
  Val out;
  out.type = sqlite3_value_type(v);
  switch (out.type) {
    case SQLITE_INTEGER:
      out.i = sqlite3_value_int64(v);
      break;
    case SQLITE_FLOAT:
      out.f = sqlite3_value_double(v);
      break;
    case SQLITE_TEXT:
      // sqlite3_value_text is called before sqlite3_value_bytes, so the byte count is that of the
      // UTF-8 text just obtained.
      out.s = std::string_view(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                               static_cast<std::size_t>(sqlite3_value_bytes(v)));
      break;
    case SQLITE_BLOB:
      out.s = std::string_view(static_cast<const char*>(sqlite3_value_blob(v)),
                               static_cast<std::size_t>(sqlite3_value_bytes(v)));
      break;
    default:
      break;
  }
  return out;
}

// Thrown inside a function body; reported as the statement's error.
struct Failure {
  std::string message;
};

// Every error of a function body goes through this; Guarded catches it and hands the message to
// SQLite.
[[noreturn]] void Fail(std::string message) {
  throw Failure{std::move(message)};
}

void ResultText(sqlite3_context* ctx, const std::string& s) {
  // SQLITE_TRANSIENT makes SQLite copy the bytes, so s may be a temporary.
  sqlite3_result_text64(ctx, s.data(), s.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

void ResultDate(sqlite3_context* ctx, const DateTime& d) {
  ResultText(ctx, FormatStored(d));
}

// Wraps a value in single quotes for error messages, the way the server's messages show it.
std::string Quote(std::string_view s) {
  return "'" + std::string(s) + "'";
}

std::int64_t ToInt(const Val& v) {
  switch (v.type) {
    case SQLITE_INTEGER:
      return v.i;
    case SQLITE_FLOAT: {
      // SnapToWhole, then truncation toward zero; the bound keeps the cast inside int64, and NaN
      // fails the comparison and so reports overflow too.
      const double d = std::trunc(SnapToWhole(v.f));
      if (!(d >= -9.2e18 && d <= 9.2e18))
        Fail("Arithmetic overflow error converting float to data type int.");
      return static_cast<std::int64_t>(d);
    }
    case SQLITE_TEXT: {
      // Text goes through TextToInt; a refused text is named in the server's message.
      const auto r = TextToInt(v.s);
      if (!r)
        Fail("Conversion failed when converting the varchar value " + Quote(v.s) +
             " to data type int.");
      return *r;
    }
    default:
      Fail("Operand type clash: the value cannot be converted to int.");
  }
}

double ToFloat(const Val& v) {
  switch (v.type) {
    case SQLITE_INTEGER:
      return static_cast<double>(v.i);
    case SQLITE_FLOAT:
      return v.f;
    case SQLITE_TEXT: {
      const auto r = TextToFloat(v.s);
      if (!r) Fail("Error converting data type varchar to float: " + Quote(v.s) + ".");
      return *r;
    }
    default:
      Fail("Operand type clash: the value cannot be converted to float.");
  }
}

DateTime ToDate(const Val& v) {
  if (v.type == SQLITE_TEXT) {
    // TextToDate takes blank text as 1900-01-01.
    const auto d = TextToDate(v.s);
    if (!d)
      Fail("Conversion failed when converting date and/or time from character string " +
           Quote(v.s) + ".");
    return *d;
  }
  // Numbers are days since 1900-01-01 with fractions as times of day, as in FromNumber.
  if (v.IsNumber()) {
    const auto d = DateTime::FromNumber(v.Number());
    if (!d) Fail("Arithmetic overflow error converting expression to data type datetime.");
    return *d;
  }
  Fail("Operand type clash: the value cannot be converted to datetime.");
}

// Blob bytes pass through as they are; NULL gives an empty text.
std::string TextOf(const Val& v) {
  switch (v.type) {
    case SQLITE_INTEGER:
      return std::to_string(v.i);
    case SQLITE_FLOAT:
      return FloatToText(v.f);
    default:
      return std::string(v.s);
  }
}

// A numeric result keeps integer type when both inputs are integers.
void ResultNumber(sqlite3_context* ctx, double d) {
  // Infinity and NaN from any floating operation become the server's error instead of a result.
  if (!std::isfinite(d)) Fail("An invalid floating point operation occurred.");
  sqlite3_result_double(ctx, d);
}

using Body = void (*)(sqlite3_context*, int, sqlite3_value**);

// Wraps every registered body so no C++ exception crosses SQLite's C frames; the message becomes
// the statement's error, -1 meaning it runs to its terminating NUL.
template <Body F>
void Guarded(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  try {
    F(ctx, argc, argv);
  } catch (const Failure& f) {
    sqlite3_result_error(ctx, f.message.c_str(), -1);
  } catch (const std::exception& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

// Checks only the first argc arguments; a caller passing fewer than the registered count leaves
// the later arguments free to be NULL.
bool AnyNull(int argc, sqlite3_value** argv) {
  for (int k = 0; k < argc; ++k) {
    if (sqlite3_value_type(argv[k]) == SQLITE_NULL) return true;
  }
  return false;
}

// The Session given as user data at registration.
Session& SessionOf(sqlite3_context* ctx) {
  return *static_cast<Session*>(sqlite3_user_data(ctx));
}

// ---- arithmetic and comparison

// Converts the text side of a mixed operation to the number's type, as the server's type
// precedence does.
void MixedToNumbers(Val& a, Val& b) {
  // Text beside an integer is read as int, text beside a float as float: '5' + 2 adds integers and
  // gives 7, while '2' * 1.5 multiplies floats.
  if (a.type == SQLITE_TEXT && b.IsNumber()) {
    if (b.type == SQLITE_INTEGER) {
      a.i = ToInt(a);
      a.type = SQLITE_INTEGER;
    } else {
      a.f = ToFloat(a);
      a.type = SQLITE_FLOAT;
    }
  } else if (b.type == SQLITE_TEXT && a.IsNumber()) {
    // The swapped call handles text on the right.
    MixedToNumbers(b, a);
  }
}

void Arith(sqlite3_context* ctx, char op, Val a, Val b) {
  // NULL comes before every other check, so NULL plus a blob is NULL and not an error.
  if (a.IsNull() || b.IsNull()) {
    sqlite3_result_null(ctx);
    return;
  }
  if (a.type == SQLITE_BLOB || b.type == SQLITE_BLOB)
    Fail("Operand data type image is invalid for this operator.");
  // Only + works on two texts, and it concatenates: 'ab' + 'c' is 'abc'.
  if (op == '+' && a.type == SQLITE_TEXT && b.type == SQLITE_TEXT) {
    std::string s(a.s);
    s.append(b.s);
    ResultText(ctx, s);
    return;
  }
  if (a.type == SQLITE_TEXT && b.type == SQLITE_TEXT) {
    Fail(std::string("The data type varchar is invalid for the ") +
         (op == '-'   ? "subtract"
          : op == '*' ? "multiply"
          : op == '/' ? "divide"
                      : "modulo") +
         " operator.");
  }
  MixedToNumbers(a, b);
  // Integer results are exact or an error; the builtins report any result outside int64.
  if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER) {
    std::int64_t r = 0;
    switch (op) {
      case '+':
        if (__builtin_add_overflow(a.i, b.i, &r)) Fail("Arithmetic overflow error.");
        break;
      case '-':
        if (__builtin_sub_overflow(a.i, b.i, &r)) Fail("Arithmetic overflow error.");
        break;
      case '*':
        if (__builtin_mul_overflow(a.i, b.i, &r)) Fail("Arithmetic overflow error.");
        break;
      case '/':
        if (b.i == 0) Fail("Divide by zero error encountered.");
        // INT64_MIN / -1 has no int64 result.
        if (a.i == INT64_MIN && b.i == -1) Fail("Arithmetic overflow error.");
        // Truncates toward zero: 7 / -2 is -3.
        r = a.i / b.i;
        break;
      case '%':
        if (b.i == 0) Fail("Divide by zero error encountered.");
        // Any value modulo -1 is 0; taking it here avoids INT64_MIN % -1, whose result C++ leaves
        // undefined.
        if (b.i == -1) {
          r = 0;
          break;
        }
        // The sign follows the dividend: -7 % 2 is -1.
        r = a.i % b.i;
        break;
    }
    sqlite3_result_int64(ctx, r);
    return;
  }
  // At least one side is a float here; division and modulo by zero fail before the operation, and
  // fmod keeps the dividend's sign.
  const double x = a.Number(), y = b.Number();
  switch (op) {
    case '+':
      ResultNumber(ctx, x + y);
      return;
    case '-':
      ResultNumber(ctx, x - y);
      return;
    case '*':
      ResultNumber(ctx, x * y);
      return;
    case '/':
      if (y == 0) Fail("Divide by zero error encountered.");
      ResultNumber(ctx, x / y);
      return;
    case '%':
      if (y == 0) Fail("Divide by zero error encountered.");
      ResultNumber(ctx, std::fmod(x, y));
      return;
  }
}

void FnAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Arith(ctx, '+', Read(argv[0]), Read(argv[1]));
}
void FnSub(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Arith(ctx, '-', Read(argv[0]), Read(argv[1]));
}
void FnMul(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Arith(ctx, '*', Read(argv[0]), Read(argv[1]));
}
void FnDiv(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Arith(ctx, '/', Read(argv[0]), Read(argv[1]));
}
void FnMod(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Arith(ctx, '%', Read(argv[0]), Read(argv[1]));
}

// Date plus or minus a number of days (fractions are times of day).
void FnDatePlus(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Either NULL gives NULL. The date goes through the day-number form and back: '2002-01-05' plus
  // 1.5 is 2002-01-06 12:00:00.
  if (AnyNull(2, argv)) return sqlite3_result_null(ctx);
  const DateTime d = ToDate(Read(argv[0]));
  const double days = ToFloat(Read(argv[1]));
  const auto r = DateTime::FromNumber(d.ToNumber() + days);
  if (!r) Fail("Arithmetic overflow error converting expression to data type datetime.");
  ResultDate(ctx, *r);
}

// Three-way comparison with the server's conversions; NULL when either side is NULL.
void FnCmp(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // The result is -1, 0 or 1.
  Val a = Read(argv[0]), b = Read(argv[1]);
  if (a.IsNull() || b.IsNull()) return sqlite3_result_null(ctx);
  int c = 0;
  if (a.type == SQLITE_TEXT && b.type == SQLITE_TEXT) {
    // Two texts compare with CompareText, the same rule the text collation uses.
    c = CompareText(a.s, b.s);
  } else if (a.type == SQLITE_BLOB || b.type == SQLITE_BLOB) {
    Fail("The image data type cannot be compared.");
  } else {
    MixedToNumbers(a, b);
    if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER) {
      c = a.i < b.i ? -1 : (a.i > b.i ? 1 : 0);
    } else {
      const double x = a.Number(), y = b.Number();
      c = x < y ? -1 : (x > y ? 1 : 0);
    }
  }
  sqlite3_result_int(ctx, c);
}

// ---- conversions

void FnToInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const Val v = Read(argv[0]);
  if (v.IsNull()) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, ToInt(v));
}

void FnToFloat(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const Val v = Read(argv[0]);
  if (v.IsNull()) return sqlite3_result_null(ctx);
  sqlite3_result_double(ctx, ToFloat(v));
}

// decimal(p, s): rounded to s places; "" is refused as the server does for numeric.
void FnToDecimal(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const Val v = Read(argv[0]);
  if (v.IsNull()) return sqlite3_result_null(ctx);
  // Only the trailing blanks are trimmed for this test, so an all-blank text counts as empty.
  if (v.type == SQLITE_TEXT && TrimTrailingBlanks(v.s).empty())
    Fail("Error converting data type varchar to numeric.");
  const double d = v.type == SQLITE_TEXT ? ToFloat(v) : v.Number();
  // The scale comes from the second argument; the value is rounded, not truncated, and stored as a
  // double.
  const int scale = sqlite3_value_int(argv[1]);
  sqlite3_result_double(ctx, RoundFloat(d, scale, false));
}

void FnToBit(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const Val v = Read(argv[0]);
  if (v.IsNull()) return sqlite3_result_null(ctx);
  if (v.type == SQLITE_TEXT) {
    // true and false are matched without regard to case and with trailing blanks trimmed; any
    // other text converts as a float, and any nonzero number gives 1.
    if (ascii::EqualsNoCase(TrimTrailingBlanks(v.s), "true")) return sqlite3_result_int(ctx, 1);
    if (ascii::EqualsNoCase(TrimTrailingBlanks(v.s), "false")) return sqlite3_result_int(ctx, 0);
    return sqlite3_result_int(ctx, ToFloat(v) != 0 ? 1 : 0);
  }
  sqlite3_result_int(ctx, v.Number() != 0 ? 1 : 0);
}

// tv_todate(x[, style]): the stored form of a date.
void FnToDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const Val v = Read(argv[0]);
  if (v.IsNull()) return sqlite3_result_null(ctx);
  ResultDate(ctx, ToDate(v));
}

// Days since 1900-01-01, rounded to the nearest day as the server converts datetime to int.
void FnDateToInt(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const Val v = Read(argv[0]);
  if (v.IsNull()) return sqlite3_result_null(ctx);
  const DateTime d = ToDate(v);
  // Noon and later round up: '2002-01-05 12:00' gives one more than '2002-01-05 11:59'.
  sqlite3_result_int64(ctx, d.days + (d.ms >= 43200000 ? 1 : 0));
}

void FnDateToFloat(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const Val v = Read(argv[0]);
  if (v.IsNull()) return sqlite3_result_null(ctx);
  sqlite3_result_double(ctx, ToDate(v).ToNumber());
}

// Cuts a text to a varchar(n) length (code page 936 bytes, never splitting a character).
std::string CutVarchar(std::string s, std::int64_t length) {
  // A negative length leaves the text whole.
  if (length < 0) return s;
  return std::string(cp936::CutToBytes(s, static_cast<std::size_t>(length)));
}

// tv_tovarchar(x, length, style): numbers and texts to varchar(length) (-1: no limit).
void FnToVarchar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const Val v = Read(argv[0]);
  if (v.IsNull()) return sqlite3_result_null(ctx);
  const std::int64_t length = sqlite3_value_int64(argv[1]);
  std::string s = TextOf(v);
  // A number longer than the length is not cut: an integer becomes '*' (12345 as varchar(3)), a
  // float fails.
  if (v.IsNumber() && length >= 0 && static_cast<std::int64_t>(s.size()) > length) {
    // A number that does not fit is an error, not a cut number.
    if (v.type == SQLITE_INTEGER) return ResultText(ctx, "*");
    Fail("Arithmetic overflow error converting float to data type varchar.");
  }
  // Texts are cut at the length, counted in code page 936 bytes.
  ResultText(ctx, CutVarchar(std::move(s), length));
}

// tv_datetovarchar(date, length, style).
void FnDateToVarchar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const Val v = Read(argv[0]);
  if (v.IsNull()) return sqlite3_result_null(ctx);
  const DateTime d = ToDate(v);
  // A NULL style means style 0.
  const int style = sqlite3_value_type(argv[2]) == SQLITE_NULL ? 0 : sqlite3_value_int(argv[2]);
  const auto text = FormatStyle(d, style);
  if (!text)
    Fail(std::to_string(style) +
         " is not a valid style number when converting from datetime to a character string.");
  ResultText(ctx, CutVarchar(*text, sqlite3_value_int64(argv[1])));
}

// ---- dates

std::string UnitOf(sqlite3_value* v) {
  // Canonicalizes the unit word passed as text; an unknown word gives an empty unit.
  return CanonicalUnit(reinterpret_cast<const char*>(sqlite3_value_text(v)));
}

void FnDateAdd(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(3, argv)) return sqlite3_result_null(ctx);
  const std::string unit = UnitOf(argv[0]);
  const Val n = Read(argv[1]);
  // A float count is truncated toward zero, so DATEADD(day, 1.9, d) adds one day; other types go
  // through ToInt.
  const std::int64_t count =
      n.type == SQLITE_FLOAT ? static_cast<std::int64_t>(std::trunc(n.f)) : ToInt(n);
  const auto r = AddUnits(ToDate(Read(argv[2])), unit, count);
  // AddUnits gives nullopt for an unknown unit as well as for a result out of range, and both end
  // in this message.
  if (!r) Fail("Adding a value to a 'datetime' column caused an overflow.");
  ResultDate(ctx, *r);
}

void FnDateDiff(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(3, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx,
                       DiffUnits(UnitOf(argv[0]), ToDate(Read(argv[1])), ToDate(Read(argv[2]))));
}

void FnDatePart(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(2, argv)) return sqlite3_result_null(ctx);
  // PartOf returns the millisecond for any unit it does not match.
  sqlite3_result_int(ctx, PartOf(UnitOf(argv[0]), ToDate(Read(argv[1]))));
}

void FnYear(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, ToDate(Read(argv[0])).Year());
}
void FnMonth(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, ToDate(Read(argv[0])).Month());
}
void FnDay(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, ToDate(Read(argv[0])).Day());
}

void DeleteDate(void* p) {
  delete static_cast<DateTime*>(p);
}
void DeleteDouble(void* p) {
  delete static_cast<double*>(p);
}

// One value per statement: the first call keeps its result as auxiliary data on the constant
// argument, later rows of the same statement reuse it.
void FnGetDate(sqlite3_context* ctx, int, sqlite3_value**) {
  // Auxiliary data on argument 0 is kept for as long as SQLite treats that argument as constant,
  // normally the whole statement.
  auto* kept = static_cast<DateTime*>(sqlite3_get_auxdata(ctx, 0));
  if (!kept) {
    kept = new DateTime(SessionOf(ctx).Now());
    // Copied before sqlite3_set_auxdata, which may run DeleteDate on kept at once when it does not
    // keep it.
    const DateTime value = *kept;
    sqlite3_set_auxdata(ctx, 0, kept, &DeleteDate);
    return ResultDate(ctx, value);
  }
  ResultDate(ctx, *kept);
}

void FnRand(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  auto* kept = static_cast<double*>(sqlite3_get_auxdata(ctx, 0));
  if (!kept) {
    double value;
    // A non-NULL seed gives a freshly seeded engine, so the same seed always gives the same value;
    // without one, a per-thread engine seeded once from random_device is used.
    if (argc > 1 && sqlite3_value_type(argv[1]) != SQLITE_NULL) {
      std::mt19937 seeded(static_cast<std::uint32_t>(sqlite3_value_int64(argv[1])));
      value = std::generate_canonical<double, 53>(seeded);
    } else {
      static thread_local std::mt19937_64 engine{std::random_device{}()};
      value = std::generate_canonical<double, 53>(engine);
    }
    // Kept like FnGetDate's value, so every row of one statement sees the same number; the result
    // is value, not *kept, since SQLite may free kept at once.
    kept = new double(value);
    sqlite3_set_auxdata(ctx, 0, kept, &DeleteDouble);
    return sqlite3_result_double(ctx, value);
  }
  sqlite3_result_double(ctx, *kept);
}

void FnIsDate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const Val v = Read(argv[0]);
  // Only text is tested, and through ParseDate, so blank text and numbers give 0 even though
  // TextToDate takes blank text.
  sqlite3_result_int(ctx, v.type == SQLITE_TEXT && ParseDate(v.s) ? 1 : 0);
}

void FnIsNumeric(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const Val v = Read(argv[0]);
  if (v.IsNull()) return sqlite3_result_int(ctx, 0);
  // NULL gives 0; any number gives 1.
  sqlite3_result_int(ctx, v.IsNumber() || (v.type == SQLITE_TEXT && IsNumericText(v.s)) ? 1 : 0);
}

// ---- text

std::u32string Chars(const std::string& s) {
  try {
    // Text is decoded to code points so that lengths and positions count characters, not bytes.
    return utf::Decode(s);
  } catch (const std::exception&) {
    Fail("invalid UTF-8 text");
  }
}

std::int64_t LengthArg(const Val& v, const char* function) {
  const std::int64_t n = ToInt(v);
  // A negative length fails with the server's message naming the function.
  if (n < 0) Fail(std::string("Invalid length parameter passed to the ") + function + " function.");
  return n;
}

void FnLeft(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(2, argv)) return sqlite3_result_null(ctx);
  const std::u32string s = Chars(TextOf(Read(argv[0])));
  const auto n = static_cast<std::size_t>(LengthArg(Read(argv[1]), "left"));
  // substr clamps n, so LEFT('abc', 10) is 'abc'.
  ResultText(ctx, utf::Encode(std::u32string_view(s).substr(0, n)));
}

void FnRight(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(2, argv)) return sqlite3_result_null(ctx);
  const std::u32string s = Chars(TextOf(Read(argv[0])));
  const auto n = static_cast<std::size_t>(LengthArg(Read(argv[1]), "right"));
  // A count at or past the length gives the whole text.
  ResultText(ctx, utf::Encode(n >= s.size() ? std::u32string_view(s)
                                            : std::u32string_view(s).substr(s.size() - n)));
}

void FnLen(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const Val v = Read(argv[0]);
  if (v.IsNull()) return sqlite3_result_null(ctx);
  const std::string s = TextOf(v);
  // Counts characters of the text without its trailing blanks, so LEN('ab  ') is 2 while leading
  // blanks count.
  sqlite3_result_int64(ctx, static_cast<std::int64_t>(utf::CharCount(TrimTrailingBlanks(s))));
}

void FnDataLength(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const Val v = Read(argv[0]);
  switch (v.type) {
    case SQLITE_NULL:
      return sqlite3_result_null(ctx);
    case SQLITE_INTEGER:
      // Integers report the width of int when they fit in 32 bits, else that of bigint; texts
      // report their code page 936 byte length.
      return sqlite3_result_int(ctx, v.i >= INT32_MIN && v.i <= INT32_MAX ? 4 : 8);
    case SQLITE_FLOAT:
      return sqlite3_result_int(ctx, 8);
    case SQLITE_BLOB:
      return sqlite3_result_int64(ctx, static_cast<std::int64_t>(v.s.size()));
    default:
      return sqlite3_result_int64(ctx, static_cast<std::int64_t>(cp936::ByteLength(v.s)));
  }
}

// SUBSTRING(s, start, length): a start before 1 shortens the length by the characters before 1.
void FnSubString(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(3, argv)) return sqlite3_result_null(ctx);
  const std::u32string s = Chars(TextOf(Read(argv[0])));
  const std::int64_t start = ToInt(Read(argv[1]));
  const std::int64_t length = LengthArg(Read(argv[2]), "substring");
  // Positions are 1-based, and last is where the requested span ends even when start is before 1.
  // SUBSTRING('abcdef', -1, 4): first 1, last 3, result 'ab'. SUBSTRING('abc', 2, 10) is 'bc',
  // substr clamping the count.
  const std::int64_t first = std::max<std::int64_t>(start, 1);
  const std::int64_t last = start + length;  // exclusive, in 1-based positions
  // A span ending at or before position 1, or starting past the end, gives an empty text, not
  // NULL.
  if (last <= first || first > static_cast<std::int64_t>(s.size())) return ResultText(ctx, "");
  const auto from = static_cast<std::size_t>(first - 1);
  const auto count = static_cast<std::size_t>(last - first);
  ResultText(ctx, utf::Encode(std::u32string_view(s).substr(from, count)));
}

void FnCharIndex(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  // Without a third argument the search starts at position 1.
  const std::int64_t start = argc > 2 ? ToInt(Read(argv[2])) : 1;
  sqlite3_result_int64(ctx, FindChars(TextOf(Read(argv[0])), TextOf(Read(argv[1])), start));
}

void FnReplicate(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(2, argv)) return sqlite3_result_null(ctx);
  const std::string s = TextOf(Read(argv[0]));
  const std::int64_t n = ToInt(Read(argv[1]));
  // A negative count gives NULL, as in SPACE below.
  if (n < 0) return sqlite3_result_null(ctx);
  // The size is multiplied in double so a huge count cannot wrap before the check against
  // 100000000 bytes.
  if (static_cast<double>(s.size()) * static_cast<double>(n) > 100e6)
    Fail("REPLICATE result is too long.");
  std::string out;
  out.reserve(s.size() * static_cast<std::size_t>(n));
  for (std::int64_t k = 0; k < n; ++k) out += s;
  ResultText(ctx, out);
}

void FnSpace(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(ctx);
  const std::int64_t n = ToInt(Read(argv[0]));
  if (n < 0) return sqlite3_result_null(ctx);
  if (n > 100000000) Fail("SPACE result is too long.");
  ResultText(ctx, std::string(static_cast<std::size_t>(n), ' '));
}

void FnReverse(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(ctx);
  std::u32string s = Chars(TextOf(Read(argv[0])));
  // Reverses code points, so multibyte characters stay whole.
  std::reverse(s.begin(), s.end());
  ResultText(ctx, utf::Encode(s));
}

// STUFF(s, start, length, insert): NULL for a start outside the text or a negative length.
void FnStuff(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // Only the first three arguments are tested for NULL; a NULL insert text acts as an empty one,
  // so the span is simply deleted.
  if (AnyNull(3, argv)) return sqlite3_result_null(ctx);
  std::u32string s = Chars(TextOf(Read(argv[0])));
  const std::int64_t start = ToInt(Read(argv[1]));
  const std::int64_t length = ToInt(Read(argv[2]));
  if (start < 1 || start > static_cast<std::int64_t>(s.size()) || length < 0)
    return sqlite3_result_null(ctx);
  const Val ins = Read(argv[3]);
  const std::u32string with = ins.IsNull() ? std::u32string() : Chars(TextOf(ins));
  const auto from = static_cast<std::size_t>(start - 1);
  // The deleted span is clamped to the text's end: STUFF('abcdef', 2, 3, 'X') is 'aXef',
  // STUFF('abc', 2, 10, 'X') is 'aX'.
  s.replace(from, std::min<std::size_t>(static_cast<std::size_t>(length), s.size() - from), with);
  ResultText(ctx, utf::Encode(s));
}

void FnStr(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const double value = ToFloat(Read(argv[0]));
  // The server's STR defaults: length 10, no decimals; a length outside 1..8000 or negative
  // decimals gives NULL.
  const std::int64_t length = argc > 1 ? ToInt(Read(argv[1])) : 10;
  const std::int64_t decimals = argc > 2 ? ToInt(Read(argv[2])) : 0;
  if (length <= 0 || length > 8000 || decimals < 0) return sqlite3_result_null(ctx);
  ResultText(ctx, StrText(value, static_cast<int>(length), static_cast<int>(decimals)));
}

void FnReplace(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(3, argv)) return sqlite3_result_null(ctx);
  ResultText(ctx,
             ReplaceNoCase(TextOf(Read(argv[0])), TextOf(Read(argv[1])), TextOf(Read(argv[2]))));
}

// CHAR(n): a code page 936 single byte; above 127 a byte is a lead byte with no character of
// its own, so only 0..127 give a character (and 128, the euro sign of code page 936).
void FnChar(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(ctx);
  const std::int64_t n = ToInt(Read(argv[0]));
  // Outside 0..128 gives NULL.
  if (n < 0 || n > 128) return sqlite3_result_null(ctx);
  // The euro sign in UTF-8 bytes, the encoding of every text result here.
  if (n == 128) return ResultText(ctx, "\xE2\x82\xAC");
  ResultText(ctx, std::string(1, static_cast<char>(n)));
}

void FnLike(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  // like(pattern, text[, escape]) as SQLite calls it.
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  // SQLite passes the pattern first and the text second, the reverse of the SQL order; registering
  // like with 2 and 3 arguments replaces SQLite's own LIKE operator.
  const std::string pattern = TextOf(Read(argv[0]));
  const std::string text = TextOf(Read(argv[1]));
  std::optional<char32_t> escape;
  if (argc > 2) {
    const std::u32string e = Chars(TextOf(Read(argv[2])));
    // The escape must be exactly one character after decoding.
    if (e.size() != 1) Fail("The invalid escape character was specified in a LIKE predicate.");
    escape = e[0];
  }
  sqlite3_result_int(ctx, LikeMatch(text, pattern, escape) ? 1 : 0);
}

// ---- numbers

bool BothIntegers(const Val& v) {
  // True when v holds an integer; callers pass the single numeric argument.
  return v.type == SQLITE_INTEGER;
}

// Reads a numeric argument: text converts to float, so ROUND('2.5', 0) takes the float path; a
// blob fails.
Val Number(sqlite3_value* arg) {
  Val v = Read(arg);
  if (v.type == SQLITE_TEXT) {
    v.f = ToFloat(v);
    v.type = SQLITE_FLOAT;
  } else if (v.type == SQLITE_BLOB) {
    Fail("Operand data type image is invalid for this function.");
  }
  return v;
}

void FnRound(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(2, argv)) return sqlite3_result_null(ctx);
  const Val v = Number(argv[0]);
  const int digits = static_cast<int>(ToInt(Read(argv[1])));
  // A NULL third argument, like 0, means rounding; any other value truncates.
  const bool truncate =
      argc > 2 && sqlite3_value_type(argv[2]) != SQLITE_NULL && ToInt(Read(argv[2])) != 0;
  // Integers stay integers through RoundInt.
  if (BothIntegers(v)) return sqlite3_result_int64(ctx, RoundInt(v.i, digits, truncate));
  ResultNumber(ctx, RoundFloat(v.f, digits, truncate));
}

void FnFloor(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(ctx);
  const Val v = Number(argv[0]);
  // An integer is already whole and comes back unchanged.
  if (BothIntegers(v)) return sqlite3_result_int64(ctx, v.i);
  ResultNumber(ctx, std::floor(v.f));
}

void FnCeiling(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(ctx);
  const Val v = Number(argv[0]);
  if (BothIntegers(v)) return sqlite3_result_int64(ctx, v.i);
  ResultNumber(ctx, std::ceil(v.f));
}

void FnAbs(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(ctx);
  const Val v = Number(argv[0]);
  if (BothIntegers(v)) {
    // INT64_MIN has no positive counterpart in int64.
    if (v.i == INT64_MIN) Fail("Arithmetic overflow error.");
    return sqlite3_result_int64(ctx, v.i < 0 ? -v.i : v.i);
  }
  ResultNumber(ctx, std::fabs(v.f));
}

void FnSign(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(ctx);
  const Val v = Number(argv[0]);
  if (BothIntegers(v)) return sqlite3_result_int64(ctx, v.i > 0 ? 1 : (v.i < 0 ? -1 : 0));
  ResultNumber(ctx, v.f > 0 ? 1.0 : (v.f < 0 ? -1.0 : 0.0));
}

// POWER keeps the type of its first argument: POWER(2, -1) is 0, POWER(2.0, -1) is 0.5.
void FnPower(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(2, argv)) return sqlite3_result_null(ctx);
  const Val base = Number(argv[0]);
  const double exponent = Number(argv[1]).Number();
  const double r = std::pow(base.Number(), exponent);
  if (!std::isfinite(r)) Fail("An invalid floating point operation occurred.");
  if (BothIntegers(base)) {
    if (std::fabs(r) > 9.2e18) Fail("Arithmetic overflow error.");
    // An integer base truncates toward zero after SnapToWhole, so POWER(2, -1) gives trunc(0.5) =
    // 0.
    return sqlite3_result_int64(ctx, static_cast<std::int64_t>(std::trunc(SnapToWhole(r))));
  }
  ResultNumber(ctx, r);
}

void FnSquare(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(ctx);
  const double x = Number(argv[0]).Number();
  ResultNumber(ctx, x * x);
}

template <double (*F)(double)>
void Math1(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(ctx);
  // Domain errors give NaN, which ResultNumber turns into the invalid floating point error; the
  // NaN cases in Sqrt, Log10 and Cot below end the same way.
  ResultNumber(ctx, F(Number(argv[0]).Number()));
}

double Sqrt(double x) {
  return x < 0 ? NAN : std::sqrt(x);
}
double Exp(double x) {
  return std::exp(x);
}
double Log10(double x) {
  return x <= 0 ? NAN : std::log10(x);
}
double Sin(double x) {
  return std::sin(x);
}
double Cos(double x) {
  return std::cos(x);
}
double Tan(double x) {
  return std::tan(x);
}
double Cot(double x) {
  return x == 0 ? NAN : 1.0 / std::tan(x);
}
double Asin(double x) {
  return std::asin(x);
}
double Acos(double x) {
  return std::acos(x);
}
double Atan(double x) {
  return std::atan(x);
}
double Degrees(double x) {
  return x * 180.0 / M_PI;
}
double Radians(double x) {
  return x * M_PI / 180.0;
}

void FnLog(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(argc, argv)) return sqlite3_result_null(ctx);
  const double x = Number(argv[0]).Number();
  // x is checked before the base, so a bad value reports this error whatever the base.
  if (x <= 0) Fail("An invalid floating point operation occurred.");
  if (argc == 1) return ResultNumber(ctx, std::log(x));
  const double base = Number(argv[1]).Number();
  if (base <= 0 || base == 1) Fail("An invalid floating point operation occurred.");
  // Change of base: LOG(8, 2) is log 8 / log 2 = 3; a base of 1 is refused because its logarithm
  // is 0.
  ResultNumber(ctx, std::log(x) / std::log(base));
}

void FnAtn2(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(2, argv)) return sqlite3_result_null(ctx);
  ResultNumber(ctx, std::atan2(Number(argv[0]).Number(), Number(argv[1]).Number()));
}

void FnPi(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_double(ctx, M_PI);
}

// ---- AVG: an average of integers is an integer, truncated, as on the server. SQLite hands
// the state over zero-filled, so every field starts at zero. Over a window, rows leave the
// frame through AvgInverse.
struct AvgState {
  // Exact sum of the integer values, used while no float is in the frame.
  std::int64_t intSum = 0;
  // Sum of every value as a double, used once any float is in.
  double sum = 0;
  std::int64_t count = 0;   // values in the frame
  std::int64_t floats = 0;  // of them not integers
  // Set by the first error; later steps do nothing and AvgValue sets no result of its own.
  bool failed = false;
};

AvgState* AvgOf(sqlite3_context* ctx, sqlite3_value** argv, Val& v) {
  // Zero-filled on first use; a null return is SQLite's allocation failure.
  auto* st = static_cast<AvgState*>(sqlite3_aggregate_context(ctx, sizeof(AvgState)));
  if (!st || st->failed) return nullptr;
  v = Read(argv[0]);
  // NULL values are skipped: neither counted nor summed.
  if (v.IsNull()) return nullptr;
  if (!v.IsNumber()) {
    // Any non-number, text included, fails the whole aggregate once.
    st->failed = true;
    sqlite3_result_error(ctx, "Operand data type varchar is invalid for avg operator.", -1);
    return nullptr;
  }
  return st;
}

void AvgStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Val v;
  AvgState* st = AvgOf(ctx, argv, v);
  if (!st) return;
  ++st->count;
  if (v.type == SQLITE_INTEGER) {
    // The integer sum is exact or an error; the double sum is kept alongside in case a float
    // arrives later.
    if (__builtin_add_overflow(st->intSum, v.i, &st->intSum)) {
      st->failed = true;
      sqlite3_result_error(ctx, "Arithmetic overflow error converting expression to data type int.",
                           -1);
      return;
    }
    st->sum += static_cast<double>(v.i);
  } else {
    ++st->floats;
    st->sum += v.f;
  }
}

// Reverses AvgStep for a value leaving the window frame.
void AvgInverse(sqlite3_context* ctx, int, sqlite3_value** argv) {
  Val v;
  AvgState* st = AvgOf(ctx, argv, v);
  if (!st) return;
  --st->count;
  if (v.type == SQLITE_INTEGER) {
    st->intSum -= v.i;
    st->sum -= static_cast<double>(v.i);
  } else {
    --st->floats;
    st->sum -= v.f;
  }
}

void AvgValue(sqlite3_context* ctx) {
  auto* st = static_cast<AvgState*>(sqlite3_aggregate_context(ctx, 0));
  // No state (no row stepped) or a frame left without values gives NULL.
  if (!st || st->count == 0) return sqlite3_result_null(ctx);
  if (st->failed) return;
  // Integer-only frames divide exactly and truncate toward zero: the AVG of 1 and 2 is 1, of -1
  // and -2 is -1.
  if (st->floats == 0)
    return sqlite3_result_int64(ctx, static_cast<std::int64_t>(st->intSum / st->count));
  // Once any float is in the frame, the double sum gives a float.
  sqlite3_result_double(ctx, st->sum / static_cast<double>(st->count));
}

// ---- objects

void FnObjectId(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(ctx);
  // The Session resolves the name; no id gives NULL.
  const auto id = SessionOf(ctx).ObjectId(TextOf(Read(argv[0])));
  if (!id) return sqlite3_result_null(ctx);
  sqlite3_result_int64(ctx, *id);
}

// The id of an object listed by the sysobjects view (its name as stored).
void FnObjectIdOf(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(1, argv)) return sqlite3_result_null(ctx);
  // The name is lower-cased before the lookup.
  sqlite3_result_int64(ctx, SessionOf(ctx).IdFor(ascii::Lower(TextOf(Read(argv[0])))));
}

void FnObjectProperty(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (AnyNull(2, argv)) return sqlite3_result_null(ctx);
  // The first argument is converted to an int id; no property gives NULL.
  const auto r = SessionOf(ctx).ObjectProperty(ToInt(Read(argv[0])), TextOf(Read(argv[1])));
  if (!r) return sqlite3_result_null(ctx);
  sqlite3_result_int(ctx, *r);
}

// ---- collations

int TextCollation(void*, int la, const void* a, int lb, const void* b) {
  // Text columns sort and compare by the same CompareText rule as tv_cmp.
  return CompareText(std::string_view(static_cast<const char*>(a), static_cast<std::size_t>(la)),
                     std::string_view(static_cast<const char*>(b), static_cast<std::size_t>(lb)));
}

int DateCollation(void*, int la, const void* a, int lb, const void* b) {
  const std::string_view x(static_cast<const char*>(a), static_cast<std::size_t>(la));
  const std::string_view y(static_cast<const char*>(b), static_cast<std::size_t>(lb));
  // Identical bytes are equal without parsing.
  if (x == y) return 0;
  const auto dx = ParseDate(x);
  const auto dy = ParseDate(y);
  // Two date texts compare by time, so '2002-1-5' equals '2002-01-05'.
  if (dx && dy) return *dx < *dy ? -1 : (*dx == *dy ? 0 : 1);
  if (dx) return -1;  // text that is no date sorts after dates
  if (dy) return 1;
  return CompareText(x, y);
}

struct FunctionDef {
  const char* name;
  int args;
  void (*fn)(sqlite3_context*, int, sqlite3_value**);
  // false for functions whose value can change between calls with the same arguments, so that
  // SQLite does not treat them as constant.
  bool deterministic = true;
};

}  // namespace

// Every function gets &session as user data, so session must outlive every use of db's statements.
void RegisterRuntimeFunctions(sqlite3* db, Session& session) {
  const FunctionDef defs[] = {
      {"tv_add", 2, Guarded<FnAdd>},
      {"tv_sub", 2, Guarded<FnSub>},
      {"tv_mul", 2, Guarded<FnMul>},
      {"tv_div", 2, Guarded<FnDiv>},
      {"tv_mod", 2, Guarded<FnMod>},
      {"tv_dateplus", 2, Guarded<FnDatePlus>},
      {"tv_cmp", 2, Guarded<FnCmp>},
      {"tv_toint", 1, Guarded<FnToInt>},
      {"tv_tofloat", 1, Guarded<FnToFloat>},
      {"tv_todecimal", 2, Guarded<FnToDecimal>},
      {"tv_tobit", 1, Guarded<FnToBit>},
      {"tv_todate", 1, Guarded<FnToDate>},
      {"tv_datetoint", 1, Guarded<FnDateToInt>},
      {"tv_datetofloat", 1, Guarded<FnDateToFloat>},
      {"tv_tovarchar", 2, Guarded<FnToVarchar>},
      {"tv_datetovarchar", 3, Guarded<FnDateToVarchar>},
      {"tv_dateadd", 3, Guarded<FnDateAdd>},
      {"tv_datediff", 3, Guarded<FnDateDiff>},
      {"tv_datepart", 2, Guarded<FnDatePart>},
      {"tv_year", 1, Guarded<FnYear>},
      {"tv_month", 1, Guarded<FnMonth>},
      {"tv_day", 1, Guarded<FnDay>},
      {"tv_getdate", 1, Guarded<FnGetDate>, false},
      {"tv_rand", 1, Guarded<FnRand>, false},
      {"tv_rand", 2, Guarded<FnRand>, false},
      {"tv_isdate", 1, Guarded<FnIsDate>},
      {"tv_isnumeric", 1, Guarded<FnIsNumeric>},
      {"tv_left", 2, Guarded<FnLeft>},
      {"tv_right", 2, Guarded<FnRight>},
      {"tv_len", 1, Guarded<FnLen>},
      {"tv_datalength", 1, Guarded<FnDataLength>},
      {"tv_substring", 3, Guarded<FnSubString>},
      {"tv_charindex", 2, Guarded<FnCharIndex>},
      {"tv_charindex", 3, Guarded<FnCharIndex>},
      {"tv_replicate", 2, Guarded<FnReplicate>},
      {"tv_space", 1, Guarded<FnSpace>},
      {"tv_reverse", 1, Guarded<FnReverse>},
      {"tv_stuff", 4, Guarded<FnStuff>},
      {"tv_str", 1, Guarded<FnStr>},
      {"tv_str", 2, Guarded<FnStr>},
      {"tv_str", 3, Guarded<FnStr>},
      {"tv_replace", 3, Guarded<FnReplace>},
      {"tv_char", 1, Guarded<FnChar>},
      {"like", 2, Guarded<FnLike>},
      {"like", 3, Guarded<FnLike>},
      {"tv_round", 2, Guarded<FnRound>},
      {"tv_round", 3, Guarded<FnRound>},
      {"tv_floor", 1, Guarded<FnFloor>},
      {"tv_ceiling", 1, Guarded<FnCeiling>},
      {"tv_abs", 1, Guarded<FnAbs>},
      {"tv_sign", 1, Guarded<FnSign>},
      {"tv_power", 2, Guarded<FnPower>},
      {"tv_square", 1, Guarded<FnSquare>},
      {"tv_sqrt", 1, Guarded<Math1<Sqrt>>},
      {"tv_exp", 1, Guarded<Math1<Exp>>},
      {"tv_log10", 1, Guarded<Math1<Log10>>},
      {"tv_sin", 1, Guarded<Math1<Sin>>},
      {"tv_cos", 1, Guarded<Math1<Cos>>},
      {"tv_tan", 1, Guarded<Math1<Tan>>},
      {"tv_cot", 1, Guarded<Math1<Cot>>},
      {"tv_asin", 1, Guarded<Math1<Asin>>},
      {"tv_acos", 1, Guarded<Math1<Acos>>},
      {"tv_atan", 1, Guarded<Math1<Atan>>},
      {"tv_degrees", 1, Guarded<Math1<Degrees>>},
      {"tv_radians", 1, Guarded<Math1<Radians>>},
      {"tv_log", 1, Guarded<FnLog>},
      {"tv_log", 2, Guarded<FnLog>},
      {"tv_atn2", 2, Guarded<FnAtn2>},
      {"tv_pi", 0, Guarded<FnPi>},
      {"tv_object_id", 1, Guarded<FnObjectId>, false},
      {"tv_object_id_of", 1, Guarded<FnObjectIdOf>, false},
      {"tv_objectproperty", 2, Guarded<FnObjectProperty>, false},
  };
  // Each pair of name and argument count is its own registration, so tv_rand, tv_str, tv_log and
  // the others exist in every arity listed.
  for (const auto& d : defs) {
    const int flags = SQLITE_UTF8 | (d.deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(db, d.name, d.args, flags, &session, d.fn, nullptr, nullptr,
                               nullptr);
  }
  // AvgValue serves as both the window value and the final callback; AvgInverse lets SQLite slide
  // a frame instead of recounting it.
  sqlite3_create_window_function(db, "tv_avg", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, &session,
                                 AvgStep, AvgValue, AvgValue, AvgInverse, nullptr);
  sqlite3_create_collation_v2(db, std::string(kTextCollation).c_str(), SQLITE_UTF8, nullptr,
                              TextCollation, nullptr);
  sqlite3_create_collation_v2(db, std::string(kDateCollation).c_str(), SQLITE_UTF8, nullptr,
                              DateCollation, nullptr);
  // A join's Bloom filter hashes a key's bytes whatever its collation, so 'AB ' never meets
  // 'ab' when the planner puts one in front of the other's search; without it every plan
  // compares through the collation. The mask bits are SQLite's SQLITE_BloomFilter and
  // SQLITE_BloomPulldown (internal names, stable since they came in 3.38).
  constexpr int kBloomFilter = 0x00080000, kBloomPulldown = 0x00100000;
  sqlite3_test_control(SQLITE_TESTCTRL_OPTIMIZATIONS, db, kBloomFilter | kBloomPulldown);
}

}  // namespace tolvaren::db::dialect
