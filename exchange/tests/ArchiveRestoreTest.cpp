/*
 * Drives TQXBackupFile restores against archives built byte by byte with Bytes and FileEntry, and
 * against archives its own packer writes. The layout built here is a length-prefixed name, a
 * 32-bit DOS date, the EC2 segment mark, length-prefixed blocks and a zero that closes the
 * segment. A further zero, where the next name's length would be, ends the archive. CorruptTest
 * adds one intact archive and a keep.txt that exists beforehand. Every corrupt case checks that a
 * refusal leaves the destination tree exactly as it was.
 */
#include <gtest/gtest.h>

#include <limits>
#include <stdexcept>

#include "exchange/archive/BackupFile.h"
#include "exchange/archive/StoredName.h"
#include "exchange/tests/ArchiveTestSupport.h"

namespace tolvaren::archive::test {
namespace {

using RestoreTest = ArchiveTest;

// A file entry with its content in one compressed block (none when empty).
Bytes& FileEntry(Bytes& bytes, std::string_view name, std::string_view content) {
  // The date is the signed form of kTime. Empty content writes no block, so the segment is just
  // the mark and the closing zero.
  bytes.Text(name).Int32(static_cast<std::int32_t>(kTime)).SegmentMark();
  if (!content.empty()) {
    // Level 1 gives the bytes a fresh zlib stream at that level gives. The whole content becomes
    // one block, so callers keep it small enough to inflate within 16384 bytes.
    const std::string stream = Deflate(content, 1);
    bytes.Int32(static_cast<std::int32_t>(stream.size())).Raw(stream);
  }
  // Closes the segment only; callers append one more Int32(0) after the last entry to end the
  // archive.
  return bytes.Int32(0);
}

TEST_F(RestoreTest, WindowsFormNameRestoresAsItsFileName) {
  Bytes bytes;
  bytes.Header("Dravel By Merriwen", 5, 1);
  // The trailing zero stands where the next name's length would be, and it ends the archive.
  FileEntry(bytes, "c:\\send\\vuvexdata.mdb", "hello").Int32(0);
  WriteAll(root_ / "a.gdt", bytes.Str());

  TQXBackupFile unpacker;
  std::vector<fs::path> restored;
  unpacker.SetOnFileRestored([&](const fs::path& file) { restored.push_back(file); });
  ASSERT_TRUE(unpacker.DoRestore(root_ / "a.gdt", root_ / "dest"));
  // Without full-path restore only the last component of the stored name is kept, so the drive and
  // folder are dropped.
  EXPECT_EQ(Tree(root_ / "dest"), (std::map<std::string, std::string>{{"vuvexdata.mdb", "hello"}}));
  // The restored file takes the date stored in the archive, not the time of the restore.
  EXPECT_EQ(DosFileTime(root_ / "dest" / "vuvexdata.mdb"), kTime);
  EXPECT_EQ(restored, (std::vector<fs::path>{root_ / "dest" / "vuvexdata.mdb"}));
  EXPECT_EQ(unpacker.FilesRestored(), 1);

  // The same unpacker is reused. With full path on, the folders after the drive letter are
  // recreated under the destination.
  unpacker.SetRestoreFullPath(true);
  ASSERT_TRUE(unpacker.DoRestore(root_ / "a.gdt", root_ / "full"));
  EXPECT_EQ(Tree(root_ / "full"),
            (std::map<std::string, std::string>{{"send/vuvexdata.mdb", "hello"}}));
}

// RestoreTarget maps a stored name to a path under the destination or throws ArchiveError. Plain
// mode keeps the last component; full mode keeps the components after a drive or root and refuses
// any '..'.
TEST(StoredNames, TargetsStayInsideTheDestination) {
  struct Case {
    const char* stored;
    const char* plain;  // nullptr: refused
    const char* full;
  };
  // Each row gives a stored name and its expected relative target in plain and in full mode. For
  // example, c:\send\..\..\x keeps x in plain mode, but in full mode the two '..' would climb out
  // of /d, so it is refused. Names ending in a separator, '.', '..', a bare drive or nothing leave
  // no file name and are refused in both modes.
  const Case cases[] = {
      {"c:\\send\\vuvexdata.mdb", "vuvexdata.mdb", "send/vuvexdata.mdb"},
      {"\\home\\u\\a.txt", "a.txt", "home/u/a.txt"},
      {"/etc/passwd", "passwd", "etc/passwd"},
      {"\\\\server\\share\\a.txt", "a.txt", "server/share/a.txt"},
      {"c:a.txt", "a.txt", "a.txt"},
      {"a.txt", "a.txt", "a.txt"},
      {"c:\\send\\.\\x", "x", "send/x"},
      {"..\\..\\etc\\passwd", "passwd", nullptr},
      {"c:\\send\\..\\..\\x", "x", nullptr},
      {"a/../../b", "b", nullptr},
      {"c:\\send\\", nullptr, nullptr},
      {"c:\\send\\..", nullptr, nullptr},
      {".", nullptr, nullptr},
      {"c:", nullptr, nullptr},
      {"", nullptr, nullptr},
  };
  const fs::path dest = "/d";
  for (const auto& c : cases) {
    for (const bool full : {false, true}) {
      const char* expected = full ? c.full : c.plain;
      if (expected) {
        EXPECT_EQ(RestoreTarget(c.stored, dest, full), dest / expected) << c.stored;
      } else {
        EXPECT_THROW(RestoreTarget(c.stored, dest, full), ArchiveError) << c.stored << full;
      }
    }
  }
  // A name with an embedded NUL is refused. The three-byte string_view keeps the NUL that a C
  // string would cut off.
  EXPECT_THROW(RestoreTarget(std::string_view("a\0b", 3), dest, false), ArchiveError);
}

TEST_F(RestoreTest, RandomTreesRoundTrip) {
  // Six fixed seeds make each random tree reproducible, and SCOPED_TRACE names the seed in any
  // failure.
  for (std::uint32_t seed = 1; seed <= 6; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    const fs::path src = root_ / ("src" + std::to_string(seed));
    const char* names[] = {"a", "表", "b.txt", "名册.mdb", "c d", "e.bin"};
    // Sizes sit on both sides of 16384, the largest block, and some span several blocks, so files
    // split across blocks and volumes.
    const std::size_t sizes[] = {0, 1, 16383, 16384, 16385, 40000, 70001};
    const int fileCount = 3 + static_cast<int>(random() % 6);
    for (int i = 0; i < fileCount; ++i) {
      fs::path path = src;
      // Zero to two folder levels come from the same names. Files add '_' and their index, so no
      // file shares a path with another file or with a folder.
      for (int depth = static_cast<int>(random() % 3); depth > 0; --depth)
        path /= names[random() % 6];
      path /= std::string(names[random() % 6]) + "_" + std::to_string(i);
      const std::size_t size = sizes[random() % 7];
      // Random bytes barely compress while TextBytes compresses well, so both kinds of content are
      // exercised.
      WriteAll(path, random() % 2 ? RandomBytes(size, random()) : TextBytes(size, random()));
    }
    TQXBackupFile packer;
    // The level is one of the values 0 to 3, and the file-ID setting is on or off at random.
    packer.SetCompressionLevel(static_cast<TCompressionLevel>(random() % 4));
    packer.SetSaveFileID(random() % 2);
    const std::int64_t maxSizes[] = {0, kMinVolumeSize, 50000};
    // seed % 3 picks no limit for seeds 3 and 6, the smallest volume size for 1 and 4, and 50000
    // bytes for 2 and 5.
    packer.SetMaxSize(maxSizes[seed % 3]);
    // The callback leaves the flag as the packer set it, so volume changes need no answer from a
    // user.
    packer.SetOnNeedDisk([](int, bool&) {});
    const fs::path archive = root_ / ("a" + std::to_string(seed) + ".gdt");
    // The tree only matches after restore if ' /s' also takes in the files in subfolders.
    ASSERT_TRUE(packer.BackupFile((src / "*.*").string() + " /s", archive));

    TQXBackupFile unpacker;
    unpacker.SetRestoreFullPath(true);
    unpacker.SetOnNeedDisk([](int, bool&) {});
    const fs::path dest = root_ / ("dest" + std::to_string(seed));
    ASSERT_TRUE(unpacker.DoRestore(archive, dest));
    // A full-path restore recreates the source's absolute path, minus its root, under the
    // destination.
    const fs::path restored = dest / src.relative_path();
    EXPECT_EQ(Tree(restored), Tree(src));
    EXPECT_EQ(unpacker.FilesRestored(), fileCount);
    // Each restored file must carry the DOS time of its source file.
    for (const auto& entry : fs::recursive_directory_iterator(src)) {
      if (!entry.is_regular_file()) continue;
      EXPECT_EQ(DosFileTime(restored / fs::relative(entry.path(), src)), DosFileTime(entry.path()));
    }
  }
}

TEST_F(RestoreTest, StreamRoundTrip) {
  WriteAll(root_ / "in" / "x.txt", TextBytes(30000, 9));
  std::stringstream stream;
  TQXBackupFile file;
  // The backup writes into the stream and the restore reads the same stream back, both named
  // ':STREAM'.
  file.SetStream(&stream);
  ASSERT_TRUE(file.BackupFile((root_ / "in" / "x.txt").string(), ":STREAM"));
  ASSERT_TRUE(file.DoRestore(":STREAM", root_ / "dest"));
  EXPECT_EQ(Tree(root_ / "dest"), Tree(root_ / "in"));
}

// A small archive with folders, two files and the target of a file that was there before.
class CorruptTest : public ArchiveTest {
 protected:
  void SetUp() override {
    ArchiveTest::SetUp();
    Bytes bytes;
    bytes.Header("T", 30, 3);
    FileEntry(bytes, "c:\\send\\sub\\one.txt", "first file content");
    FileEntry(bytes, "c:\\send\\keep.txt", "new content");
    // Empty content gives a bare segment, and the extra zero after it ends the archive.
    FileEntry(bytes, "c:\\send\\empty", "").Int32(0);
    archive_ = bytes.Str();
    // keep.txt exists beforehand, so a refused restore must leave 'old content' and a successful
    // one replaces it.
    WriteAll(root_ / "dest" / "send" / "keep.txt", "old content");
    before_ = Tree(root_ / "dest");
  }

  // Restores bytes and checks that a refusal leaves the destination as it was; the restored
  // tree, or nullopt when refused.
  std::optional<std::map<std::string, std::string>> RestoreLeavesNothingHalfWritten(
      const std::string& bytes) {
    WriteAll(root_ / "bad.gdt", bytes);
    TQXBackupFile unpacker;
    unpacker.SetRestoreFullPath(true);
    // result stays false when DoRestore throws, so an exception counts as a refusal.
    bool result = false;
    try {
      result = unpacker.DoRestore(root_ / "bad.gdt", root_ / "dest");
    } catch (const ArchiveError&) {
      // A thrown ArchiveError must also be kept for LastError.
      EXPECT_TRUE(unpacker.LastError());
    }
    const auto after = Tree(root_ / "dest");
    for (const auto& [name, content] : after) {
      // A name starting with '.' would be a temporary file left by an interrupted write.
      EXPECT_NE(fs::path(name).filename().string()[0], '.') << "temporary file left: " << name;
    }
    if (!result) {
      EXPECT_EQ(after, before_);
      return std::nullopt;
    }
    // After a successful restore the destination is reset to its starting state, so the next call
    // in a loop starts from before_.
    fs::remove_all(root_ / "dest");
    WriteAll(root_ / "dest" / "send" / "keep.txt", "old content");
    return after;
  }

  std::string archive_;
  std::map<std::string, std::string> before_;
};

TEST_F(CorruptTest, IntactArchiveRestores) {
  EXPECT_EQ(RestoreLeavesNothingHalfWritten(archive_),
            (std::map<std::string, std::string>{{"send/empty", ""},
                                                {"send/keep.txt", "new content"},
                                                {"send/sub/one.txt", "first file content"}}));
}

TEST_F(CorruptTest, TruncationAnywhereIsRefused) {
  // Every proper prefix, from empty to one byte short, must be refused. The full length is left
  // out because it is the intact archive.
  for (std::size_t length = 0; length < archive_.size(); ++length) {
    EXPECT_FALSE(RestoreLeavesNothingHalfWritten(archive_.substr(0, length))) << length;
  }
}

TEST_F(CorruptTest, BitFlipsNeverLeaveHalfWrittenFiles) {
  // A flip in a segment mark or a compressed block is refused, or (in the padding bits after
  // the last deflate code) changes nothing; a flip in the title, a name or a date gives
  // another archive that is still whole (or a date that names no moment, refused).
  const auto intact = RestoreLeavesNothingHalfWritten(archive_);
  // guarded marks each 4-byte mark and, when a block follows it, the block's 4-byte length and its
  // bytes.
  std::vector<bool> guarded(archive_.size(), false);
  for (std::size_t mark = archive_.find("EC2"); mark != std::string::npos;
       mark = archive_.find("EC2", mark + 1)) {
    std::size_t end = mark + 4;
    const auto n = static_cast<unsigned char>(archive_[end]);
    // Only the low byte of the length is read. A block of 20 bytes guards 4 + 4 + 20 = 28 bytes
    // from the mark. A zero there means an empty segment, and only the mark is guarded.
    if (n != 0) end += 4 + n;  // blocks here are short: the length fits its first byte
    std::fill(guarded.begin() + mark, guarded.begin() + end, true);
  }
  for (std::size_t pos = 0; pos < archive_.size(); ++pos) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string bytes = archive_;
      // Each of the 8 bits of every byte is flipped in turn, on a fresh copy.
      bytes[pos] = static_cast<char>(bytes[pos] ^ (1 << bit));
      const auto restored = RestoreLeavesNothingHalfWritten(bytes);
      // A flip in a guarded byte either fails or restores the same tree as the intact archive.
      // Flips elsewhere only have to leave nothing half-written, which the helper checks.
      if (guarded[pos] && restored) {
        EXPECT_EQ(restored, intact) << pos << ":" << bit;
      }
    }
  }
}

TEST_F(CorruptTest, MalformedFieldsAreRefusedWithTheirError) {
  const std::string block = Deflate("abc", 1);
  // A header with a total of 3 and one file; each case appends the fields under test.
  const auto header = [] { return Bytes().Header("", 3, 1); };
  struct Case {
    const char* what;
    std::string bytes;
    ArchiveErrorCode code;
  };
  // Each case is an archive with one flaw and the code it must raise. Negative or overlong name
  // and title lengths fail to read (ReadArchive). Counts, marks, blocks, volume records, names and
  // dates that read but break a rule are InvalidType.
  const Case cases[] = {
      {"negative name length", header().Int32(-5).Str(), ArchiveErrorCode::ReadArchive},
      {"name longer than the file", header().Int32(1000).Raw("abc").Str(),
       ArchiveErrorCode::ReadArchive},
      {"negative title length", Bytes().Text(kSignature).Int32(-1).Str(),
       ArchiveErrorCode::ReadArchive},
      {"negative file count", Bytes().Header("", 0, -1).Int32(0).Str(),
       ArchiveErrorCode::InvalidType},
      {"more files than counted",
       [] {
         Bytes b;
         b.Header("", 0, 0);
         // The header counts no files, yet an entry follows it.
         return FileEntry(b, "a", "").Int32(0).Str();
       }(),
       ArchiveErrorCode::InvalidType},
      {"bad segment mark",
       header().Text("a").Int32(0).Raw("EC3").Raw(std::string(1, '\0')).Int32(0).Int32(0).Str(),
       ArchiveErrorCode::InvalidType},
      {"minimum block length",
       header()
           .Text("a")
           .Int32(0)
           .SegmentMark()
           .Int32(std::numeric_limits<std::int32_t>::min())
           .Str(),
       ArchiveErrorCode::InvalidType},
      {"raw block over 16384",
       header()
           .Text("a")
           .Int32(0)
           .SegmentMark()
           .Int32(-16385)
           .Raw(std::string(16385, 'x'))
           .Int32(0)
           .Int32(0)
           .Str(),
       ArchiveErrorCode::InvalidType},
      {"compressed block over 16384",
       header()
           .Text("a")
           .Int32(0)
           .SegmentMark()
           .Int32(16385)
           .Raw(std::string(16385, 'x'))
           .Int32(0)
           .Int32(0)
           .Str(),
       ArchiveErrorCode::InvalidType},
      {"bytes after the zlib stream",
       header()
           .Text("a")
           .Int32(0)
           .SegmentMark()
           .Int32(static_cast<std::int32_t>(block.size() + 1))
           .Raw(block + "!")
           .Int32(0)
           .Int32(0)
           .Str(),
       ArchiveErrorCode::InvalidType},
      {"stream inflating beyond one block",
       [] {
         // 16385 copies of one letter deflate to a short block but inflate to one byte more than a
         // block may hold.
         const std::string big = Deflate(std::string(16385, 'x'), 1);
         return Bytes()
             .Header("", 0, 1)
             .Text("a")
             .Int32(0)
             .SegmentMark()
             .Int32(static_cast<std::int32_t>(big.size()))
             .Raw(big)
             .Int32(0)
             .Int32(0)
             .Str();
       }(),
       ArchiveErrorCode::InvalidType},
      {"volume record first", header().Text("NEXT:DISK001").Int32(0).Str(),
       ArchiveErrorCode::InvalidType},
      {"volume record malformed",
       [&] {
         Bytes b = header();
         // The record has a non-digit where the volume number goes.
         return FileEntry(b, "a", "abc").Text("NEXT:DISKx1").Str();
       }(),
       ArchiveErrorCode::InvalidType},
      {"volume record naming a volume already read",
       [&] {
         Bytes b = header();
         // The record points back to volume 000 instead of onward.
         return FileEntry(b, "a", "abc").Text("NEXT:DISK000").Str();
       }(),
       ArchiveErrorCode::InvalidType},
      {"name not code page 936",
       header().Text("\x81").Int32(0).SegmentMark().Int32(0).Int32(0).Str(),
       ArchiveErrorCode::InvalidType},
      {"month 13",
       [&] {
         Bytes b = header();
         // Clears the four month bits, 21 to 24, of kTime and sets them to 13.
         const auto month13 = static_cast<std::int32_t>(kTime & ~(15u << 21) | 13u << 21);
         return b.Text("a").Int32(month13).SegmentMark().Int32(0).Int32(0).Str();
       }(),
       ArchiveErrorCode::InvalidType},
      {"every bit of the date-time set (month 15)",
       [&] {
         Bytes b = header();
         // -1 sets all 32 bits, so the month bits read 15.
         return b.Text("a").Int32(-1).SegmentMark().Int32(0).Int32(0).Str();
       }(),
       ArchiveErrorCode::InvalidType},
      {"traversal",
       [&] {
         Bytes b = header();
         // In full mode this would land at root_/evil.txt: into send, then up twice, out of dest.
         return FileEntry(b, "c:\\send\\..\\..\\evil.txt", "abc").Int32(0).Str();
       }(),
       ArchiveErrorCode::InvalidType},
  };
  for (const auto& c : cases) {
    WriteAll(root_ / "bad.gdt", c.bytes);
    TQXBackupFile unpacker;
    unpacker.SetRestoreFullPath(true);
    try {
      unpacker.DoRestore(root_ / "bad.gdt", root_ / "dest");
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const ArchiveError& e) {
      EXPECT_EQ(e.Code(), c.code) << c.what << ": " << e.what();
    }
    // Restore reports the same refusal as false instead of throwing.
    EXPECT_FALSE(unpacker.Restore(root_ / "bad.gdt", root_ / "dest")) << c.what;
    EXPECT_EQ(Tree(root_ / "dest"), before_) << c.what;
    // The traversal target outside dest must not appear, whichever case runs.
    EXPECT_FALSE(fs::exists(root_ / "evil.txt"));
  }
  // Corrupt archives raise errors but put no message on the headless UI.
  EXPECT_TRUE(ui_->Messages().empty());
}

TEST_F(CorruptTest, OtherSignatureGivesFalseWithoutMessage) {
  WriteAll(root_ / "other.gdt", Bytes().Text("2.0[ another ]").Int32(0).Str());
  TQXBackupFile unpacker;
  // Another signature text is simply not an archive of this kind: false, and no message.
  EXPECT_FALSE(unpacker.DoRestore(root_ / "other.gdt", root_ / "dest"));
  EXPECT_FALSE(unpacker.DoRestore(root_ / "missing.gdt", root_ / "dest"));
  // Only the missing file produces a message.
  ASSERT_EQ(ui_->Messages().size(), 1u);  // only the missing archive
  EXPECT_EQ(ui_->Messages()[0].text, "不能读取压缩文件");
  EXPECT_EQ(Tree(root_ / "dest"), before_);
  // An empty destination throws even for an archive with another signature, so it is checked
  // before the signature can give false.
  EXPECT_THROW(unpacker.DoRestore(root_ / "other.gdt", ""), std::invalid_argument);
  EXPECT_FALSE(unpacker.Restore(root_ / "other.gdt", ""));
}

TEST_F(CorruptTest, MultiVolumeSetWithMissingOrTruncatedVolume) {
  // 40000 random bytes hardly compress, so at the smallest volume size the set spans several
  // files.
  WriteAll(root_ / "in" / "big.bin", RandomBytes(40000, 2));
  TQXBackupFile packer;
  packer.SetMaxSize(kMinVolumeSize);
  packer.SetOnNeedDisk([](int, bool&) {});
  ASSERT_TRUE(packer.BackupFile((root_ / "in" / "big.bin").string(), root_ / "set.gdt"));
  const std::string second = ReadAll(root_ / "set.002");

  TQXBackupFile unpacker;
  std::vector<int> asked;
  unpacker.SetOnNeedDisk([&](int disk, bool&) { asked.push_back(disk); });
  ASSERT_TRUE(unpacker.DoRestore(root_ / "set.gdt", root_ / "ok"));
  // The callback is called once per further volume, numbers 1 to 3.
  EXPECT_EQ(asked, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(Tree(root_ / "ok"), Tree(root_ / "in"));

  // A missing volume: the user is asked until he gives up.
  fs::rename(root_ / "set.002", root_ / "elsewhere");
  int asks = 0;
  // ++asks < 3 lets the first two asks continue and stops at the third, so the restore gives up
  // after exactly 3 asks.
  unpacker.SetOnNeedDisk([&](int, bool& cont) { cont = ++asks < 3; });
  EXPECT_FALSE(unpacker.DoRestore(root_ / "set.gdt", root_ / "dest"));
  EXPECT_EQ(asks, 3);
  EXPECT_EQ(Tree(root_ / "dest"), before_);

  // A truncated volume.
  unpacker.SetOnNeedDisk([](int, bool&) {});
  for (const std::size_t length :
       {0ul, 3ul, 4ul, 7ul, 8ul, 100ul, 16391ul, 16392ul, 16395ul, 16400ul}) {
    WriteAll(root_ / "set.002", second.substr(0, length));
    EXPECT_THROW(unpacker.DoRestore(root_ / "set.gdt", root_ / "dest"), ArchiveError) << length;
    EXPECT_EQ(Tree(root_ / "dest"), before_);
  }
}

// Each volume record names the next volume by its digits; they need not count up by one.
TEST_F(CorruptTest, VolumesFollowTheDigitsOfTheirRecords) {
  WriteAll(root_ / "in" / "big.bin", RandomBytes(40000, 3));
  TQXBackupFile packer;
  packer.SetMaxSize(kMinVolumeSize);
  packer.SetOnNeedDisk([](int, bool&) {});
  ASSERT_TRUE(packer.BackupFile((root_ / "in" / "big.bin").string(), root_ / "set.gdt"));
  std::string first = ReadAll(root_ / "set.gdt");
  // The replacement is the same 12 characters long, so the record's length prefix stays correct.
  const auto record = first.find("NEXT:DISK001");
  ASSERT_NE(record, std::string::npos);
  first.replace(record, 12, "NEXT:DISK007");
  WriteAll(root_ / "set.gdt", first);
  fs::rename(root_ / "set.001", root_ / "set.007");

  TQXBackupFile unpacker;
  std::vector<int> asked;
  unpacker.SetOnNeedDisk([&](int disk, bool&) { asked.push_back(disk); });
  ASSERT_TRUE(unpacker.DoRestore(root_ / "set.gdt", root_ / "ok"));
  // Volume 7 is asked for as its record says, then 2 and 3 as the records in the later volumes
  // say.
  EXPECT_EQ(asked, (std::vector<int>{7, 2, 3}));
  EXPECT_EQ(Tree(root_ / "ok"), Tree(root_ / "in"));
}

TEST_F(RestoreTest, RestoreModesDecideByExistenceAndDate) {
  // The stubbed file time makes older.txt one unit older than the archive's date and newer.txt one
  // unit newer.
  constexpr std::uint32_t kOlder = kTime - 1, kNewer = kTime + 1;
  Bytes bytes;
  bytes.Header("", 9, 3);
  FileEntry(bytes, "c:\\x\\missing.txt", "new");
  FileEntry(bytes, "c:\\x\\older.txt", "new");
  FileEntry(bytes, "c:\\x\\newer.txt", "new").Int32(0);
  WriteAll(root_ / "a.gdt", bytes.Str());
  struct Case {
    TRestoreMode mode;
    std::map<std::string, std::string> expected;
  };
  // rmAll writes everything. rmNoOverwrite writes only absent files, and rmNewer skips a present
  // file that is newer. rmExisting writes only present files, and rmExistingNewer writes only
  // present files that are older.
  const Case cases[] = {
      {TRestoreMode::rmAll, {{"missing.txt", "new"}, {"older.txt", "new"}, {"newer.txt", "new"}}},
      {TRestoreMode::rmNoOverwrite,
       {{"missing.txt", "new"}, {"older.txt", "old"}, {"newer.txt", "old"}}},
      {TRestoreMode::rmNewer, {{"missing.txt", "new"}, {"older.txt", "new"}, {"newer.txt", "old"}}},
      {TRestoreMode::rmExisting, {{"older.txt", "new"}, {"newer.txt", "new"}}},
      {TRestoreMode::rmExistingNewer, {{"older.txt", "new"}, {"newer.txt", "old"}}},
  };
  for (const auto& c : cases) {
    fs::remove_all(root_ / "dest");
    WriteAll(root_ / "dest" / "older.txt", "old");
    WriteAll(root_ / "dest" / "newer.txt", "old");
    TQXBackupFile unpacker;
    unpacker.SetRestoreMode(c.mode);
    unpacker.SetFileTimeFunction([&](const fs::path& file) -> std::optional<std::uint32_t> {
      return file.filename() == "older.txt" ? kOlder : kNewer;
    });
    ASSERT_TRUE(unpacker.DoRestore(root_ / "a.gdt", root_ / "dest"));
    EXPECT_EQ(Tree(root_ / "dest"), c.expected) << static_cast<int>(c.mode);
  }
}

TEST_F(RestoreTest, RestoreFileEventRenamesOrVetoesAndTheListIsNeverRestored) {
  WriteAll(root_ / "in" / "a.txt", "A");
  WriteAll(root_ / "in" / "b.txt", "B");
  TQXBackupFile packer;
  packer.SetSaveFileID(true);
  ASSERT_TRUE(packer.BackupFile((root_ / "in" / "*.txt").string(), root_ / "x.gdt"));

  TQXBackupFile unpacker;
  std::vector<std::int32_t> dates;
  // The callback can change the target in place, clear extract to skip the file, and sees the
  // stored date.
  unpacker.SetOnRestoreFile([&](fs::path& target, bool& extract, std::int32_t date) {
    dates.push_back(date);
    if (target.filename() == "a.txt") target.replace_filename("renamed.txt");
    if (target.filename() == "b.txt") extract = false;
  });
  ASSERT_TRUE(unpacker.DoRestore(root_ / "x.gdt", root_ / "dest"));
  EXPECT_EQ(Tree(root_ / "dest"), (std::map<std::string, std::string>{{"renamed.txt", "A"}}));
  // The callback runs twice, once per file, even with SaveFileID set.
  EXPECT_EQ(dates.size(), 2u);
  EXPECT_EQ(static_cast<std::uint32_t>(dates[0]), DosFileTime(root_ / "in" / "a.txt"));
}

// The limit bounds the bytes of all the files of a restore: an archive holding exactly that
// much restores, one byte more is refused and leaves nothing.
TEST_F(RestoreTest, TheRestoreLimitIsTheMostBytesRestored) {
  struct Case {
    const char* second;
    bool restores;
  };
  // 5 + 3 = 8 bytes fits the limit of 8 exactly; 5 + 4 = 9 is one over.
  for (const Case& c : {Case{"abc", true}, Case{"abcd", false}}) {
    Bytes bytes;
    bytes.Header("", 1000, 2);
    FileEntry(bytes, "c:\\x\\a.txt", "hello");
    FileEntry(bytes, "c:\\x\\b.txt", c.second).Int32(0);
    WriteAll(root_ / "a.gdt", bytes.Str());
    fs::remove_all(root_ / "dest");
    TQXBackupFile unpacker;
    unpacker.SetRestoreLimit(8);
    if (c.restores) {
      EXPECT_TRUE(unpacker.DoRestore(root_ / "a.gdt", root_ / "dest"));
      EXPECT_EQ(Tree(root_ / "dest"),
                (std::map<std::string, std::string>{{"a.txt", "hello"}, {"b.txt", "abc"}}));
    } else {
      try {
        unpacker.DoRestore(root_ / "a.gdt", root_ / "dest");
        ADD_FAILURE() << c.second << ": accepted";
      } catch (const ArchiveError& e) {
        EXPECT_NE(std::string(e.what()).find("more than may be restored"), std::string::npos)
            << e.what();
      }
      // The refused restore leaves not even the destination folder, although a.txt came first and
      // fit.
      EXPECT_FALSE(fs::exists(root_ / "dest"));
    }
  }
}

TEST_F(RestoreTest, CancelledRestoreChangesNothing) {
  WriteAll(root_ / "in" / "a.txt", TextBytes(50000, 1));
  WriteAll(root_ / "in" / "b.txt", TextBytes(50000, 2));
  TQXBackupFile packer;
  ASSERT_TRUE(packer.BackupFile((root_ / "in" / "*.txt").string(), root_ / "x.gdt"));
  TQXBackupFile unpacker;
  int blocks = 0;
  // ++blocks < 6 cancels at the sixth progress call, partway through 100000 bytes of text.
  unpacker.SetOnProgress([&](const std::string&, int, bool& cont) { cont = ++blocks < 6; });
  EXPECT_FALSE(unpacker.DoRestore(root_ / "x.gdt", root_ / "dest"));
  EXPECT_FALSE(fs::exists(root_ / "dest"));
  // A cancel is not an error, so LastError stays empty.
  EXPECT_FALSE(unpacker.LastError());
}

TEST_F(RestoreTest, IsBackupFileReadsOnlyTheSignature) {
  struct Case {
    const char* what;
    std::string bytes;
    bool expected;
  };
  // Only a file that starts with the length-prefixed signature counts; nothing after it has to be
  // present.
  const Case cases[] = {
      {"signature only", Bytes().Text(kSignature).Str(), true},
      {"length 0", Bytes().Int32(0).Raw(kSignature).Str(), false},
      {"length 200", Bytes().Int32(200).Raw(kSignature).Raw(std::string(200, ' ')).Str(), false},
      {"other text", Bytes().Text("1.0[ Dravel Backup Programmer By Merriwen ]!").Str(), false},
      {"short", Bytes().Int32(43).Raw("1.0[").Str(), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    WriteAll(root_ / "f", c.bytes);
    EXPECT_EQ(TQXBackupFile::IsBackupFile(root_ / "f"), c.expected) << c.what;
  }
  EXPECT_FALSE(TQXBackupFile::IsBackupFile(root_ / "missing"));
  // A missing path and a folder both give false.
  EXPECT_FALSE(TQXBackupFile::IsBackupFile(root_));
}

}  // namespace
}  // namespace tolvaren::archive::test
