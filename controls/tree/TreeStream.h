#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <QString>

namespace tolvaren {

class TDCTreeCore;
class TDCTreeNode;

// Bytes of the tree's "Data" stream, little-endian. Node classes with data of their own write
// and read it here in their WriteData and ReadData.
class TreeDataWriter {
 public:
  void Byte(std::uint8_t value) { bytes_.push_back(char(value)); }
  void Word(std::uint16_t value);
  void Int32(std::int32_t value);
  // A length byte (0 to 254) and the bytes, or FF, an int32 length and the bytes.
  void String(std::string_view bytes);
  // A text as code page 936 bytes; throws TextError for a character code page 936 lacks.
  void Text(const QString& text);

  const std::string& Bytes() const { return bytes_; }

 private:
  std::string bytes_;
};

// Reads the stream; every read is checked against what remains (FormatError when short).
class TreeDataReader {
 public:
  explicit TreeDataReader(std::string_view bytes) : bytes_(bytes) {}

  std::uint8_t Byte();
  std::uint16_t Word();
  std::int32_t Int32();
  std::string String();
  QString Text();
  std::size_t Remaining() const { return bytes_.size() - pos_; }
  std::size_t Position() const { return pos_; }

 private:
  std::string_view Take(std::size_t count);

  std::string_view bytes_;
  std::size_t pos_ = 0;
};

// The binary property "Data" in which the tree stores all its nodes.
class TDCTreeStream {
 public:
  // Deepest node nesting the reader accepts.
  static constexpr int kMaxDepth = 256;

  static std::string Write(TDCTreeCore& tree);
  // An empty stream leaves the tree as it is. A stream that cannot be read whole (truncated,
  // unknown class, property type or enumeration name, counts beyond its length, nesting too
  // deep) raises FormatError or ControlError and leaves the tree as it was.
  static void Read(TDCTreeCore& tree, std::string_view bytes);

  // Legacy properties that stored forms may carry; read, never written.
  static void ReadCheckBoxes(TDCTreeCore& tree, bool value);
  static void ReadSelectDelay(TDCTreeCore& tree, std::int32_t value);

 private:
  static void WriteNodes(TDCTreeCore& tree, TreeDataWriter& writer, TDCTreeNode* parent);
  static void WriteProperties(TDCTreeCore& tree, TreeDataWriter& writer, TDCTreeNode& node);
  static void ReadNodes(TDCTreeCore& tree, TreeDataReader& reader, TDCTreeNode* parent, int depth);
  static void ReadProperties(TreeDataReader& reader, TDCTreeNode& node);
  static void ReadInto(TDCTreeCore& tree, std::string_view bytes);
};

}  // namespace tolvaren
