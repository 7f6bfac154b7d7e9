/*
 * Turns formula text into a tree and evaluates it against a FormulaContext, and rewrites formula
 * text when cells move. Tokenize splits the source into tokens that keep their byte offsets.
 * Parser builds a Formula::Node tree by recursive descent, and Eval walks that tree, reading cells
 * only through the context and returning error values rather than throwing. Syntax problems throw
 * SheetError only while parsing. The reference rewriters never build a tree: they tokenize again
 * and splice new reference text between untouched stretches of the source.
 */
#include "platform/sheet/Formula.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdlib>

#include "platform/sheet/NumberFormat.h"
#include "platform/text/Ascii.h"

namespace tolvaren {

namespace {

enum class TokKind { Number, String, Ref, RefError, Ident, Op, LParen, RParen, Comma, Colon, End };

// Row and column are 1-based; the abs flags record the "$" before each part, and the rewriters
// leave an absolute part alone only when moving a formula.
struct Ref {
  int row = 0;
  int col = 0;
  bool absRow = false;
  bool absCol = false;
};

struct Token {
  TokKind kind;
  // Byte offsets of the token in the source, end exclusive; Rewrite uses them to copy the text
  // between references verbatim.
  std::size_t begin = 0;
  std::size_t end = 0;
  std::string text;  // operator, identifier (upper case) or string contents
  double number = 0;
  Ref ref;
};

bool IsAlpha(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Reads a cell reference at pos; false when the text there is not one.
bool ReadRef(std::string_view s, std::size_t pos, Ref& ref, std::size_t& end) {
  // Example: "$B$3" gives col 2 and row 3, both absolute. Letters build a base-26 value, so "AA"
  // is 1*26+1 = 27. At most two letters and six digits are accepted before the sheet limits are
  // checked.
  std::size_t i = pos;
  ref = {};
  if (i < s.size() && s[i] == '$') {
    ref.absCol = true;
    ++i;
  }
  std::size_t letters = i;
  while (i < s.size() && IsAlpha(s[i])) ++i;
  if (i == letters || i - letters > 2) return false;
  int col = 0;
  for (std::size_t k = letters; k < i; ++k) col = col * 26 + (ascii::ToUpper(s[k]) - 'A' + 1);
  if (i < s.size() && s[i] == '$') {
    ref.absRow = true;
    ++i;
  }
  std::size_t digits = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  if (i == digits || i - digits > 6) return false;
  // A letter, digit, "_" or "(" right after the row makes the text a name rather than a reference,
  // so "A1B" or "AB12(" fall through to the identifier branch in Tokenize.
  if (i < s.size() && (IsAlpha(s[i]) || IsDigit(s[i]) || s[i] == '_' || s[i] == '(')) return false;
  int row = std::atoi(std::string(s.substr(digits, i - digits)).c_str());
  if (col < 1 || col > kSheetMaxCols || row < 1 || row > kSheetMaxRows) return false;
  ref.row = row;
  ref.col = col;
  end = i;
  return true;
}

std::vector<Token> Tokenize(std::string_view s) {
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++i;
      continue;
    }
    Token t{TokKind::End, i, i};
    std::size_t end = 0;
    // A number may start with "." only when a digit follows. Dots are all swallowed here and
    // strtod then rejects the rest, so "1.2.3" throws. An "e" without exponent digits is left for
    // the next token.
    if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
      std::size_t j = i;
      while (j < s.size() && (IsDigit(s[j]) || s[j] == '.')) ++j;
      if (j < s.size() && (s[j] == 'e' || s[j] == 'E')) {
        std::size_t k = j + 1;
        if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
        if (k < s.size() && IsDigit(s[k])) {
          j = k;
          while (j < s.size() && IsDigit(s[j])) ++j;
        }
      }
      t.kind = TokKind::Number;
      std::string num(s.substr(i, j - i));
      char* stop = nullptr;
      t.number = std::strtod(num.c_str(), &stop);
      if (*stop != '\0') throw SheetError("formula: bad number \"" + num + "\"");
      i = j;
    } else if (c == '"') {
      // A doubled quote inside text stands for one quote: "a""b" yields a"b.
      std::size_t j = i + 1;
      std::string text;
      for (;;) {
        if (j >= s.size()) throw SheetError("formula: unterminated text");
        if (s[j] == '"') {
          if (j + 1 < s.size() && s[j + 1] == '"') {
            text += '"';
            j += 2;
            continue;
          }
          ++j;
          break;
        }
        text += s[j++];
      }
      t.kind = TokKind::String;
      t.text = std::move(text);
      i = j;
    } else if (c == '#' && s.substr(i, 5) == "#REF!") {
      t.kind = TokKind::RefError;
      i += 5;
    } else if ((c == '$' || IsAlpha(c)) && ReadRef(s, i, t.ref, end)) {
      t.kind = TokKind::Ref;
      i = end;
    } else if (IsAlpha(c) || c == '_') {
      std::size_t j = i;
      while (j < s.size() && (IsAlpha(s[j]) || IsDigit(s[j]) || s[j] == '_' || s[j] == '.')) ++j;
      t.kind = TokKind::Ident;
      // Names are upper-cased here, which is why function names match in any case; "." and digits
      // are allowed inside a name.
      t.text = ascii::Upper(s.substr(i, j - i));
      i = j;
    } else if (c == '(') {
      t.kind = TokKind::LParen;
      ++i;
    } else if (c == ')') {
      t.kind = TokKind::RParen;
      ++i;
    } else if (c == ',') {
      t.kind = TokKind::Comma;
      ++i;
    } else if (c == ':') {
      t.kind = TokKind::Colon;
      ++i;
    } else if (c == '<' || c == '>') {
      t.kind = TokKind::Op;
      // Two-character operators "<=", ">=" and "<>" are taken before the single "<" or ">".
      if (i + 1 < s.size() && (s[i + 1] == '=' || (c == '<' && s[i + 1] == '>'))) {
        t.text = std::string(s.substr(i, 2));
        i += 2;
      } else {
        t.text = std::string(1, c);
        ++i;
      }
    } else if (std::string_view("+-*/^&=").find(c) != std::string_view::npos) {
      t.kind = TokKind::Op;
      t.text = std::string(1, c);
      ++i;
    } else {
      throw SheetError(std::string("formula: unexpected character \"") + c + "\"");
    }
    t.end = i;
    out.push_back(std::move(t));
  }
  // The End token at the source's length is always last, so Parser::Peek never runs past the
  // vector while it expects more input.
  out.push_back({TokKind::End, s.size(), s.size()});
  return out;
}

std::string RefText(const Ref& r) {
  std::string s;
  if (r.absCol) s += '$';
  s += formula::ColumnLetters(r.col);
  if (r.absRow) s += '$';
  s += std::to_string(r.row);
  return s;
}

// Rewrites the references of a source; fn gets single references (first == second) and ranges
// and returns false to turn the reference into #REF!.
std::string Rewrite(std::string_view source, const std::function<bool(Ref&, Ref&, bool)>& fn) {
  // Tokenize may throw SheetError, so a source that no longer parses cannot be rewritten.
  std::vector<Token> toks = Tokenize(source);
  std::string out;
  std::size_t copied = 0;
  for (std::size_t k = 0; k < toks.size(); ++k) {
    if (toks[k].kind != TokKind::Ref) continue;
    // A range is only Ref, Colon, Ref in consecutive tokens. Its whole span, including any
    // whitespace inside it, is replaced by the new "A1:B2" text.
    bool range = k + 2 < toks.size() && toks[k + 1].kind == TokKind::Colon &&
                 toks[k + 2].kind == TokKind::Ref;
    Ref a = toks[k].ref;
    Ref b = range ? toks[k + 2].ref : a;
    std::size_t end = range ? toks[k + 2].end : toks[k].end;
    out += source.substr(copied, toks[k].begin - copied);
    // fn edits a and b in place; for a single reference only a is written back.
    if (fn(a, b, range)) {
      out += RefText(a);
      if (range) out += ":" + RefText(b);
    } else {
      out += "#REF!";
    }
    copied = end;
    // Skips the colon and second reference so they are not treated as a new single reference.
    if (range) k += 2;
  }
  out += source.substr(copied);
  return out;
}

}  // namespace

struct Formula::Node {
  enum class Kind { Number, String, Ref, Range, RefError, Unary, Binary, Call };
  Kind kind = Kind::Number;
  double number = 0;
  std::string text;  // string value, operator or function name
  // a holds a reference or a range's first corner, b the range's other corner; args owns the
  // operands of Unary, Binary and Call by value.
  Ref a, b;
  std::vector<Node> args;
};

namespace {

using Node = Formula::Node;

class Parser {
 public:
  explicit Parser(std::vector<Token> toks) : toks_(std::move(toks)) {}

  Node ParseAll() {
    Node n = Comparison();
    if (Peek().kind != TokKind::End) throw SheetError("formula: unexpected text at the end");
    return n;
  }

 private:
  const Token& Peek() const { return toks_[pos_]; }
  const Token& Take() { return toks_[pos_++]; }
  bool IsOp(std::string_view op) const { return Peek().kind == TokKind::Op && Peek().text == op; }

  Node Binary(std::string op, Node l, Node r) {
    Node n;
    n.kind = Node::Kind::Binary;
    n.text = std::move(op);
    n.args.push_back(std::move(l));
    n.args.push_back(std::move(r));
    return n;
  }

  // Precedence runs from comparisons (lowest) through "&", "+ -", "* /", "^" to unary signs
  // (highest), each binary level left-associative. So 2^3^2 is (2^3)^2 = 64, and -2^2 is (-2)^2 =
  // 4, because Unary sits below Power.
  Node Comparison() {
    Node l = Concat();
    while (IsOp("=") || IsOp("<") || IsOp(">") || IsOp("<=") || IsOp(">=") || IsOp("<>")) {
      std::string op = Take().text;
      l = Binary(op, std::move(l), Concat());
    }
    return l;
  }
  Node Concat() {
    Node l = Additive();
    while (IsOp("&")) {
      Take();
      l = Binary("&", std::move(l), Additive());
    }
    return l;
  }
  Node Additive() {
    Node l = Term();
    while (IsOp("+") || IsOp("-")) {
      std::string op = Take().text;
      l = Binary(op, std::move(l), Term());
    }
    return l;
  }
  Node Term() {
    Node l = Power();
    while (IsOp("*") || IsOp("/")) {
      std::string op = Take().text;
      l = Binary(op, std::move(l), Power());
    }
    return l;
  }
  Node Power() {
    Node l = Unary();
    while (IsOp("^")) {
      Take();
      l = Binary("^", std::move(l), Unary());
    }
    return l;
  }
  Node Unary() {
    if (IsOp("-") || IsOp("+")) {
      std::string op = Take().text;
      Node n;
      n.kind = Node::Kind::Unary;
      n.text = op;
      n.args.push_back(Unary());
      return n;
    }
    return Primary();
  }
  Node Primary() {
    // Every token kind not handled below, such as End, ")" , "," or an operator, ends in the "a
    // value is missing" error; "1+" fails this way.
    const Token& t = Take();
    Node n;
    switch (t.kind) {
      case TokKind::Number:
        n.number = t.number;
        return n;
      case TokKind::String:
        n.kind = Node::Kind::String;
        n.text = t.text;
        return n;
      case TokKind::RefError:
        n.kind = Node::Kind::RefError;
        return n;
      case TokKind::Ref:
        n.kind = Node::Kind::Ref;
        n.a = t.ref;
        if (Peek().kind == TokKind::Colon) {
          Take();
          // "A1:" followed by anything but a reference is refused at parse time.
          if (Peek().kind != TokKind::Ref) throw SheetError("formula: a range needs two cells");
          n.kind = Node::Kind::Range;
          n.b = Take().ref;
        }
        return n;
      case TokKind::LParen: {
        Node inner = Comparison();
        if (Take().kind != TokKind::RParen) throw SheetError("formula: \")\" missing");
        return inner;
      }
      case TokKind::Ident: {
        // Only these five names parse, and only as calls; a bare name or any other function is a
        // parse error.
        static const char* kFunctions[] = {"SUM", "AVERAGE", "MAX", "MIN", "COUNT"};
        bool known = false;
        for (const char* f : kFunctions) known = known || t.text == f;
        if (!known) throw SheetError("formula: unknown function or name \"" + t.text + "\"");
        if (Take().kind != TokKind::LParen)
          throw SheetError("formula: \"(\" missing after " + t.text);
        n.kind = Node::Kind::Call;
        n.text = t.text;
        if (Peek().kind != TokKind::RParen) {
          for (;;) {
            n.args.push_back(Comparison());
            if (Peek().kind != TokKind::Comma) break;
            Take();
          }
        }
        if (Take().kind != TokKind::RParen)
          throw SheetError("formula: \")\" missing after arguments");
        return n;
      }
      default:
        throw SheetError("formula: a value is missing");
    }
  }

  std::vector<Token> toks_;
  std::size_t pos_ = 0;
};

// Empty counts as 0. Text must read fully as a number by ParseNumber, so " 3" or "3 kg" give
// #VALUE!. An error value is passed on unchanged through error.
bool ToNumber(const FormulaValue& v, double& out, FormulaValue& error) {
  switch (v.kind) {
    case FormulaValue::Kind::Empty:
      out = 0;
      return true;
    case FormulaValue::Kind::Number:
      out = v.number;
      return true;
    case FormulaValue::Kind::Text:
      if (formula::ParseNumber(v.text, out)) return true;
      error = FormulaValue::Err("#VALUE!");
      return false;
    case FormulaValue::Kind::Error:
      error = v;
      return false;
  }
  return false;
}

std::string ToText(const FormulaValue& v) {
  if (v.kind == FormulaValue::Kind::Number) return numfmt::General(v.number);
  return v.text;
}

// Normalizes corners, so B5:A1 covers the same cells as A1:B5.
CellRange RangeOf(const Ref& a, const Ref& b) {
  return {std::min(a.row, b.row), std::min(a.col, b.col), std::max(a.row, b.row),
          std::max(a.col, b.col)};
}

FormulaValue Eval(const Node& n, FormulaContext& ctx);

FormulaValue CallFunction(const Node& n, FormulaContext& ctx) {
  double sum = 0, best = 0;
  long long count = 0;
  bool any = false;
  FormulaValue error;
  bool failed = false;
  // best tracks the maximum for MAX and the minimum for any other function; only MAX and MIN
  // return it. Example MAX(3,-1): best becomes 3, then max(3,-1) stays 3.
  auto take = [&](double v) {
    sum += v;
    best = !any ? v : (n.text == "MAX" ? std::max(best, v) : std::min(best, v));
    any = true;
    ++count;
  };
  for (const Node& arg : n.args) {
    // A single reference also goes through ForEachInRange, so a cell holding numeric text is
    // skipped, while a text literal argument such as "3" is converted.
    if (arg.kind == Node::Kind::Range || arg.kind == Node::Kind::Ref) {
      // Cells in a range count only when they hold numbers; texts and blanks are skipped.
      CellRange r = arg.kind == Node::Kind::Range ? RangeOf(arg.a, arg.b) : RangeOf(arg.a, arg.a);
      ctx.ForEachInRange(r, [&](const FormulaValue& v) {
        if (v.kind == FormulaValue::Kind::Number) take(v.number);
        // COUNT ignores error cells; the other functions return the first error seen, once the
        // current argument has been visited.
        if (v.kind == FormulaValue::Kind::Error && !failed && n.text != "COUNT") {
          failed = true;
          error = v;
        }
      });
    } else {
      FormulaValue v = Eval(arg, ctx);
      double d = 0;
      // For COUNT, a direct argument counts only when it already evaluates to a number, so
      // COUNT("3") is 0 while SUM("3") is 3.
      if (n.text == "COUNT") {
        if (v.kind == FormulaValue::Kind::Number) take(v.number);
      } else if (ToNumber(v, d, error)) {
        take(d);
      } else if (!failed) {
        failed = true;
      }
    }
    if (failed) return error;
  }
  if (n.text == "SUM") return FormulaValue::Num(sum);
  if (n.text == "COUNT") return FormulaValue::Num(static_cast<double>(count));
  // AVERAGE with no numbers at all gives #DIV/0!, while MAX and MIN of nothing give 0.
  if (n.text == "AVERAGE")
    return count == 0 ? FormulaValue::Err("#DIV/0!")
                      : FormulaValue::Num(sum / static_cast<double>(count));
  return FormulaValue::Num(any ? best : 0);
}

FormulaValue Eval(const Node& n, FormulaContext& ctx) {
  switch (n.kind) {
    case Node::Kind::Number:
      return FormulaValue::Num(n.number);
    case Node::Kind::String:
      return FormulaValue::Str(n.text);
    case Node::Kind::RefError:
      return FormulaValue::Err("#REF!");
    case Node::Kind::Ref:
      return ctx.CellValue(n.a.row, n.a.col);
    case Node::Kind::Range:
      return FormulaValue::Err("#VALUE!");  // a range outside a function
    case Node::Kind::Call:
      return CallFunction(n, ctx);
    case Node::Kind::Unary: {
      FormulaValue v = Eval(n.args[0], ctx), err;
      double d = 0;
      if (!ToNumber(v, d, err)) return err;
      return FormulaValue::Num(n.text == "-" ? -d : d);
    }
    case Node::Kind::Binary: {
      // Both sides are evaluated before errors are checked; when both are errors the left one is
      // returned.
      FormulaValue l = Eval(n.args[0], ctx), r = Eval(n.args[1], ctx), err;
      if (l.kind == FormulaValue::Kind::Error) return l;
      if (r.kind == FormulaValue::Kind::Error) return r;
      if (n.text == "&") return FormulaValue::Str(ToText(l) + ToText(r));
      double a = 0, b = 0;
      // numeric holds only when both sides convert; conversion stops at the left side's failure
      // and err then carries its #VALUE!.
      bool numeric = ToNumber(l, a, err) && ToNumber(r, b, err);
      const std::string& op = n.text;
      // Comparisons never fail on text. Two numbers compare numerically, including numeric text,
      // so "10">9 is 1. Otherwise both sides compare as text, case-insensitively, so "abc"="ABC"
      // is 1.
      if (op == "=" || op == "<" || op == ">" || op == "<=" || op == ">=" || op == "<>") {
        int cmp;
        if (numeric) {
          cmp = a < b ? -1 : (a > b ? 1 : 0);
        } else {
          cmp = ascii::CompareNoCase(ToText(l), ToText(r));
          cmp = cmp < 0 ? -1 : (cmp > 0 ? 1 : 0);
        }
        bool res = op == "="    ? cmp == 0
                   : op == "<"  ? cmp < 0
                   : op == ">"  ? cmp > 0
                   : op == "<=" ? cmp <= 0
                   : op == ">=" ? cmp >= 0
                                : cmp != 0;
        return FormulaValue::Num(res ? 1 : 0);
      }
      if (!numeric) return err;
      double v = 0;
      if (op == "+")
        v = a + b;
      else if (op == "-")
        v = a - b;
      else if (op == "*")
        v = a * b;
      else if (op == "/") {
        if (b == 0) return FormulaValue::Err("#DIV/0!");
        v = a / b;
      } else {
        v = std::pow(a, b);
      }
      // Overflow such as 1e300*1e300, or a NaN from pow(-1,0.5), becomes #NUM! rather than a
      // non-finite number.
      if (!std::isfinite(v)) return FormulaValue::Err("#NUM!");
      return FormulaValue::Num(v);
    }
  }
  return FormulaValue::Err("#VALUE!");
}

}  // namespace

Formula::~Formula() = default;

std::shared_ptr<const Formula> Formula::Parse(std::string_view source) {
  Parser parser(Tokenize(source));
  // The constructor is private, so the object is built with new. If tokenizing or parsing throws,
  // no Formula is made.
  auto f = std::shared_ptr<Formula>(new Formula());
  f->root_ = std::make_unique<Node>(parser.ParseAll());
  f->source_ = std::string(source);
  return f;
}

FormulaValue Formula::Evaluate(FormulaContext& context) const {
  return Eval(*root_, context);
}

namespace formula {

// Bijective base 26: col 28 gives (27 % 26) = 1, "B", then col 1 gives "A", so "AB". Zero or
// negative gives an empty string.
std::string ColumnLetters(int col) {
  std::string s;
  while (col > 0) {
    int r = (col - 1) % 26;
    s.insert(s.begin(), static_cast<char>('A' + r));
    col = (col - 1) / 26;
  }
  return s;
}

bool ParseNumber(std::string_view text, double& value) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = 0;
  while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  if (i < text.size() && text[i] == '.') {
    ++i;
    while (i < text.size() && IsDigit(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    std::size_t expDigits = 0;
    while (j < text.size() && IsDigit(text[j])) ++j, ++expDigits;
    if (expDigits == 0) return false;
    i = j;
  }
  if (i != text.size()) return false;
  // The digits read alike in every locale and without a copy; out of range, as C reads them.
  const std::string_view number = text.front() == '+' ? text.substr(1) : text;
  double read = 0;
  const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), read);
  if (error == std::errc() && end == number.data() + number.size()) {
    value = read;
    return std::isfinite(value);
  }
  std::string s(text);
  value = std::strtod(s.c_str(), nullptr);
  return std::isfinite(value);
}

std::string MoveRelative(std::string_view source, int dRow, int dCol) {
  return Rewrite(source, [&](Ref& a, Ref& b, bool) {
    // Each endpoint moves unless that part is absolute. If either endpoint leaves the sheet, the
    // whole reference or range becomes #REF!; for example, A1 moved by -1 rows has row 0.
    for (Ref* r : {&a, &b}) {
      if (!r->absRow) r->row += dRow;
      if (!r->absCol) r->col += dCol;
      if (r->row < 1 || r->row > kSheetMaxRows || r->col < 1 || r->col > kSheetMaxCols)
        return false;
    }
    return true;
  });
}

std::string AdjustForInsert(std::string_view source, bool rows, int at, int count) {
  return Rewrite(source, [&](Ref& a, Ref& b, bool) {
    for (Ref* r : {&a, &b}) {
      int& v = rows ? r->row : r->col;
      // Example: at=3, count=2 on rows makes B5 into B7 and leaves B2. A reference pushed past the
      // last row or column becomes #REF!.
      if (v >= at) v += count;
      if (v > (rows ? kSheetMaxRows : kSheetMaxCols)) return false;
    }
    return true;
  });
}

std::string AdjustForDelete(std::string_view source, bool rows, int at, int count) {
  // Example: at=3, count=2, so last=4. Single B3 becomes #REF! and B6 becomes B4. B2:B6 becomes
  // B2:B4, B3:B8 becomes B3:B6, B1:B4 becomes B1:B2, and B3:B4, lying wholly inside, becomes
  // #REF!.
  int last = at + count - 1;
  return Rewrite(source, [&](Ref& a, Ref& b, bool range) {
    int& lo = rows ? a.row : a.col;
    int& hi = rows ? b.row : b.col;
    // A range written backwards on the affected axis, like B6:B2, is put in order first so the lo
    // and hi cases below hold.
    if (range && lo > hi) std::swap(lo, hi);
    if (!range) {
      if (lo >= at && lo <= last) return false;
      if (lo > last) lo -= count;
      return true;
    }
    if (lo >= at && hi <= last) return false;
    if (lo > last) {
      lo -= count;
    } else if (lo >= at) {
      lo = at;
    }
    if (hi > last) {
      hi -= count;
    } else if (hi >= at) {
      hi = at - 1;
    }
    return true;
  });
}

}  // namespace formula
}  // namespace tolvaren
