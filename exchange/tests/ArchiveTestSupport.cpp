/*
 * Supplies the shared test fixture and a separate reader of the volume layout, so tests can check
 * what the packer wrote without using the unpacker. ParseVolume walks a volume with Int32At,
 * BytesAt and Segment. All three advance one shared position and throw runtime_error when the
 * bytes run out. InflateBlock and Deflate wrap zlib for single blocks. ArchiveTest gives each test
 * a fresh temporary folder and a headless UI bound through a CallScope, and Tree turns a folder
 * into a map for comparisons.
 */
#include "exchange/tests/ArchiveTestSupport.h"

#include <unistd.h>
#include <zlib.h>

#include <chrono>

namespace tolvaren::archive::test {

namespace {

// Reads a little-endian 32-bit value: bytes 05 00 00 00 give 5, and FF FF FF FF give -1 after the
// cast.
std::int32_t Int32At(const std::string& bytes, std::size_t& pos) {
  if (pos + 4 > bytes.size()) throw std::runtime_error("short volume");
  std::uint32_t u = 0;
  for (int i = 3; i >= 0; --i) u = u << 8 | static_cast<unsigned char>(bytes[pos + i]);
  pos += 4;
  return static_cast<std::int32_t>(u);
}

std::string BytesAt(const std::string& bytes, std::size_t& pos, std::size_t n) {
  if (pos + n > bytes.size()) throw std::runtime_error("short volume");
  std::string out = bytes.substr(pos, n);
  pos += n;
  return out;
}

std::vector<Block> Segment(const std::string& bytes, std::size_t& pos) {
  // A segment must start with the 4-byte mark, including its NUL. Blocks then follow until a zero
  // length. A negative length still covers |n| bytes, and the Block keeps n with its sign.
  if (BytesAt(bytes, pos, 4) != std::string("EC2\0", 4)) throw std::runtime_error("no mark");
  std::vector<Block> blocks;
  while (const std::int32_t n = Int32At(bytes, pos)) {
    blocks.push_back({n, BytesAt(bytes, pos, static_cast<std::size_t>(n < 0 ? -n : n))});
  }
  return blocks;
}

}  // namespace

std::vector<Entry> ParseVolume(const std::string& bytes, bool withHeader, bool* ended) {
  std::size_t pos = 0;
  std::vector<Entry> entries;
  *ended = false;
  if (withHeader) {
    // With a header, skips the signature text, the title text and then the two 32-bit counts.
    BytesAt(bytes, pos, static_cast<std::size_t>(Int32At(bytes, pos)));
    BytesAt(bytes, pos, static_cast<std::size_t>(Int32At(bytes, pos)));
    pos += 8;
  } else {
    // A later volume starts mid-entry with the rest of a segment, kept under a placeholder name.
    entries.push_back({"(continued)", 0, {Segment(bytes, pos)}});
  }
  while (pos < bytes.size()) {
    const std::int32_t length = Int32At(bytes, pos);
    // A zero where a name length would be ends the archive, and ended reports it.
    if (length == 0) {
      *ended = true;
      break;
    }
    Entry entry{BytesAt(bytes, pos, static_cast<std::size_t>(length)), 0, {}};
    // A NEXT:DISK record ends this volume and has no date or segment.
    if (entry.name.rfind("NEXT:DISK", 0) == 0) {
      entries.push_back(entry);
      break;
    }
    entry.date = static_cast<std::uint32_t>(Int32At(bytes, pos));
    entry.segments.push_back(Segment(bytes, pos));
    entries.push_back(entry);
  }
  return entries;
}

std::string InflateBlock(const std::string& compressed) {
  z_stream stream{};
  EXPECT_EQ(inflateInit(&stream), Z_OK);
  // With Z_FINISH and a 16384-byte buffer, a stream that inflates to more cannot reach
  // Z_STREAM_END.
  std::string out(16384, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  const int result = inflate(&stream, Z_FINISH);
  EXPECT_EQ(result, Z_STREAM_END) << "not one complete zlib stream";
  EXPECT_EQ(stream.avail_in, 0u) << "bytes after the zlib stream";
  out.resize(out.size() - stream.avail_out);
  inflateEnd(&stream);
  return out;
}

std::string Deflate(std::string_view source, int level) {
  uLongf size = compressBound(static_cast<uLong>(source.size()));
  std::string out(size, '\0');
  EXPECT_EQ(compress2(reinterpret_cast<Bytef*>(out.data()), &size,
                      reinterpret_cast<const Bytef*>(source.data()),
                      static_cast<uLong>(source.size()), level),
            Z_OK);
  out.resize(size);
  return out;
}

void ArchiveTest::SetUp() {
  // The process id and a steady-clock tick keep parallel runs from sharing a folder.
  const auto stamp = std::chrono::steady_clock::now().time_since_epoch().count();
  root_ = fs::temp_directory_path() /
          ("tolvaren-archive-" + std::to_string(::getpid()) + "-" + std::to_string(stamp));
  fs::create_directories(root_);
  ui_ = std::make_shared<HeadlessUiHost>();
  call_ = std::make_unique<testsupport::CallScope>(nullptr, ui_);
}

void ArchiveTest::TearDown() {
  // The call scope ends first. remove_all takes an error_code so that a leftover file cannot throw
  // from TearDown.
  call_.reset();
  std::error_code error;
  fs::remove_all(root_, error);
}

void ArchiveTest::FixNamesAndTimes(TQXBackupFile& file) const {
  file.SetStoredNameFunction(
      [](const fs::path& path) { return "c:\\send\\" + path.filename().string(); });
  file.SetFileTimeFunction([](const fs::path&) { return std::optional<std::uint32_t>(kTime); });
}

std::map<std::string, std::string> Tree(const fs::path& dir) {
  std::map<std::string, std::string> tree;
  if (!fs::exists(dir)) return tree;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (entry.is_regular_file()) {
      tree[fs::relative(entry.path(), dir).string()] = ReadAll(entry.path());
    } else if (entry.is_directory() && fs::is_empty(entry.path())) {
      tree[fs::relative(entry.path(), dir).string() + "/"] = "";
    }
  }
  return tree;
}

}  // namespace tolvaren::archive::test
