#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "exchange/archive/BackupFile.h"
#include "foundation/seams/HeadlessUiHost.h"
#include "testsupport/CallScope.h"

namespace tolvaren::archive::test {

namespace fs = std::filesystem;

// 2002-11-14 10:30:00 in the DOS form.
inline constexpr std::uint32_t kTime = 0x2D6E53C0u;

inline std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteAll(const fs::path& path, std::string_view bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string RandomBytes(std::size_t size, std::uint32_t seed) {
  std::mt19937 random(seed);
  std::string bytes(size, '\0');
  for (auto& b : bytes) b = static_cast<char>(random());
  return bytes;
}

// Text that compresses well but not to nothing.
inline std::string TextBytes(std::size_t size, std::uint32_t seed) {
  static const char* words[] = {"姓名 ", "部门 ", "roster ", "1998-07-01 ", "\r\n", "工资 ", "42 "};
  std::mt19937 random(seed);
  std::string text;
  while (text.size() < size) text += words[random() % 7];
  text.resize(size);
  return text;
}

// The expected bytes of an archive, written field by field.
class Bytes {
 public:
  Bytes& Int32(std::int32_t value) {
    const auto u = static_cast<std::uint32_t>(value);
    for (int shift = 0; shift < 32; shift += 8) bytes_.push_back(static_cast<char>(u >> shift));
    return *this;
  }
  Bytes& Text(std::string_view text) {
    Int32(static_cast<std::int32_t>(text.size()));
    return Raw(text);
  }
  Bytes& Raw(std::string_view raw) {
    bytes_.append(raw);
    return *this;
  }
  Bytes& Header(std::string_view title, std::int32_t total, std::int32_t files) {
    return Text(kSignature).Text(title).Int32(total).Int32(files);
  }
  Bytes& SegmentMark() { return Raw(std::string_view("EC2\0", 4)); }
  const std::string& Str() const { return bytes_; }

 private:
  std::string bytes_;
};

// A second, independent reader of one volume, for checking what the packer wrote.
struct Block {
  std::int32_t n;
  std::string bytes;
};
struct Entry {
  std::string name;
  std::uint32_t date = 0;
  std::vector<std::vector<Block>> segments;
};
std::vector<Entry> ParseVolume(const std::string& bytes, bool withHeader, bool* ended);

// Inflates one block as the format requires; fails the test when it is not one complete
// zlib stream of at most 16384 bytes.
std::string InflateBlock(const std::string& compressed);

// Deflates like a fresh zlib stream at the given level, for byte-exact expectations.
std::string Deflate(std::string_view source, int level);

// A temporary folder, a headless user interface and a packer with fixed names and times.
class ArchiveTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Every stored name is "c:\send\" + the file's name; every time is kTime.
  void FixNamesAndTimes(TQXBackupFile& file) const;

  fs::path root_;
  std::shared_ptr<HeadlessUiHost> ui_;
  std::unique_ptr<testsupport::CallScope> call_;
};

// Every regular file under dir with its contents, by relative path.
std::map<std::string, std::string> Tree(const fs::path& dir);

}  // namespace tolvaren::archive::test
