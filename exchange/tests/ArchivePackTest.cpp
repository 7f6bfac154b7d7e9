/*
 * Packs files with TQXBackupFile and compares the archive byte for byte against layouts built with
 * the Bytes() helper, or walks it with ParseVolume and InflateBlock. FixNamesAndTimes gives each
 * stored name the form c:\send\<name> and each file the time kTime, so the expected bytes do not
 * depend on the test folder. Data goes in blocks of 16384 source bytes, and each block has a
 * 32-bit length. A positive length means a zlib stream; a length of -16384 means the full block is
 * stored raw. The last tests cover MatchesMask and ExpandFileSpec, which pick the files a spec
 * names.
 */
#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "exchange/archive/BackupFile.h"
#include "exchange/archive/FileMasks.h"
#include "exchange/tests/ArchiveTestSupport.h"

namespace tolvaren::archive::test {
namespace {

using PackTest = ArchiveTest;

// An empty file still gets an entry, with its name and time and a segment mark. No block follows;
// a zero closes the segment and a second zero closes the archive. The header carries the title, a
// total size of 0 and a file count of 1.
TEST_F(PackTest, EmptyFileMakesTheSmallestArchive) {
  WriteAll(root_ / "in" / "empty.txt", "");
  TQXBackupFile packer;
  FixNamesAndTimes(packer);
  packer.SetBackupTitle("Dravel By Merriwen");
  ASSERT_TRUE(packer.BackupFile((root_ / "in" / "empty.txt").string(), root_ / "a.gdt"));

  const std::string expected = Bytes()
                                   .Header("Dravel By Merriwen", 0, 1)
                                   .Text("c:\\send\\empty.txt")
                                   .Int32(static_cast<std::int32_t>(kTime))
                                   .SegmentMark()
                                   .Int32(0)  // segment end
                                   .Int32(0)  // archive end
                                   .Str();
  EXPECT_EQ(ReadAll(root_ / "a.gdt"), expected);
  EXPECT_EQ(packer.FileCount(), 1);
  EXPECT_TRUE(TQXBackupFile::IsBackupFile(root_ / "a.gdt"));
  // Only the archive itself is left: no temporary volume, no file list.
  EXPECT_EQ(Tree(root_).size(), 2u);
}

// 20000 bytes make a full first block plus a tail of 20000 - 16384 = 3616 bytes.
TEST_F(PackTest, BlocksAreRawOnlyWhenTheCompressedFormDoesNotFit) {
  // 16384 random bytes do not compress into 16384; the 3616 after them do (stored deflate).
  const std::string data = RandomBytes(20000, 7);
  WriteAll(root_ / "r.bin", data);
  TQXBackupFile packer;
  FixNamesAndTimes(packer);
  ASSERT_TRUE(packer.BackupFile((root_ / "r.bin").string(), root_ / "a.gdt"));

  // The packer is left at its default level, and its output matches zlib level 1, so the tail is
  // compressed at that level.
  const std::string tail = Deflate(std::string_view(data).substr(16384), 1);
  const std::string expected = Bytes()
                                   .Header("", 20000, 1)
                                   .Text("c:\\send\\r.bin")
                                   .Int32(static_cast<std::int32_t>(kTime))
                                   .SegmentMark()
                                   .Int32(-16384)
                                   .Raw(std::string_view(data).substr(0, 16384))
                                   .Int32(static_cast<std::int32_t>(tail.size()))
                                   .Raw(tail)
                                   .Int32(0)
                                   .Int32(0)
                                   .Str();
  EXPECT_EQ(ReadAll(root_ / "a.gdt"), expected);
}

// Exactly 16384 bytes must make one block, not a full block followed by an empty one.
TEST_F(PackTest, FileOfExactlyOneBlockIsOneZlibStream) {
  const std::string data = TextBytes(16384, 3);
  WriteAll(root_ / "one.txt", data);
  struct Case {
    TCompressionLevel level;
    int zlibLevel;
  };
  // Each TCompressionLevel must give the same bytes as zlib at the paired level: clFastest 1,
  // clDefault -1 (zlib's default), clMax 9.
  for (const Case c : {Case{TCompressionLevel::clFastest, 1},
                       Case{TCompressionLevel::clDefault, -1}, Case{TCompressionLevel::clMax, 9}}) {
    TQXBackupFile packer;
    FixNamesAndTimes(packer);
    packer.SetCompressionLevel(c.level);
    ASSERT_TRUE(packer.BackupFile((root_ / "one.txt").string(), root_ / "a.gdt"));
    const std::string stream = Deflate(data, c.zlibLevel);
    const std::string expected = Bytes()
                                     .Header("", 16384, 1)
                                     .Text("c:\\send\\one.txt")
                                     .Int32(static_cast<std::int32_t>(kTime))
                                     .SegmentMark()
                                     .Int32(static_cast<std::int32_t>(stream.size()))
                                     .Raw(stream)
                                     .Int32(0)
                                     .Int32(0)
                                     .Str();
    EXPECT_EQ(ReadAll(root_ / "a.gdt"), expected) << c.zlibLevel;
  }
  // Level 0 never fits: the block is stored raw.
  TQXBackupFile packer;
  FixNamesAndTimes(packer);
  packer.SetCompressionLevel(TCompressionLevel::clNone);
  ASSERT_TRUE(packer.BackupFile((root_ / "one.txt").string(), root_ / "a.gdt"));
  // ParseVolume sets ended when it reads the closing record of the archive.
  bool ended = false;
  const auto entries = ParseVolume(ReadAll(root_ / "a.gdt"), true, &ended);
  ASSERT_EQ(entries.size(), 1u);
  ASSERT_EQ(entries[0].segments[0].size(), 1u);
  EXPECT_EQ(entries[0].segments[0][0].n, -16384);
}

// Packs a whole folder, named with a trailing "/", and restores each file from its blocks. The
// block count per file is ceil(size / 16384): 16383 gives 1, 16385 gives 2, 70000 gives 5 and
// 100000 gives 7.
TEST_F(PackTest, EveryCompressedBlockIsOneCompleteStreamOfItsSource) {
  // Sizes around the block size, in a mix of contents.
  std::map<std::string, std::string> sources = {
      {"a.txt", TextBytes(16383, 1)},      {"b.txt", TextBytes(16385, 2)},
      {"c.bin", RandomBytes(50000, 3)},    {"d.txt", TextBytes(100000, 4)},
      {"e.bin", std::string(70000, '\0')}, {"f.txt", "x"}};
  for (const auto& [name, data] : sources) WriteAll(root_ / "in" / name, data);
  TQXBackupFile packer;
  FixNamesAndTimes(packer);
  ASSERT_TRUE(packer.BackupFile((root_ / "in").string() + "/", root_ / "a.gdt"));

  bool ended = false;
  const auto entries = ParseVolume(ReadAll(root_ / "a.gdt"), true, &ended);
  EXPECT_TRUE(ended);
  ASSERT_EQ(entries.size(), sources.size());
  for (const auto& entry : entries) {
    // Stored names use '\' as the separator, so the file name starts after the last one.
    const std::string name = entry.name.substr(entry.name.rfind('\\') + 1);
    std::string restored;
    for (const auto& block : entry.segments.at(0)) {
      if (block.n > 0) {
        const std::string inflated = InflateBlock(block.bytes);
        // A compressed block never holds more than one block of source bytes, and its stream is
        // never longer than the block.
        EXPECT_LE(inflated.size(), 16384u);
        EXPECT_LE(block.bytes.size(), 16384u);
        restored += inflated;
      } else {
        EXPECT_EQ(block.n, -16384) << "only full blocks fail to fit";
        restored += block.bytes;
      }
    }
    // Every block but the last is a full one.
    const std::string& source = sources.at(name);
    // For example, "x" has size 1, so (1 + 16383) / 16384 = 1 block.
    EXPECT_EQ(entry.segments[0].size(), (source.size() + 16383) / 16384) << name;
    EXPECT_EQ(restored, source) << name;
  }
}

// No FixNamesAndTimes here, only a fixed time, so the stored name is the real absolute path. The
// title and the file name must both be stored in code page 936, not in UTF-8.
TEST_F(PackTest, StoredNamesAreCodePage936) {
  WriteAll(root_ / "花名册.mdb", "abc");
  TQXBackupFile packer;
  packer.SetFileTimeFunction([](const fs::path&) { return std::optional<std::uint32_t>(kTime); });
  packer.SetBackupTitle("发送");
  ASSERT_TRUE(packer.BackupFile((root_ / "花名册.mdb").string(), root_ / "a.gdt"));
  bool ended = false;
  const std::string bytes = ReadAll(root_ / "a.gdt");
  EXPECT_NE(bytes.find("\xB7\xA2\xCB\xCD"), std::string::npos);  // the title
  const auto entries = ParseVolume(bytes, true, &ended);
  ASSERT_EQ(entries.size(), 1u);
  // The full path, "/" written as "\".
  std::string expected = root_.string() + "/";
  for (char& c : expected) c = c == '/' ? '\\' : c;
  // Only the file's own name is non-ASCII, so the root path converts unchanged. The file name's
  // code page 936 bytes follow the '\'.
  EXPECT_EQ(entries[0].name, expected + "\xBB\xA8\xC3\xFB\xB2\xE1.mdb");
}

// SetSaveFileID adds a first entry named "FILE:LIST". It is one compressed block that lists each
// packed file as "name\ttime=size\r\n", in the order the files are packed.
TEST_F(PackTest, SaveFileIdPutsTheListFirst) {
  WriteAll(root_ / "in" / "a.txt", "12345");
  WriteAll(root_ / "in" / "b.txt", "");
  TQXBackupFile packer;
  FixNamesAndTimes(packer);
  packer.SetSaveFileID(true);
  ASSERT_TRUE(packer.BackupFile((root_ / "in" / "*.txt").string(), root_ / "a.gdt"));
  bool ended = false;
  const auto entries = ParseVolume(ReadAll(root_ / "a.gdt"), true, &ended);
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[0].name, "FILE:LIST");
  ASSERT_EQ(entries[0].segments[0].size(), 1u);
  EXPECT_EQ(InflateBlock(entries[0].segments[0][0].bytes),
            "c:\\send\\a.txt\t" + std::to_string(static_cast<std::int32_t>(kTime)) +
                "=5\r\nc:\\send\\b.txt\t" + std::to_string(static_cast<std::int32_t>(kTime)) +
                "=0\r\n");
  EXPECT_EQ(packer.FileCount(), 2);
  // The header counts the files, not the list.
  EXPECT_EQ(ReadAll(root_ / "a.gdt").substr(4 + 43 + 4 + 4, 4), Bytes().Int32(2).Str());
}

// Splits 40000 random bytes over volumes of kMinVolumeSize bytes. OnNeedDisk is called once for
// each new volume, numbered 1, 2, 3. The first volume keeps the header and entry start; each full
// block goes to its own volume.
TEST_F(PackTest, VolumesSplitAtTheVolumeSize) {
  const std::string data = RandomBytes(40000, 11);
  WriteAll(root_ / "big.bin", data);
  TQXBackupFile packer;
  FixNamesAndTimes(packer);
  packer.SetMaxSize(kMinVolumeSize);
  std::vector<int> disks;
  packer.SetOnNeedDisk([&](int disk, bool&) { disks.push_back(disk); });
  ASSERT_TRUE(packer.BackupFile((root_ / "big.bin").string(), root_ / "a.gdt"));
  EXPECT_EQ(disks, (std::vector<int>{1, 2, 3}));

  // The header leaves no room for a block in the first volume.
  EXPECT_EQ(ReadAll(root_ / "a.gdt"), Bytes()
                                          .Header("", 40000, 1)
                                          .Text("c:\\send\\big.bin")
                                          .Int32(static_cast<std::int32_t>(kTime))
                                          .SegmentMark()
                                          .Int32(0)
                                          .Text("NEXT:DISK001")
                                          .Str());
  // Volumes 1 and 2 each hold one raw block of 16384 bytes, taken at offset (disk - 1) * 16384.
  // Each ends with a zero and the record that names the next disk.
  for (int disk = 1; disk <= 2; ++disk) {
    const std::string volume = ReadAll(VolumePath(root_ / "a.gdt", disk));
    EXPECT_EQ(volume, Bytes()
                          .SegmentMark()
                          .Int32(-16384)
                          .Raw(std::string_view(data).substr((disk - 1) * 16384, 16384))
                          .Int32(0)
                          .Text(NextDiskRecord(disk + 1))
                          .Str());
    // kMinVolumeSize must be large enough for a segment mark, one full raw block with its length,
    // and the closing records.
    EXPECT_LE(volume.size(), static_cast<std::size_t>(kMinVolumeSize));
  }
  // The last volume holds the deflated remainder of 40000 - 32768 = 7232 bytes, then the segment
  // end and archive end. A fourth volume must not exist.
  const std::string tail = Deflate(std::string_view(data).substr(32768), 1);
  EXPECT_EQ(ReadAll(root_ / "a.003"), Bytes()
                                          .SegmentMark()
                                          .Int32(static_cast<std::int32_t>(tail.size()))
                                          .Raw(tail)
                                          .Int32(0)
                                          .Int32(0)
                                          .Str());
  EXPECT_FALSE(fs::exists(root_ / "a.004"));
}

// Volumes are named by their number: an archive named like one would be written over by it.
TEST_F(PackTest, AnArchiveNamedLikeAVolumeIsRefusedWhenSplit) {
  // With volumes enabled, the target name a.001 is refused, and a.001 is never created. It is
  // accepted once MaxSize is 0, which turns off splitting.
  WriteAll(root_ / "big.bin", RandomBytes(40000, 5));
  TQXBackupFile packer;
  FixNamesAndTimes(packer);
  packer.SetMaxSize(kMinVolumeSize);
  packer.SetOnNeedDisk([](int, bool&) {});
  EXPECT_FALSE(packer.BackupFile((root_ / "big.bin").string(), root_ / "a.001"));
  EXPECT_TRUE(packer.LastError());
  EXPECT_FALSE(fs::exists(root_ / "a.001"));
  // Not split: the name is free.
  packer.SetMaxSize(0);
  EXPECT_TRUE(packer.BackupFile((root_ / "big.bin").string(), root_ / "a.001"));
}

// Sizes below kMinVolumeSize, negative ones too, throw std::invalid_argument and keep the previous
// MaxSize. A new packer starts at 0.
TEST_F(PackTest, VolumeSizeTooSmallForOneBlockIsRefused) {
  TQXBackupFile packer;
  EXPECT_THROW(packer.SetMaxSize(kMinVolumeSize - 1), std::invalid_argument);
  EXPECT_THROW(packer.SetMaxSize(1), std::invalid_argument);
  EXPECT_THROW(packer.SetMaxSize(-1), std::invalid_argument);
  EXPECT_EQ(packer.MaxSize(), 0);
  packer.SetMaxSize(kMinVolumeSize);
  EXPECT_EQ(packer.MaxSize(), kMinVolumeSize);
}

// With no OnNeedDisk handler, the packer asks for the disk through the message UI. The scripted
// answer false cancels it, so BackupFile returns false.
TEST_F(PackTest, DiskPromptWithoutHandlerAsksAndCancelKeepsNoPartialVolume) {
  WriteAll(root_ / "big.bin", RandomBytes(40000, 1));
  TQXBackupFile packer;
  FixNamesAndTimes(packer);
  packer.SetMaxSize(kMinVolumeSize);
  ui_->ScriptAnswers({false});
  EXPECT_FALSE(packer.BackupFile((root_ / "big.bin").string(), root_ / "a.gdt"));
  ASSERT_EQ(ui_->Events().size(), 1u);
  // The prompt text must match exactly, down to the full-width comma and the space after it.
  EXPECT_EQ(ui_->Events()[0].text, "请插入磁盘 1， 按确定继续。");
  EXPECT_EQ(ui_->Events()[0].caption, "警告");
  // The first volume was complete when the next disk was asked for; nothing else is there.
  EXPECT_TRUE(fs::exists(root_ / "a.gdt"));
  EXPECT_EQ(Tree(root_).size(), 2u);
  EXPECT_FALSE(packer.LastError());  // a cancel is no error
}

// Each case must fail with the given code and show one message box with ErrorText(code). The
// existing old.gdt stays unchanged, and no new file appears beside the three already present.
TEST_F(PackTest, FailuresAreReportedOnceAndLeaveNoArchive) {
  WriteAll(root_ / "Data.TXT", "1");
  WriteAll(root_ / "😀.txt", "1");
  WriteAll(root_ / "old.gdt", "old archive");
  struct Case {
    std::string spec;
    ArchiveErrorCode code;
  };
  // The cases are: a lookup in the wrong letter case, a folder that does not exist, and a mask
  // that matches nothing. Then a spec that names only the archive being written, which is never
  // packed into itself. Last, a name that code page 936 cannot encode, found at write time
  // (WriteArchive). *.txt does not match Data.TXT, so that name is the only one *.txt finds.
  const Case cases[] = {
      {(root_ / "data.txt").string(), ArchiveErrorCode::ReadFile},  // case-sensitive
      {(root_ / "nowhere" / "*.*").string(), ArchiveErrorCode::ReadFile},
      {(root_ / "*.mdb").string(), ArchiveErrorCode::ReadFile},
      {(root_ / "old.gdt").string(), ArchiveErrorCode::ReadFile},    // only the archive itself
      {(root_ / "*.txt").string(), ArchiveErrorCode::WriteArchive},  // name not in code page 936
  };
  for (const auto& c : cases) {
    ui_->Clear();
    TQXBackupFile packer;
    EXPECT_FALSE(packer.BackupFile(c.spec, root_ / "old.gdt")) << c.spec;
    ASSERT_TRUE(packer.LastError()) << c.spec;
    EXPECT_EQ(packer.LastError()->Code(), c.code) << c.spec;
    const auto messages = ui_->Messages();
    ASSERT_EQ(messages.size(), 1u) << c.spec;
    EXPECT_EQ(messages[0].text, ErrorText(c.code));
    EXPECT_EQ(messages[0].caption, "警告");
    EXPECT_EQ(ReadAll(root_ / "old.gdt"), "old archive") << c.spec;
    EXPECT_EQ(Tree(root_).size(), 3u) << c.spec;
  }
  // OnError replaces the box.
  ui_->Clear();
  TQXBackupFile packer;
  std::vector<std::pair<int, std::string>> errors;
  // When OnError is set, it gets the numeric code and the text in place of the message box. An
  // empty spec list fails as a read error, code 1.
  packer.SetOnError([&](int code, const std::string& text) { errors.emplace_back(code, text); });
  EXPECT_FALSE(packer.BackupFiles({}, root_ / "new.gdt"));
  EXPECT_EQ(errors, (std::vector<std::pair<int, std::string>>{{1, "不能读取文件"}}));
  EXPECT_TRUE(ui_->Messages().empty());
}

// Progress is reported after each block as a rounded share of the total. For example, 16384 of
// 40000 is 40.96, reported as 41, and 32768 is 81.92, reported as 82. The list ends with 100
// twice.
TEST_F(PackTest, ProgressAfterEveryBlockAndCancel) {
  WriteAll(root_ / "t.txt", TextBytes(40000, 5));
  TQXBackupFile packer;
  FixNamesAndTimes(packer);
  std::vector<int> percents;
  packer.SetOnProgress(
      [&](const std::string&, int percent, bool&) { percents.push_back(percent); });
  ASSERT_TRUE(packer.BackupFile((root_ / "t.txt").string(), root_ / "a.gdt"));
  EXPECT_EQ(percents, (std::vector<int>{41, 82, 100, 100}));

  // Stopping keeps the old archive and leaves no partial one.
  WriteAll(root_ / "a.gdt", "old");
  // Setting cont to false stops the pack. BackupFile returns false and the old file keeps its
  // content.
  packer.SetOnProgress([&](const std::string&, int, bool& cont) { cont = false; });
  EXPECT_FALSE(packer.BackupFile((root_ / "t.txt").string(), root_ / "a.gdt"));
  EXPECT_EQ(ReadAll(root_ / "a.gdt"), "old");
  EXPECT_EQ(Tree(root_).size(), 2u);
}

// a.txt has three blocks, so the progress callback deletes b.txt before b.txt is opened. The
// missing file is skipped: the archive and FileCount hold only a.txt and c.txt.
TEST_F(PackTest, FileThatVanishedWhilePackingIsPassedOver) {
  WriteAll(root_ / "in" / "a.txt", TextBytes(40000, 1));
  WriteAll(root_ / "in" / "b.txt", "b");
  WriteAll(root_ / "in" / "c.txt", "c");
  TQXBackupFile packer;
  FixNamesAndTimes(packer);
  packer.SetOnProgress([&](const std::string&, int, bool&) { fs::remove(root_ / "in" / "b.txt"); });
  ASSERT_TRUE(packer.BackupFile((root_ / "in" / "*.txt").string(), root_ / "a.gdt"));
  EXPECT_EQ(packer.FileCount(), 2);
  bool ended = false;
  const auto entries = ParseVolume(ReadAll(root_ / "a.gdt"), true, &ended);
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].name, "c:\\send\\c.txt");
  // The header still counts three; such an archive restores.
  TQXBackupFile unpacker;
  ASSERT_TRUE(unpacker.DoRestore(root_ / "a.gdt", root_ / "dest"));
  EXPECT_EQ(Tree(root_ / "dest").size(), 2u);
}

// In incremental mode, only files whose flag IsSet reports are packed. Each packed file's flag is
// then cleared through the store, so the set ends up empty.
TEST_F(PackTest, IncrementalTakesMarkedFilesAndClearsTheirMark) {
  struct Flags : ArchiveFlag {
    std::set<fs::path> marked;
    bool IsSet(const fs::path& file) const override { return marked.count(file) > 0; }
    void Clear(const fs::path& file) override { marked.erase(file); }
  };
  auto flags = std::make_shared<Flags>();
  WriteAll(root_ / "in" / "a.txt", "a");
  WriteAll(root_ / "in" / "b.txt", "b");
  flags->marked = {root_ / "in" / "b.txt"};
  TQXBackupFile packer;
  FixNamesAndTimes(packer);
  packer.SetArchiveFlagStore(flags);
  packer.SetBackupMode(TBackupMode::bmIncremental);
  EXPECT_TRUE(packer.SetArchiveFlag());
  ASSERT_TRUE(packer.BackupFile((root_ / "in" / "*.*").string(), root_ / "a.gdt"));
  bool ended = false;
  const auto entries = ParseVolume(ReadAll(root_ / "a.gdt"), true, &ended);
  ASSERT_EQ(entries.size(), 1u);
  EXPECT_EQ(entries[0].name, "c:\\send\\b.txt");
  EXPECT_TRUE(flags->marked.empty());
}

// A file that several specs name, however each writes its path, is packed and counted once.
TEST_F(PackTest, AFileTwoSpecsNameIsPackedOnce) {
  WriteAll(root_ / "in" / "a.txt", "12345");
  WriteAll(root_ / "in" / "sub" / "b.txt", "678");
  const std::string in = (root_ / "in").string();
  TQXBackupFile packer;
  FixNamesAndTimes(packer);
  ASSERT_TRUE(packer.BackupFiles(
      {in + "/*.txt /s", in + "/a.txt", in + "/sub/../sub/b.txt", in + "/./*.*"}, root_ / "a.gdt"));
  const std::string archive = ReadAll(root_ / "a.gdt");
  bool ended = false;
  std::vector<std::string> names;
  for (const Entry& entry : ParseVolume(archive, true, &ended)) names.push_back(entry.name);
  EXPECT_TRUE(ended);
  EXPECT_EQ(names, (std::vector<std::string>{"c:\\send\\a.txt", "c:\\send\\b.txt"}));
  EXPECT_EQ(packer.FileCount(), 2);
  // The header's total size and number of files.
  EXPECT_EQ(archive.substr(4 + 43 + 4, 8), Bytes().Int32(8).Int32(2).Str());
}

// Matching is case-sensitive throughout. "*.*" also matches names with no dot, and "?" matches one
// whole character, so it matches the three-byte UTF-8 "花". Brackets are ordinary characters, and a
// trailing literal must match at the end of the name.
TEST(FileSpecs, MasksMatchCaseSensitively) {
  struct Case {
    const char* mask;
    const char* name;
    bool matches;
  };
  const Case cases[] = {
      {"*.*", "readme", true},   {"*.*", "a.b.c", true},
      {"*", ".hidden", true},    {"*.txt", "a.txt", true},
      {"*.txt", "a.TXT", false}, {"*.TXT", "a.TXT", true},
      {"a?c", "abc", true},      {"a?c", "a花c", true},
      {"a?c", "ac", false},      {"VUVExData.mdb", "vuvexdata.mdb", false},
      {"*a*b", "xaab", true},    {"*a*b", "xaabx", false},
      {"x*.*", "xyz", true},     {"x*.*", "yz", false},
      {"[ab]", "a", false},      {"[ab]", "[ab]", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(MatchesMask(c.mask, c.name), c.matches) << c.mask << " " << c.name;
}

// Without /s, only the named folder is searched. With /s, subfolders are searched too, but the
// symlink "link" to sub is not followed, so no file is listed twice. Results come out in sorted
// order. A folder spec that ends in "/" names every file in that folder.
TEST_F(PackTest, SpecsSearchSubfoldersOnlyWithS) {
  WriteAll(root_ / "a.txt", "");
  WriteAll(root_ / "sub" / "b.txt", "");
  WriteAll(root_ / "sub" / "deeper" / "c.txt", "");
  WriteAll(root_ / "sub" / "d.dat", "");
  fs::create_directory_symlink(root_ / "sub", root_ / "link");
  const auto names = [&](const std::string& spec) {
    std::vector<std::string> out;
    for (const auto& p : ExpandFileSpec(spec)) out.push_back(fs::relative(p, root_).string());
    return out;
  };
  EXPECT_EQ(names((root_ / "*.txt").string()), (std::vector<std::string>{"a.txt"}));
  EXPECT_EQ(names((root_ / "*.txt").string() + " /s"),
            (std::vector<std::string>{"a.txt", "sub/b.txt", "sub/deeper/c.txt"}));
  EXPECT_EQ(names((root_ / "sub").string() + "/ /s"),
            (std::vector<std::string>{"sub/b.txt", "sub/d.dat", "sub/deeper/c.txt"}));
}

}  // namespace
}  // namespace tolvaren::archive::test
