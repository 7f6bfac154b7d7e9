/*
 * Turns a tree's nodes into a little-endian byte stream and back. Write emits a header word and
 * then, for each level, a node count. Each node follows as its class name, its children
 * (recursively), its non-default properties as index, type code and value ending in kEnd, and any
 * data of its own class; ReadNodes walks the same order. Reading runs twice, first into a scratch
 * tree and then into the real one. TreeDataWriter and TreeDataReader supply the byte encoding, and
 * every read is checked against the bytes that remain.
 */
#include "controls/tree/TreeStream.h"

#include <optional>

#include "controls/ControlError.h"
#include "controls/tree/TreeCore.h"
#include "platform/Error.h"
#include "platform/text/Cp936.h"

namespace tolvaren {

namespace {

// Ends a property list; because it is read in the place of a property index, no property can use
// index 0xFE.
constexpr std::uint8_t kEnd = 0xFE;
constexpr std::uint8_t kBoolean = 0xFF;
constexpr std::uint8_t kInteger = 0x01;
constexpr std::uint8_t kEnumeration = 0x03;
constexpr std::uint8_t kShortString = 0x05;
constexpr std::uint8_t kSet = 0x06;
constexpr std::uint8_t kObject = 0x07;
constexpr std::uint8_t kString = 0x0A;
// SkipObject throws once an unknown object sits deeper than this, counting from 0 at a node
// property and from 1 inside a font record.
constexpr int kMaxObjectDepth = 8;

enum Property : std::uint8_t {
  pAllowGrayed = 0,
  pExpanded = 1,
  pFont = 2,
  pHasChildren = 3,
  pImageIndex = 4,
  pNodeType = 5,
  pOverlayIndex = 6,
  pParentFont = 7,
  pReadOnly = 8,
  pSelectedIndex = 9,
  pState = 10,
  pStateIndex = 11,
  pText = 12,
  pRightClickSelect = 13,  // names no node property
  pColor = 14,
  pParentColor = 15,
};

// The type code each node property is stored with.
std::optional<std::uint8_t> PropertyType(std::uint8_t index) {
  // Indices with no entry, pRightClickSelect among them, give nullopt, and ReadProperties then
  // skips their value by its own type code.
  switch (index) {
    case pAllowGrayed:
    case pExpanded:
    case pHasChildren:
    case pParentFont:
    case pReadOnly:
    case pParentColor:
      return kBoolean;
    case pImageIndex:
    case pOverlayIndex:
    case pSelectedIndex:
    case pStateIndex:
    case pColor:
      return kInteger;
    case pNodeType:
    case pState:
      return kEnumeration;
    case pFont:
      return kObject;
    case pText:
      return kString;
    default:
      return std::nullopt;
  }
}

void WriteBoolean(TreeDataWriter& w, std::uint8_t index, bool value, bool defaultValue) {
  // A value equal to its default is not stored at all, and the reader leaves the property as the
  // new node has it.
  if (value == defaultValue) return;
  w.Byte(index);
  w.Byte(kBoolean);
  w.Byte(value ? 1 : 0);
}

void WriteInteger(TreeDataWriter& w, std::uint8_t index, std::int32_t value,
                  std::optional<std::int32_t> defaultValue) {
  // With no default given, the value is always written.
  if (defaultValue && value == *defaultValue) return;
  w.Byte(index);
  w.Byte(kInteger);
  w.Int32(value);
}

void WriteEnumeration(TreeDataWriter& w, std::uint8_t index, std::string_view name,
                      bool isDefault) {
  if (isDefault) return;
  w.Byte(index);
  w.Byte(kEnumeration);
  w.String(name);
}

// A font as an object record: its stored properties as name, type code and value, then an
// empty name. Pitch is left out at its default; Size is never stored (Height carries it).
void WriteFont(TreeDataWriter& w, const TDCFont& font) {
  w.String("Charset");
  w.Byte(kInteger);
  w.Int32(font.charset);
  w.String("Color");
  w.Byte(kInteger);
  w.Int32(font.color);
  w.String("Height");
  w.Byte(kInteger);
  w.Int32(font.height);
  w.String("Name");
  w.Byte(kString);
  w.Text(font.name);
  if (font.pitch != fpDefault) {
    w.String("Pitch");
    w.Byte(kEnumeration);
    w.String(kFontPitchNames[font.pitch]);
  }
  w.String("Style");
  w.Byte(kSet);
  // Each set style bit adds its name as one set member; bit i pairs with kFontStyleNames[i].
  for (std::size_t i = 0; i < kFontStyleNames.size(); ++i) {
    if (font.Has(TFontStyle(i))) w.String(kFontStyleNames[i]);
  }
  // The first empty name closes the Style set, and the second closes the font object itself.
  w.String("");
  w.String("");
}

bool ReadBoolean(TreeDataReader& r) {
  const std::uint8_t value = r.Byte();
  // Only 0 and 1 are accepted, so a corrupt byte fails instead of turning into true.
  if (value > 1) throw FormatError("Tree data: a Boolean value is neither 0 nor 1");
  return value == 1;
}

template <std::size_t N>
int ReadEnumeration(TreeDataReader& r, const std::array<std::string_view, N>& names) {
  const std::string name = r.String();
  const std::optional<int> value = EnumValue(names, name);
  if (!value) throw FormatError("Tree data: unknown enumeration value \"" + name + "\"");
  return *value;
}

void SkipValue(TreeDataReader& r, std::uint8_t type, int depth);

void SkipObject(TreeDataReader& r, int depth) {
  // Each nested object raises depth by one, which bounds the recursion: starting from 0, a tenth
  // nested level (depth 9) throws. Names are read until an empty one, each followed by a type byte
  // and a value skipped by that type.
  if (depth > kMaxObjectDepth) throw FormatError("Tree data: objects nest too deep");
  while (!r.String().empty()) SkipValue(r, r.Byte(), depth + 1);
}

// Reads past the value of a property that does not exist, when its type says how long it is.
void SkipValue(TreeDataReader& r, std::uint8_t type, int depth) {
  switch (type) {
    case kBoolean:
      r.Byte();
      return;
    case kInteger:
      r.Int32();
      return;
    case kEnumeration:
    case kShortString:
    case kString:
      r.String();
      return;
    case kSet:
      // A set is a run of member names closed by an empty name; the members are thrown away.
      while (!r.String().empty()) {
      }
      return;
    case kObject:
      SkipObject(r, depth);
      return;
    default:
      // An unknown type code gives no length to skip by, so reading cannot go on.
      throw ControlError::InvalidPropertyType();
  }
}

void Expect(std::uint8_t type, std::uint8_t expected) {
  if (type != expected) throw ControlError::InvalidPropertyType();
}

TDCFont ReadFont(TreeDataReader& r, TDCFont font) {
  // The record is applied to a copy of the node's current font, so properties missing from it keep
  // their present values.
  for (std::string name = r.String(); !name.empty(); name = r.String()) {
    const std::uint8_t type = r.Byte();
    if (name == "Charset" || name == "Color" || name == "Height" || name == "Size") {
      Expect(type, kInteger);
      const std::int32_t value = r.Int32();
      if (name == "Charset") {
        if (value < 0 || value > 255)
          throw FormatError("Tree data: font character set out of range");
        font.charset = value;
      } else if (name == "Color") {
        font.color = value;
      } else if (name == "Height") {
        font.height = value;
      } else {
        // Size is accepted on reading though WriteFont never stores it, and it goes through
        // SetSize rather than a field.
        font.SetSize(value);
      }
    } else if (name == "Name") {
      if (type != kString && type != kShortString) throw ControlError::InvalidPropertyType();
      font.name = r.Text();
    } else if (name == "Pitch") {
      Expect(type, kEnumeration);
      font.pitch = TFontPitch(ReadEnumeration(r, kFontPitchNames));
    } else if (name == "Style") {
      Expect(type, kSet);
      // Style is replaced, not merged: bits absent from the stored set end up cleared.
      font.style = 0;
      for (std::string member = r.String(); !member.empty(); member = r.String()) {
        // Members the type does not know are ignored.
        if (const auto bit = EnumValue(kFontStyleNames, member)) font.style |= 1u << *bit;
      }
    } else {
      // Other font properties are skipped at depth 1, one level below the node property.
      SkipValue(r, type, 1);
    }
  }
  return font;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Bytes

void TreeDataWriter::Word(std::uint16_t value) {
  // Low byte first: 256 becomes 00 01.
  Byte(std::uint8_t(value & 0xFF));
  Byte(std::uint8_t(value >> 8));
}

void TreeDataWriter::Int32(std::int32_t value) {
  const auto u = static_cast<std::uint32_t>(value);
  // Low byte first, so -2 is stored as FE FF FF FF.
  for (int shift = 0; shift < 32; shift += 8) Byte(std::uint8_t((u >> shift) & 0xFF));
}

void TreeDataWriter::String(std::string_view bytes) {
  // Lengths 0 to 254 take one byte, because FF marks the long form; a 300-byte string is FF, then
  // 2C 01 00 00, then its bytes.
  if (bytes.size() < 255) {
    Byte(std::uint8_t(bytes.size()));
  } else {
    Byte(0xFF);
    Int32(std::int32_t(bytes.size()));
  }
  bytes_.append(bytes);
}

void TreeDataWriter::Text(const QString& text) {
  String(cp936::FromUtf8(text.toStdString()));
}

std::string_view TreeDataReader::Take(std::size_t count) {
  // Every read passes through here, so running past the end throws FormatError instead of reading
  // outside the data.
  if (count > Remaining()) throw FormatError("Tree data is truncated");
  const std::string_view piece = bytes_.substr(pos_, count);
  pos_ += count;
  return piece;
}

std::uint8_t TreeDataReader::Byte() {
  return std::uint8_t(Take(1)[0]);
}

std::uint16_t TreeDataReader::Word() {
  const std::string_view b = Take(2);
  return std::uint16_t(std::uint8_t(b[0]) | (std::uint8_t(b[1]) << 8));
}

std::int32_t TreeDataReader::Int32() {
  const std::string_view b = Take(4);
  std::uint32_t u = 0;
  // Builds the value from the last byte down, undoing the writer's low-first order.
  for (int i = 3; i >= 0; --i) u = (u << 8) | std::uint8_t(b[std::size_t(i)]);
  return static_cast<std::int32_t>(u);
}

std::string TreeDataReader::String() {
  std::size_t length = Byte();
  if (length == 0xFF) {
    const std::int32_t longLength = Int32();
    // A negative length is refused before it is converted to size_t, where it would become
    // enormous.
    if (longLength < 0 || std::size_t(longLength) > Remaining()) {
      throw FormatError("Tree data: a string is longer than the data");
    }
    length = std::size_t(longLength);
  }
  return std::string(Take(length));
}

QString TreeDataReader::Text() {
  return QString::fromStdString(cp936::ToUtf8(String()));
}

// ---------------------------------------------------------------------------------------------
// Writing

std::string TDCTreeStream::Write(TDCTreeCore& tree) {
  TreeDataWriter writer;
  writer.Word(256);
  // The hidden root's children form the top level; the root itself is not stored.
  WriteNodes(tree, writer, tree.HiddenRoot());
  writer.Byte(kEnd);
  return writer.Bytes();
}

void TDCTreeStream::WriteNodes(TDCTreeCore& tree, TreeDataWriter& writer, TDCTreeNode* parent) {
  writer.Int32(parent->Count());
  for (TDCTreeNode* node = parent->GetFirstChild(); node != nullptr;
       node = node->GetNextSibling()) {
    const TDCNodeClass& nodeClass = node->ClassType();
    // The tree's default class is stored as an empty name, which ReadNodes maps back to the
    // reading tree's default class.
    writer.String(&nodeClass == &tree.DefaultNodeClass() ? std::string() : nodeClass.name);
    // PrepareChildren runs before the recursive call reads Count, so the stored count reflects
    // whatever it does to the children.
    tree.PrepareChildren(node);
    // Children come before the node's own properties, and ReadNodes reads them in this same order.
    WriteNodes(tree, writer, node);
    WriteProperties(tree, writer, *node);
    writer.Byte(kEnd);
    // Class-specific data follows the end byte, and ReadData must consume exactly this layout or
    // every later node is misread.
    node->WriteData(writer);
  }
}

void TDCTreeStream::WriteProperties(TDCTreeCore& tree, TreeDataWriter& w, TDCTreeNode& node) {
  // Properties go out in ascending index order, each left out at its default; ReadProperties
  // accepts them in any order.
  WriteBoolean(w, pAllowGrayed, node.AllowGrayed(), false);
  WriteBoolean(w, pExpanded, node.Expanded(), false);
  // The font record is stored only for a node that does not follow its parent's font.
  if (!node.ParentFont()) {
    w.Byte(pFont);
    w.Byte(kObject);
    WriteFont(w, node.FontInUse());
  }
  // A node with children is stored as having them, whatever its flag says, so that they are
  // reachable when it is read back.
  WriteBoolean(w, pHasChildren, node.HasChildren() || node.Count() > 0, false);
  WriteInteger(w, pImageIndex, node.ImageIndex(), 0);
  WriteEnumeration(w, pNodeType, kNodeTypeNames[node.NodeType()], node.NodeType() == ntNone);
  WriteInteger(w, pOverlayIndex, node.OverlayIndex(), -1);
  WriteBoolean(w, pParentFont, node.ParentFont(), true);
  WriteBoolean(w, pReadOnly, node.ReadOnly(), false);
  WriteInteger(w, pSelectedIndex, node.SelectedIndex(), 0);
  WriteEnumeration(w, pState, kCheckBoxStateNames[node.State()], node.State() == cbUnchecked);
  WriteInteger(w, pStateIndex, node.StateIndex(), -1);
  // Text is always stored, even when empty.
  w.Byte(pText);
  w.Byte(kString);
  w.Text(node.Text());
  // Color is stored only when the node has its own color and it differs from clWindow.
  if (!node.ParentColor()) WriteInteger(w, pColor, node.Color(), clWindow);
  WriteBoolean(w, pParentColor, node.ParentColor(), true);
}

// ---------------------------------------------------------------------------------------------
// Reading

void TDCTreeStream::Read(TDCTreeCore& tree, std::string_view bytes) {
  if (bytes.empty()) return;
  {
    // A trial read into a scratch tree, so that a stream that cannot be read leaves the
    // tree's nodes as they were.
    TDCTreeCore scratch;
    // The scratch tree gets the same default class, so empty class names resolve the same way in
    // both passes.
    scratch.SetDefaultNodeClass(tree.DefaultNodeClass());
    scratch.SetNodeClass(tree.DefaultNodeClass());
    ReadInto(scratch, bytes);
  }
  ReadInto(tree, bytes);
}

void TDCTreeStream::ReadInto(TDCTreeCore& tree, std::string_view bytes) {
  TreeDataReader reader(bytes);
  reader.Word();  // the header, not checked
  // ReadNodes changes the tree's node class for every node it adds, so the class in force before
  // is restored on both paths.
  const TDCNodeClass& remembered = tree.NodeClass();
  TDCTreeNodes& items = tree.Items();
  // BeginUpdate is paired with EndUpdate whether reading succeeds or throws.
  items.BeginUpdate();
  try {
    // Existing nodes are cleared first, so the stream replaces them rather than adding to them.
    items.Clear();
    ReadNodes(tree, reader, nullptr, 0);
  } catch (...) {
    tree.SetNodeClass(remembered);
    items.EndUpdate();
    throw;
  }
  tree.SetNodeClass(remembered);
  items.EndUpdate();
}

void TDCTreeStream::ReadNodes(TDCTreeCore& tree, TreeDataReader& reader, TDCTreeNode* parent,
                              int depth) {
  // Nesting levels 0 to 255 are accepted; this bounds the recursion.
  if (depth >= kMaxDepth) throw FormatError("Tree data: nodes nest too deep");
  // A count larger than the remaining bytes could hold is refused before any node is added: with
  // 60 bytes left, at most 10 nodes.
  const std::int32_t count = reader.Int32();
  // Each node entry takes at least six bytes: class name, child count, end byte.
  if (count < 0 || std::size_t(count) > reader.Remaining() / 6) {
    throw FormatError("Tree data: the node count " + std::to_string(count) +
                      " does not fit the data");
  }
  for (std::int32_t i = 0; i < count; ++i) {
    const std::string className = reader.String();
    if (className.empty()) {
      tree.SetNodeClass(tree.DefaultNodeClass());
    } else if (const TDCNodeClass* nodeClass = FindNodeClass(className)) {
      tree.SetNodeClass(*nodeClass);
    } else {
      // Its own data would follow in a layout nobody here knows.
      throw FormatError("Tree data: unknown node class \"" + className + "\"");
    }
    // The class was set on the tree just before this call; a null parent adds the node at the top
    // level.
    TDCTreeNode* node = tree.Items().AddChild(parent, QString());
    ReadNodes(tree, reader, node, depth + 1);
    ReadProperties(reader, *node);
    // A stored "no children" before children would hide them (no button, no expanding).
    if (node->Count() > 0 && !node->HasChildren()) node->SetHasChildren(true);
    node->ReadData(reader);
  }
}

void TDCTreeStream::ReadProperties(TreeDataReader& r, TDCTreeNode& node) {
  // Reads index and type pairs until kEnd; an index PropertyType does not know is skipped by its
  // stored type, which keeps later properties in step.
  for (std::uint8_t index = r.Byte(); index != kEnd; index = r.Byte()) {
    const std::uint8_t type = r.Byte();
    const std::optional<std::uint8_t> expected = PropertyType(index);
    if (!expected) {
      SkipValue(r, type, 0);
      continue;
    }
    // A short string is accepted where a string is expected; any other mismatch throws.
    if (type != *expected && !(*expected == kString && type == kShortString)) {
      throw ControlError::InvalidPropertyType();
    }
    switch (index) {
      case pAllowGrayed:
        node.SetAllowGrayed(ReadBoolean(r));
        break;
      case pExpanded:
        node.SetExpanded(ReadBoolean(r));
        break;
      case pFont:
        // The font starts from the node's font in use, so only the stored font properties change.
        node.SetFont(ReadFont(r, node.FontInUse()));
        break;
      case pHasChildren:
        node.SetHasChildren(ReadBoolean(r));
        break;
      case pImageIndex:
        node.SetImageIndex(r.Int32());
        break;
      case pNodeType:
        node.SetNodeType(TDCNodeType(ReadEnumeration(r, kNodeTypeNames)));
        break;
      case pOverlayIndex:
        node.SetOverlayIndex(r.Int32());
        break;
      case pParentFont:
        node.SetParentFont(ReadBoolean(r));
        break;
      case pReadOnly:
        node.SetReadOnly(ReadBoolean(r));
        break;
      case pSelectedIndex:
        node.SetSelectedIndex(r.Int32());
        break;
      case pState:
        node.SetState(TCheckBoxState(ReadEnumeration(r, kCheckBoxStateNames)));
        break;
      case pStateIndex:
        node.SetStateIndex(r.Int32());
        break;
      case pText:
        node.SetText(r.Text());
        break;
      case pColor:
        node.SetColor(r.Int32());
        break;
      case pParentColor:
        node.SetParentColor(ReadBoolean(r));
        break;
      // Not reached for indices PropertyType rejects, since those were skipped above.
      default:
        break;
    }
  }
}

void TDCTreeStream::ReadCheckBoxes(TDCTreeCore& tree, bool value) {
  // The legacy Boolean maps to check boxes on all nodes or on none.
  tree.SetCheckBoxesType(value ? ctAll : ctNone);
}

void TDCTreeStream::ReadSelectDelay(TDCTreeCore& tree, std::int32_t value) {
  tree.SetChangeDelay(value);
}

}  // namespace tolvaren
