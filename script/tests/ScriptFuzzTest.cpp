/*
 * Fuzz tests for the script parser and analyser, each drawing from a Mersenne Twister seeded from
 * kSeed so every run repeats. ScriptGenerator builds random valid scripts together with the tree
 * text the parser must render, and one test compares the two. Other tests feed token soups, raw
 * bytes and mutated generated scripts through ParseAnything. Each such input must either parse
 * into a tree with consistent parent links and non-empty text, or fail with THRException. The last
 * test declares the generator's names, parses, then runs Analyze and CheckTypes over a one-item
 * catalogue.
 */
#include <gtest/gtest.h>

#include <exception>
#include <random>
#include <string>
#include <vector>

#include "foundation/catalogue/QXFields.h"
#include "script/lang/HRAnalyze.h"
#include "script/lang/HRException.h"
#include "script/lang/HRParseTree.h"
#include "script/lang/HRTokens.h"
#include "script/lang/HRTreeText.h"

namespace tolvaren {
namespace {

// Random scripts from a fixed seed, so that every run sees the same ones.
constexpr unsigned kSeed = 20240917;

// A script piece with the tree the parser must make of it.
struct Piece {
  // The script text as written, with its blanks, comments and chosen keyword spellings.
  std::string source;
  // The expected ParseTreeText rendering of that source.
  std::string tree;
};

// Builds random valid scripts together with their expected trees. Operands are nested the way
// the grammar reads them: a left operand is of a tighter level than its operator, a right
// operand of the same level or tighter, so every bracket is one the tree keeps.
class ScriptGenerator {
 public:
  // Holds a reference to the caller's engine, so the engine must outlive the generator, and its
  // draws interleave with any other use of the same engine.
  explicit ScriptGenerator(std::mt19937& rng) : rng_(rng) {}

  // Starts at depth 0, and every nested statement list or operand raises the depth by one.
  Piece Script() { return StatementList(0); }

 private:
  // Returns a uniform value in 0..n-1, so n must be positive. Chance(40), for example, is true for
  // 40 of the 100 values.
  int Pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }
  bool Chance(int percent) { return Pick(100) < percent; }
  template <class T>
  const T& OneOf(const std::vector<T>& items) {
    return items[Pick(static_cast<int>(items.size()))];
  }

  // Comments and CRLF count as blanks, so separators also exercise comment and line-end skipping.
  // The plain space appears three times to make it the most frequent.
  std::string Blank() {
    static const std::vector<std::string> blanks = {" ",  " ",       " ",       "\n",  "  ",
                                                    "\t", " {c\n} ", " // c\n", "\r\n"};
    return OneOf(blanks);
  }

  // A keyword in English, Chinese or another ASCII case.
  std::string Keyword(THRTokenType kind) {
    // Looks up keyword tables by kind - kFirstKeyword, so kind must be a keyword token. The case
    // mapping shifts ASCII letters by 32 and leaves every other byte, including Chinese text,
    // unchanged.
    std::string word(kEnglishKeywords[kind - kFirstKeyword]);
    switch (Pick(4)) {
      case 0:
        return std::string(kChineseKeywords[kind - kFirstKeyword]);
      case 1:
        for (char& c : word) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
        return word;
      case 2:
        for (char& c : word) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
        return word;
      default:
        return word;
    }
  }

  std::string Name() {
    static const std::vector<std::string> names = {"a", "b1", "_c", "张三", "x倉", "乗乚"};
    return OneOf(names);
  }

  // Mirrors the renderer: a single tree stays bare, and several are bracketed and joined by "; ".
  static std::string List(const std::vector<std::string>& trees) {
    if (trees.size() == 1) return trees[0];
    std::string out = "[";
    for (std::size_t i = 0; i < trees.size(); ++i) out += (i ? "; " : "") + trees[i];
    return out + "]";
  }

  // The default branch also yields a name, so names come from three of the nine picks.
  Piece Leaf() {
    switch (Pick(9)) {
      case 0: {
        const std::string name = Name();
        return {name, "ID{" + name + "}"};
      }
      case 1:
        return Chance(50) ? Piece{"12", "Integer{12}"} : Piece{"$1F", "Integer{31}"};
      case 2:
        return {"1.5", "Float{1.5}"};
      case 3: {
        static const std::vector<std::string> strings = {"\"s\"", "\"a\"\"b\"", "\"中{文}[\"",
                                                         "\"\""};
        const std::string s = OneOf(strings);
        return {s, "String{" + s + "}"};
      }
      case 4:
        return {"#2002-10-01#", "Date{'20021001'}"};
      case 5: {
        const std::string field = Chance(50) ? "[A01.A0101]" : "[人员.姓名]";
        return {field, "Field{" + field + "}"};
      }
      case 6: {
        // The kind is read back from the chosen word because a Chinese or recased spelling must
        // still map to True or False. The rendering keeps the word as written.
        const std::string word = Keyword(Chance(50) ? ttTrue : ttFalse);
        THRTokenType kind = ttEOF;
        THRParse::KeywordKind(word, kind);
        return {word, std::string(kind == ttTrue ? "True{" : "False{") + word + "}"};
      }
      default: {
        const std::string name = Name();
        return {name, "ID{" + name + "}"};
      }
    }
  }

  Piece Primary(int depth) {
    // At the depth limit this always returns a leaf, which ends the recursion.
    if (depth >= kMaxDepth || Chance(50)) return Leaf();
    if (Chance(50)) {
      // A bracketed inner expression starts again at level 1, since any expression may stand
      // inside brackets or as an argument.
      Piece inner = Expression(1, depth + 1);
      return {"(" + Blank() + inner.source + Blank() + ")", "OpenRound(" + inner.tree + ")"};
    }
    const std::string name = Chance(50) ? "f" : "取年";
    const int count = Pick(4);
    std::string source = name + "(";
    std::vector<std::string> args;
    for (int i = 0; i < count; ++i) {
      Piece arg = Expression(1, depth + 1);
      source += (i ? "," + Blank() : Blank()) + arg.source;
      args.push_back(arg.tree);
    }
    source += Blank() + ")";
    // A call with no arguments renders without a bracket part, as Func{f}:ID.
    return {source, "Func{" + name + "}:ID" + (args.empty() ? "" : "(" + List(args) + ")")};
  }

  // An expression of the given level or a tighter one: 1 And/Or, 2 Not, 3 comparison,
  // 4 additive, 5 multiplicative, 6 primary.
  Piece Expression(int minLevel, int depth) {
    // Pick(7 - minLevel) yields 0..6-minLevel, so the level runs from minLevel to 6. For example,
    // minLevel 4 gives 4, 5 or 6.
    const int level = depth >= kMaxDepth ? 6 : minLevel + Pick(7 - minLevel);
    if (level == 6) return Primary(depth);
    if (level == 2) {
      // The operand never starts with Null: "Not Null" is one token.
      Piece operand = Expression(2, depth + 1);
      return {Keyword(ttNot) + Blank() + operand.source, "Not(" + operand.tree + ")"};
    }
    struct Op {
      THRTokenType kind;
      const char* text;
    };
    // An empty text means the operator is written as a keyword, which Keyword supplies in a random
    // spelling.
    static const std::vector<Op> logical = {{ttAnd, ""}, {ttOR, ""}};
    static const std::vector<Op> comparison = {{ttEQ, "="}, {ttNE, "<>"}, {ttLT, "<"},
                                               {ttGT, ">"}, {ttLE, "<="}, {ttGE, ">="},
                                               {ttIS, ""},  {ttLike, ""}};
    static const std::vector<Op> additive = {{ttAdd, "+"}, {ttSub, "-"}};
    static const std::vector<Op> multiplicative = {{ttMul, "*"}, {ttDiv, "/"}, {ttMod, "%"}};
    const std::vector<Op>& ops = level == 1   ? logical
                                 : level == 3 ? comparison
                                 : level == 4 ? additive
                                              : multiplicative;
    const Op& op = OneOf(ops);
    // For example, at level 4 with "-", the left side comes from level 5 or tighter and the right
    // from level 4 or tighter. "a - b - c" then renders Sub(a Sub(b c)), as the parser nests it.
    Piece left = Expression(level + 1, depth + 1);
    Piece right;
    // IS takes only a Null or a Not Null keyword on its right. Not Null always renders as "Not
    // Null", while Null keeps the spelling used.
    if (op.kind == ttIS) {
      if (Chance(50)) {
        const std::string word = Keyword(ttNull);
        right = {word, "Null{" + word + "}"};
      } else {
        right = {Keyword(ttNot) + Blank() + Keyword(ttNull), "NotNull{Not Null}"};
      }
    } else {
      right = Expression(level, depth + 1);
    }
    const std::string opText = *op.text ? op.text : Keyword(op.kind);
    // The rendering names a kind by its token type name with the first two characters dropped,
    // which is also how Declare types are shown.
    const std::string name(TokenTypeName(op.kind).substr(2));
    return {left.source + Blank() + opText + Blank() + right.source,
            name + "(" + left.tree + " " + right.tree + ")"};
  }

  Piece StatementList(int depth) {
    // Between one and three statements are made. Blank never returns an empty string, so adjacent
    // statements are always separated.
    const int count = 1 + Pick(3);
    std::string source;
    std::vector<std::string> trees;
    for (int i = 0; i < count; ++i) {
      Piece statement = Statement(depth);
      source += Blank() + statement.source + Blank();
      trees.push_back(statement.tree);
    }
    return {source, List(trees)};
  }

  Piece Statement(int depth) {
    // At the depth limit only an assignment or a declaration can be chosen, neither of which nests
    // statement lists. Forms 3 and 4 both make an IF, so IF is drawn twice as often as Exec or
    // Case.
    const int form = depth >= kMaxDepth ? Pick(2) : Pick(6);
    switch (form) {
      case 0: {
        std::string target, tree;
        switch (Pick(3)) {
          case 0:
            target = Name();
            tree = "ID{" + target + "}";
            break;
          case 1:
            target = "[A01.A0101]";
            tree = "Field{" + target + "}";
            break;
          default:
            // Assigning to this name renders the target as SearchResult rather than ID.
            target = "查询条件";
            tree = "SearchResult{" + target + "}";
        }
        Piece value = Expression(1, depth + 1);
        return {target + Blank() + ":=" + Blank() + value.source,
                "Assign(" + tree + " " + value.tree + ")"};
      }
      case 1: {
        static const std::vector<THRTokenType> types = {tttString, tttDate, tttBoolean, tttInteger,
                                                        tttFloat};
        const THRTokenType type = OneOf(types);
        const std::string name = Name();
        return {Keyword(ttDeclare) + Blank() + name + Blank() + Keyword(type),
                "Declare{" + name + "}:" + std::string(TokenTypeName(type).substr(2))};
      }
      case 2: {
        Piece value = Expression(1, depth + 1);
        // The Exec argument is always bracketed, and the rendering fixes its type as tString.
        return {Keyword(ttExec) + Blank() + "(" + Blank() + value.source + Blank() + ")",
                "Exec:tString(" + value.tree + ")"};
      }
      case 3:
      case 4: {
        Piece condition = Expression(1, depth + 1);
        Piece then = StatementList(depth + 1);
        std::string source = Keyword(ttIF) + Blank() + condition.source + Blank() +
                             Keyword(ttThen) + Blank() + then.source;
        std::string tree = "IF(" + condition.tree + " " + then.tree;
        if (Chance(50)) {
          Piece otherwise = StatementList(depth + 1);
          source += Keyword(ttElse) + Blank() + otherwise.source;
          tree += " " + otherwise.tree;
        }
        return {source + Keyword(ttEndIf), tree + ")"};
      }
      default: {
        std::string source = Keyword(ttCase) + Blank();
        std::string tree = "Case(";
        // Without a selector the tree shows "-", and every When is marked {F} instead of {T}.
        const bool selector = Chance(50);
        if (selector) {
          Piece value = Expression(1, depth + 1);
          source += value.source + Blank();
          tree += value.tree;
        } else {
          tree += "-";
        }
        std::vector<std::string> whens;
        for (int i = 0, n = 1 + Pick(3); i < n; ++i) {
          Piece value = Expression(1, depth + 1);
          Piece body = StatementList(depth + 1);
          source += Keyword(ttWhen) + Blank() + value.source + Blank() + Keyword(ttThen) + Blank() +
                    body.source;
          whens.push_back(std::string(selector ? "When{T}(" : "When{F}(") + value.tree + " " +
                          body.tree + ")");
        }
        tree += " " + List(whens);
        if (Chance(40)) {
          Piece otherwise = StatementList(depth + 1);
          source += Keyword(ttElse) + Blank() + otherwise.source;
          tree += " " + otherwise.tree;
        }
        return {source + Keyword(ttEndCase), tree + ")"};
      }
    }
  }

  // Bounds both expression and statement recursion, since every nested call passes depth + 1.
  static constexpr int kMaxDepth = 6;
  std::mt19937& rng_;
};

// Keeps failure messages on one line: a newline becomes \n, and other control bytes and DEL become
// \x followed by their decimal value. Bytes of 128 and above pass through unchanged.
std::string Escaped(const std::string& s) {
  std::string out;
  for (unsigned char c : s) {
    if (c == '\n') {
      out += "\\n";
    } else if (c < 32 || c == 127) {
      out += "\\x" + std::to_string(c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Children know their parent; lists share it.
bool ParentsConsistent(const HRParseNodePtr& root) {
  std::vector<HRParseNodePtr> pending;
  for (auto node = root; node; node = node->GetSibling()) {
    if (node->GetParent()) return false;
    pending.push_back(node);
  }
  while (!pending.empty()) {
    HRParseNodePtr node = std::move(pending.back());
    pending.pop_back();
    for (int i = 0; i < THRParseNode::kChildCount; ++i) {
      for (auto child = node->GetChild(i); child; child = child->GetSibling()) {
        if (child->GetParent() != node) return false;
        pending.push_back(child);
      }
    }
  }
  return true;
}

// Parses a script that may be anything: it either gives a consistent tree or fails with a
// THRException.
void ParseAnything(const std::string& script) {
  THRParseTree tree;
  try {
    tree.Parse(script);
  } catch (const THRException&) {
    return;
  } catch (const std::exception& e) {
    ADD_FAILURE() << "not a THRException: " << e.what() << "\n  script: " << Escaped(script);
    return;
  }
  EXPECT_TRUE(ParentsConsistent(tree.Root())) << Escaped(script);
  EXPECT_FALSE(ParseTreeText(tree.Root()).empty()) << Escaped(script);
}

TEST(HRScriptFuzz, RandomValidScriptsGiveTheirTrees) {
  std::mt19937 rng(kSeed);
  ScriptGenerator generator(rng);
  // ASSERT stops at the first mismatch, so one bad case reports one script and not thousands.
  for (int i = 0; i < 3000; ++i) {
    const Piece script = generator.Script();
    THRParseTree tree;
    try {
      tree.Parse(script.source);
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what() << "\n  script: " << Escaped(script.source);
      continue;
    }
    ASSERT_EQ(ParseTreeText(tree.Root()), script.tree) << Escaped(script.source);
    ASSERT_TRUE(ParentsConsistent(tree.Root())) << Escaped(script.source);
  }
}

TEST(HRScriptFuzz, RandomTokensAndBytesFailOnlyWithTHRException) {
  std::mt19937 rng(kSeed + 1);
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  // The vocabulary mixes valid tokens with broken ones: malformed numbers, dates and strings,
  // unmatched brackets, a NUL, stray bytes and a truncated UTF-8 sequence.
  std::vector<std::string> vocabulary = {":=",
                                         "=",
                                         "<>",
                                         "<",
                                         ">",
                                         "<=",
                                         ">=",
                                         "+",
                                         "-",
                                         "*",
                                         "/",
                                         "%",
                                         "(",
                                         ")",
                                         ",",
                                         "a",
                                         "张",
                                         "f",
                                         "1",
                                         "-1",
                                         "$1F",
                                         "$",
                                         "$G",
                                         "1.5",
                                         "1.5e",
                                         "1e5",
                                         "99999999999",
                                         "\"s\"",
                                         "\"",
                                         "\"a\n",
                                         "#2002-10-01#",
                                         "#2002-13-01#",
                                         "#x#",
                                         "#",
                                         "[A01.A0101]",
                                         "[",
                                         "]",
                                         "{",
                                         "}",
                                         "{c}",
                                         "//c\n",
                                         ";",
                                         ".",
                                         "'",
                                         "&",
                                         ":",
                                         "\n",
                                         " ",
                                         "\t",
                                         "\r",
                                         std::string("\0", 1),
                                         "\xff",
                                         "\xe5\xbc",
                                         "乗",
                                         "倉"};
  // Every keyword is added in both languages, so keyword-driven parse paths are drawn as often as
  // symbols.
  for (int i = 0; i < kKeywordCount; ++i) {
    vocabulary.emplace_back(kEnglishKeywords[i]);
    vocabulary.emplace_back(kChineseKeywords[i]);
  }
  for (int i = 0; i < 10000; ++i) {
    std::string script;
    // Up to 39 pieces are drawn, with a space added after a piece two times in three.
    for (int n = pick(40); n > 0; --n) {
      script += vocabulary[pick(static_cast<int>(vocabulary.size()))];
      if (pick(3)) script += ' ';
    }
    ParseAnything(script);
  }
  for (int i = 0; i < 2000; ++i) {
    std::string script;
    // Up to 59 arbitrary bytes, with no structure at all.
    for (int n = pick(60); n > 0; --n) script += static_cast<char>(pick(256));
    ParseAnything(script);
  }
}

TEST(HRScriptFuzz, MutatedValidScriptsFailOnlyWithTHRException) {
  std::mt19937 rng(kSeed + 2);
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  // The generator shares the engine with pick, so script building and mutation choices come from a
  // single stream.
  ScriptGenerator generator(rng);
  for (int i = 0; i < 5000; ++i) {
    std::string script = generator.Script().source;
    // Applies one to four edits, stopping early if the script becomes empty, since pick needs a
    // positive size.
    for (int n = 1 + pick(4); n > 0 && !script.empty(); --n) {
      const std::size_t at = pick(static_cast<int>(script.size()));
      switch (pick(4)) {
        case 0:
          // Erases one to eight bytes; erase clamps the count at the end of the string.
          script.erase(at, 1 + pick(8));
          break;
        case 1:
          script.insert(at, 1, static_cast<char>(pick(256)));
          break;
        case 2:
          script[at] = static_cast<char>(pick(128));
          break;
        default:
          // Duplicates a stretch of up to 19 bytes from a random spot, with substr clamping the
          // length at the end.
          script.insert(at, script.substr(pick(static_cast<int>(script.size())), pick(20)));
      }
    }
    ParseAnything(script);
  }
}

// Analyses random scripts over a one-item catalogue, with the generator's names declared under
// random types: each run ends either typed or with a THRException, never another fault.
TEST(HRScriptFuzz, AnalysisFailsOnlyWithTHRException) {
  // The table A01 named 人员 and its field A0101 named 姓名 match the generator's two field literals,
  // [A01.A0101] and [人员.姓名].
  TQXTables tables;
  TQXTable* table = tables.Add();
  table->SetID = "A01";
  table->SetName = "人员";
  table->DBType = "1";
  TQXFields fields;
  TQXField* field = fields.Add();
  field->SetID = "A01";
  field->ItemID = "A0101";
  field->ItemName = "姓名";
  field->ItemType = "N";

  std::mt19937 rng(kSeed + 3);
  auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  ScriptGenerator generator(rng);
  int typed = 0;
  for (int i = 0; i < 5000; ++i) {
    std::string script;
    // Each of the generator's six names is declared with one of the five consecutive type tokens
    // starting at tttString, so reads of those names can be typed.
    for (const char* name : {"a", "b1", "_c", "张三", "x倉", "乗乚"}) {
      script += std::string("Declare ") + name + " " +
                std::string(EnglishKeyword(THRTokenType(tttString + pick(5)))) + "\n";
    }
    script += generator.Script().source;
    THRParseTree tree;
    try {
      tree.Parse(script);
    } catch (const THRException&) {
      continue;
    }
    // Analyze runs before CheckTypes, and a script counts as typed only when both finish without
    // throwing.
    THRAnalyze analyze(tree);
    analyze.SetFields(&fields);
    analyze.SetTables(&tables);
    try {
      analyze.Analyze();
      analyze.CheckTypes();
      ++typed;
    } catch (const THRException&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << "not a THRException: " << e.what() << "\n  script: " << Escaped(script);
    }
  }
  // Requires at least one fully typed script, so the test cannot pass merely because every
  // analysis failed.
  EXPECT_GT(typed, 0);
}

}  // namespace
}  // namespace tolvaren
