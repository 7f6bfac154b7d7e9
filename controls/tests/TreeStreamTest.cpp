/*
 * Tests the binary tree stream: Write turns a tree into bytes and Read rebuilds a tree from them.
 * Expected bytes are compared as spaced hex text through Hex, and OneNode gives the stream for a
 * single top-level node set up by a callback. Round-trip tests grow random trees with Grow, write
 * them, read them into a tree that already holds a node, and write again to compare bytes. Fault
 * tests feed malformed or truncated bytes and require an Error with the exact message, leaving the
 * target tree as it was.
 */
#include <gtest/gtest.h>

#include <random>

#include "controls/ControlError.h"
#include "controls/tests/TreeTestTree.h"
#include "controls/tree/TreeStream.h"
#include "platform/Error.h"

namespace tolvaren {
namespace {

using test::Shape;
using test::TestTree;

// Each int is truncated to one char, so values up to 0xFF can be written as plain numbers.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(char(v));
  return out;
}

// Writes each byte as two uppercase hex digits separated by spaces, for example bytes 0 and 254
// become "00 FE".
std::string Hex(const std::string& bytes) {
  static const char* digits = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : bytes) {
    if (!out.empty()) out += ' ';
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// One top-level node; Setup gives it its properties.
template <typename F>
std::string OneNode(F&& setup) {
  TestTree tree;
  // The node starts with empty text, so only the properties set by setup differ from the defaults
  // case.
  setup(tree.Items().AddChild(nullptr, ""));
  return Hex(TDCTreeStream::Write(tree));
}

TEST(TreeStream, ByteCases) {
  TestTree empty;
  EXPECT_EQ(Hex(TDCTreeStream::Write(empty)), "00 01 00 00 00 00 FE");
  struct Case {
    const char* name;
    std::function<void(TDCTreeNode*)> setup;
    const char* node;  // the bytes of the one node entry
  } cases[] = {
      {"defaults", [](TDCTreeNode*) {}, "00 00 00 00 00 0C 0A 00 FE"},
      {"text", [](TDCTreeNode* n) { n->SetText("abc"); }, "00 00 00 00 00 0C 0A 03 61 62 63 FE"},
      {"image index", [](TDCTreeNode* n) { n->SetImageIndex(5); },
       "00 00 00 00 00 04 01 05 00 00 00 0C 0A 00 FE"},
      {"chinese text", [](TDCTreeNode* n) { n->SetText(QString::fromUtf8("中文")); },
       "00 00 00 00 00 0C 0A 04 D6 D0 CE C4 FE"},
      {"enumerations",
       [](TDCTreeNode* n) {
         n->SetNodeType(ntCheckBox);
         n->SetAllowGrayed(true);
         n->SetState(cbGrayed);
       },
       "00 00 00 00 00 00 FF 01 05 03 0A 6E 74 43 68 65 63 6B 42 6F 78 "
       "0A 03 08 63 62 47 72 61 79 65 64 0C 0A 00 FE"},
      {"colour and flags",
       [](TDCTreeNode* n) {
         n->SetColor(clRed);
         n->SetReadOnly(true);
         n->SetOverlayIndex(-2);
         n->SetStateIndex(0);
       },
       "00 00 00 00 00 06 01 FE FF FF FF 08 FF 01 0B 01 00 00 00 00 0C 0A 00 "
       "0E 01 FF 00 00 00 0F FF 00 FE"},
      {"colour at its default", [](TDCTreeNode* n) { n->SetColor(clWindow); },
       "00 00 00 00 00 0C 0A 00 0F FF 00 FE"},
  };
  for (const Case& c : cases) {
    // Every case's node bytes are wrapped by the same six-byte head of a one-node stream and one
    // final end byte.
    EXPECT_EQ(OneNode(c.setup), "00 01 01 00 00 00 " + std::string(c.node) + " FE") << c.name;
  }
  // Children come before their parent's properties.
  TestTree tree;
  TDCTreeNode* a = tree.Items().AddChild(nullptr, "a");
  tree.Items().AddChild(a, "b");
  EXPECT_EQ(Hex(TDCTreeStream::Write(tree)),
            "00 01 01 00 00 00 00 01 00 00 00 00 00 00 00 00 0C 0A 01 62 FE "
            "03 FF 01 0C 0A 01 61 FE FE");
}

TEST(TreeStream, FontRecordAndLongText) {
  TDCFont font;
  font.charset = 134;
  font.height = -16;
  font.name = "Arial";
  font.pitch = fpFixed;
  font.style = (1u << fsBold) | (1u << fsUnderline);
  const std::string bytes = OneNode([&](TDCTreeNode* n) { n->SetFont(font); });
  EXPECT_EQ(bytes,
            "00 01 01 00 00 00 00 00 00 00 00 02 07 "
            "07 43 68 61 72 73 65 74 01 86 00 00 00 "        // Charset 134
            "05 43 6F 6C 6F 72 01 08 00 00 80 "              // Color clWindowText
            "06 48 65 69 67 68 74 01 F0 FF FF FF "           // Height -16
            "04 4E 61 6D 65 0A 05 41 72 69 61 6C "           // Name
            "05 50 69 74 63 68 03 07 66 70 46 69 78 65 64 "  // Pitch
            "05 53 74 79 6C 65 06 06 66 73 42 6F 6C 64 0B 66 73 55 6E 64 65 72 6C 69 6E 65 00 "
            "00 07 FF 00 0C 0A 00 FE FE");

  const QString longText(300, 'x');
  TestTree tree;
  tree.Items().AddChild(nullptr, longText);
  const std::string stream = TDCTreeStream::Write(tree);
  EXPECT_EQ(Hex(stream.substr(11, 7)), "0C 0A FF 2C 01 00 00");
  TestTree back;
  // Reading the stream back must reproduce all 300 characters.
  TDCTreeStream::Read(back, stream);
  EXPECT_EQ(back.Items()[0]->Text(), longText);
}

TEST(TreeStream, TextsCodePage936LacksAreRefusedWhenWritten) {
  TestTree tree;
  tree.Items().AddChild(nullptr, QString::fromUtf8("\xF0\x9F\x98\x80"));
  // A character that code page 936 lacks makes Write throw TextError.
  EXPECT_THROW(TDCTreeStream::Write(tree), TextError);
}

TEST(TreeStream, ReadingEmptyBytesClearsAndNoBytesKeeps) {
  TestTree tree;
  tree.Items().AddChild(nullptr, "a");
  // An empty input leaves the tree untouched, while a minimal stream with a zero count clears it.
  TDCTreeStream::Read(tree, "");
  EXPECT_EQ(tree.Items().Count(), 1);
  TDCTreeStream::Read(tree, Bytes({0x00, 0x01, 0, 0, 0, 0, 0xFE}));
  EXPECT_EQ(tree.Items().Count(), 0);
  // The header is not checked and the end byte is not read.
  TDCTreeStream::Read(tree, Bytes({0x34, 0x12, 0, 0, 0, 0}));
  EXPECT_EQ(tree.Items().Count(), 0);
}

// A random tree with random properties.
void Grow(TestTree& tree, std::mt19937& rng, int nodes) {
  const char* words[] = {"", "a", "人员", "Zeta 9", "工资项目", "x y"};
  for (int i = 0; i < nodes; ++i) {
    const int count = tree.Items().Count();
    // The first node, and one in four later, goes to the top level. The others go under a random
    // existing node, so nesting builds up.
    TDCTreeNode* parent = count == 0 || rng() % 4 == 0 ? nullptr : tree.Items()[int(rng() % count)];
    TDCTreeNode* n = tree.Items().AddChild(parent, QString::fromUtf8(words[rng() % 6]));
    if (rng() % 3 == 0) n->SetImageIndex(int(rng() % 20) - 2);
    if (rng() % 3 == 0) n->SetSelectedIndex(int(rng() % 20));
    if (rng() % 4 == 0) n->SetOverlayIndex(int(rng() % 5));
    if (rng() % 4 == 0) n->SetStateIndex(int(rng() % 5) - 1);
    if (rng() % 3 == 0) n->SetNodeType(TDCNodeType(rng() % 3));
    if (rng() % 3 == 0) n->SetAllowGrayed(true);
    if (rng() % 3 == 0) n->SetState(TCheckBoxState(rng() % 3));
    if (rng() % 5 == 0) n->SetReadOnly(true);
    if (rng() % 5 == 0) n->SetColor(TColor(rng() % 0x1000000));
    if (rng() % 7 == 0) n->SetParentColor(false);
    if (rng() % 6 == 0) {
      TDCFont font;
      font.height = -int(rng() % 30);
      font.style = TFontStyles(rng() % 16);
      font.pitch = TFontPitch(rng() % 3);
      n->SetFont(font);
    }
    if (rng() % 8 == 0) n->SetHasChildren(true);
  }
  // Expansion comes after all nodes exist, so any node's children are in place before it is
  // expanded.
  for (int i = 0; i < tree.Items().Count(); ++i) {
    if (rng() % 2 == 0) tree.Items()[i]->Expand(false);
  }
}

TEST(TreeStream, RandomTreesRoundTrip) {
  std::mt19937 rng(936);
  for (int round = 0; round < 40; ++round) {
    TestTree tree;
    Grow(tree, rng, int(rng() % 60));
    const std::string bytes = TDCTreeStream::Write(tree);
    TestTree back;
    // The left-over node must be replaced by what is read. Writing the read tree again compares
    // every stored property, not just the ones asserted below.
    back.Items().AddChild(nullptr, "left over");
    TDCTreeStream::Read(back, bytes);
    ASSERT_EQ(TDCTreeStream::Write(back), bytes) << round;
    ASSERT_EQ(Shape(back.HiddenRoot()), Shape(tree.HiddenRoot()));
    for (int i = 0; i < tree.Items().Count(); ++i) {
      TDCTreeNode* a = tree.Items()[i];
      TDCTreeNode* b = back.Items()[i];
      ASSERT_EQ(a->State(), b->State());
      ASSERT_EQ(a->Expanded(), b->Expanded());
      ASSERT_EQ(a->Color(), b->Color());
      ASSERT_EQ(a->FontInUse(), b->FontInUse());
    }
  }
}

// A node class with data of its own after its properties.
class TaggedNode : public TDCTreeNode {
 public:
  using TDCTreeNode::TDCTreeNode;
  // One static descriptor per class holds the stream name and a factory. Class identity is checked
  // by address, so every caller must get this same object.
  static const TDCNodeClass& Class() {
    static const TDCNodeClass nodeClass{
        "TTaggedNode", [](TDCTreeNodes& owner) { return std::make_unique<TaggedNode>(owner); }};
    return nodeClass;
  }
  const TDCNodeClass& ClassType() const override { return Class(); }
  // ReadData must read back exactly what WriteData wrote, here one int32, or the following entries
  // would be misread.
  void WriteData(TreeDataWriter& writer) const override { writer.Int32(tag); }
  void ReadData(TreeDataReader& reader) override { tag = reader.Int32(); }
  std::int32_t tag = 0;
};

TEST(TreeStream, NodeClassesWriteTheirOwnData) {
  // Registration lets Read find the class by the name in the stream.
  RegisterNodeClass(TaggedNode::Class());
  TestTree tree;
  // The node class applies to nodes created while it is set, so only t is a TaggedNode and plain
  // is a default node.
  tree.SetNodeClass(TaggedNode::Class());
  auto* tagged = static_cast<TaggedNode*>(tree.Items().AddChild(nullptr, "t"));
  tagged->tag = 0x01020304;
  tree.SetNodeClass(tree.DefaultNodeClass());
  tree.Items().AddChild(tagged, "plain");
  const std::string bytes = TDCTreeStream::Write(tree);
  EXPECT_EQ(Hex(bytes.substr(6, 12)), "0B 54 54 61 67 67 65 64 4E 6F 64 65");
  EXPECT_EQ(Hex(bytes.substr(bytes.size() - 5)), "04 03 02 01 FE");
  TestTree back;
  TDCTreeStream::Read(back, bytes);
  ASSERT_EQ(back.Items().Count(), 2);
  EXPECT_EQ(&back.Items()[0]->ClassType(), &TaggedNode::Class());
  EXPECT_EQ(static_cast<TaggedNode*>(back.Items()[0])->tag, 0x01020304);
  EXPECT_EQ(&back.Items()[1]->ClassType(), &TDCTreeNodeClass());
  // Reading does not change the reading tree's own node class; each read node's class comes from
  // the stream alone.
  EXPECT_EQ(&back.NodeClass(), &TDCTreeNodeClass());
}

TEST(TreeStream, BadStreamsAreRefusedAndChangeNothing) {
  const std::string head = Bytes({0x00, 0x01, 0x01, 0, 0, 0});
  const std::string none = Bytes({0, 0, 0, 0, 0});  // class name, no children
  struct Case {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"unknown class", head + Bytes({3, 'T', 'X', 'y', 0, 0, 0, 0, 0xFE}),
       "Tree data: unknown node class \"TXy\""},
      {"unknown enumeration", head + none + Bytes({5, 3, 2, 'n', 't', 0xFE}),
       "Tree data: unknown enumeration value \"nt\""},
      {"unknown type code", head + none + Bytes({4, 9, 0xFE}), "Invalid property type"},
      {"type code of another kind", head + none + Bytes({4, 0xFF, 1, 0xFE}),
       "Invalid property type"},
      {"unknown type on an unknown property", head + none + Bytes({13, 9, 0xFE}),
       "Invalid property type"},
      {"count beyond the data", Bytes({0x00, 0x01, 0xFF, 0xFF, 0, 0, 0xFE}),
       "Tree data: the node count 65535 does not fit the data"},
      {"negative count", Bytes({0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}),
       "Tree data: the node count -1 does not fit the data"},
      {"string beyond the data", head + Bytes({0xFF, 0x10, 0, 0, 0, 0, 0, 0, 0, 0xFE}),
       "Tree data: a string is longer than the data"},
      {"truncated", head + none + Bytes({12, 0x0A, 5, 'a'}), "Tree data is truncated"},
      {"Boolean out of range", head + none + Bytes({0, 0xFF, 2, 0xFE}),
       "Tree data: a Boolean value is neither 0 nor 1"},
  };
  // Each bad stream is read into a tree holding one kept node. The failure must keep that node and
  // must not leave the collection in update mode.
  for (const Case& c : cases) {
    TestTree tree;
    tree.Items().AddChild(nullptr, "kept");
    try {
      TDCTreeStream::Read(tree, c.bytes);
      ADD_FAILURE() << c.name << " was read";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), c.message) << c.name;
    }
    EXPECT_EQ(Shape(tree.HiddenRoot()), "kept") << c.name;
    EXPECT_FALSE(tree.Items().Updating());
  }
  // Nesting beyond the bound.
  std::string deep = Bytes({0x00, 0x01});
  // kMaxDepth+1 nested nodes, each the only child of the one before, exceed the nesting bound and
  // must raise FormatError.
  for (int i = 0; i < TDCTreeStream::kMaxDepth + 1; ++i) deep += Bytes({1, 0, 0, 0, 0});
  deep += Bytes({0, 0, 0, 0});
  for (int i = 0; i < TDCTreeStream::kMaxDepth + 1; ++i) deep += Bytes({0xFE});
  TestTree tree;
  EXPECT_THROW(TDCTreeStream::Read(tree, deep), FormatError);

  // Unknown property indexes with known types are skipped, unknown set members ignored.
  TestTree skipping;
  TDCTreeStream::Read(
      skipping,
      head + none + Bytes({13,  0xFF, 1,   40,  1,   1,   2,   3,   4,   41, 6,   1,   'q',
                           0,   2,    7,   5,   'S', 't', 'y', 'l', 'e', 6,  6,   'f', 's',
                           'B', 'o',  'l', 'd', 4,   'f', 's', 'Z', 'z', 0,  3,   'A', 'n',
                           'y', 1,    0,   0,   0,   0,   0,   12,  5,   1,  'k', 0xFE}));
  ASSERT_EQ(skipping.Items().Count(), 1);
  EXPECT_EQ(skipping.Items()[0]->Text(), "k");
  EXPECT_FALSE(skipping.Items()[0]->ParentFont());
  EXPECT_TRUE(skipping.Items()[0]->FontInUse().Has(fsBold));
}

// A node flagged as childless that has children: they stay reachable, and saving what was read
// gives the same bytes again.
TEST(TreeStream, ChildrenOfANodeFlaggedChildlessStayReachable) {
  TestTree tree;
  TDCTreeNode* parent = tree.Items().AddChild(nullptr, "a");
  tree.Items().AddChild(parent, "b");
  parent->SetHasChildren(false);
  const std::string saved = TDCTreeStream::Write(tree);
  TestTree loaded;
  TDCTreeStream::Read(loaded, saved);
  ASSERT_EQ(loaded.Items().Count(), 2);
  TDCTreeNode* read = loaded.Items()[0];
  // Read sets HasChildren on a node whose children it read, even though the node was written
  // flagged childless.
  EXPECT_TRUE(read->HasChildren());
  ASSERT_NE(read->GetFirstChild(), nullptr);
  EXPECT_EQ(read->GetFirstChild()->Text(), "b");
  EXPECT_EQ(TDCTreeStream::Write(loaded), saved);
}

// Feeds every truncated prefix and thousands of randomly corrupted streams and noise. Only an
// Error is accepted as a failure, and after one the tree must be unchanged. Successful reads are
// not checked further.
TEST(TreeStream, ReaderSurvivesTruncatedAndRandomBytes) {
  std::mt19937 rng(7);
  TestTree source;
  Grow(source, rng, 40);
  const std::string valid = TDCTreeStream::Write(source);
  const std::string kept = Shape(source.HiddenRoot());
  auto tryRead = [&](const std::string& bytes) {
    TestTree tree;
    tree.Items().AddChild(nullptr, "kept");
    try {
      TDCTreeStream::Read(tree, bytes);
    } catch (const Error&) {
      EXPECT_EQ(Shape(tree.HiddenRoot()), "kept");
    }
  };
  for (std::size_t n = 0; n < valid.size(); ++n) tryRead(valid.substr(0, n));
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = valid;
    for (int flips = 1 + int(rng() % 4); flips > 0; --flips) {
      bytes[rng() % bytes.size()] = char(rng());
    }
    tryRead(bytes);
    std::string noise(rng() % 64, '\0');
    for (char& c : noise) c = char(rng() % 4 == 0 ? 0 : rng());
    tryRead(noise);
  }
}

// ReadCheckBoxes maps true to ctAll and false to ctNone, and ReadSelectDelay sets the change
// delay.
TEST(TreeStream, LegacyProperties) {
  TestTree tree;
  TDCTreeStream::ReadCheckBoxes(tree, true);
  EXPECT_EQ(tree.CheckBoxesType(), ctAll);
  TDCTreeStream::ReadCheckBoxes(tree, false);
  EXPECT_EQ(tree.CheckBoxesType(), ctNone);
  TDCTreeStream::ReadSelectDelay(tree, 250);
  EXPECT_EQ(tree.ChangeDelay(), 250);
}

}  // namespace
}  // namespace tolvaren
