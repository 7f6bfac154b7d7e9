#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/Error.h"

// The packed exchange file. Integers are 32-bit little-endian signed; texts are code page 936
// bytes preceded by their Int32 length, without terminator.
//
//   header   Int32 43, the signature; Int32 n, the title; Int32 total bytes of all files
//            (progress only); Int32 number of files
//   entries  Int32 n, stored name; then for a file: Int32 DOS date-time and data segments.
//            A name "NEXT:DISK" + three digits says the last file goes on in the next volume,
//            whose first bytes are that continuation segment. Int32 0 as a name length ends
//            the archive.
//   segment  "EC2" and a zero byte, blocks, Int32 0. A block is Int32 n, then n bytes of one
//            complete zlib stream (header and checksum) of at most 16384 source bytes, or for
//            n < 0, -n raw source bytes (the compressed form did not fit in 16384 bytes).
//
// Volumes after the first are named like the archive with the extension "001", "002", ...
namespace tolvaren::archive {

inline constexpr std::string_view kSignature = "1.0[ Dravel Backup Programmer By Merriwen ]";
inline constexpr std::string_view kSegmentMark{"EC2\0", 4};
inline constexpr std::string_view kFileListName = "FILE:LIST";
inline constexpr std::string_view kNextDiskPrefix = "NEXT:DISK";
inline constexpr std::string_view kStreamName = ":STREAM";
inline constexpr std::size_t kBlockSize = 16384;
// A block is written only while the volume position is below the volume size minus this:
// room for the block with its count, the segment end and the volume record.
inline constexpr std::int64_t kVolumeReserve = 16484;
// The smallest volume that holds one block after the segment mark of a continuation volume.
inline constexpr std::int64_t kMinVolumeSize =
    kVolumeReserve + static_cast<std::int64_t>(kSegmentMark.size()) + 1;
// Volume numbers are three digits; a thousandth volume would overwrite the first.
inline constexpr int kMaxVolumeNumber = 999;
// Signatures longer than this are not ours (nor read).
inline constexpr std::int32_t kMaxSignatureLength = 199;
// Longer stored names are refused as corrupt before anything is allocated for them.
inline constexpr std::int32_t kMaxNameLength = 32767;

// The error codes of a run and their texts, shown to the user as they are.
enum class ArchiveErrorCode {
  None = 0,
  ReadFile = 1,      // "不能读取文件"
  Overwrite = 2,     // "不能覆盖"
  ReadArchive = 3,   // "不能读取压缩文件"
  WriteArchive = 4,  // "不能写压缩文件"
  InvalidType = 5,   // "文件类型无效"
  Compress = 6,      // "执行压缩错误"
  TempFile = 7,      // "不能创建临时文件"
};

std::string_view ErrorText(ArchiveErrorCode code);

// A failed pack or restore: the user's text of its code, and what exactly went wrong.
class ArchiveError : public Error {
 public:
  // systemError: the errno of the file operation that failed, 0 when none did.
  ArchiveError(ArchiveErrorCode code, std::string detail, int systemError = 0);
  ArchiveErrorCode Code() const { return code_; }
  const std::string& Detail() const { return detail_; }
  int SystemError() const { return systemError_; }
  // The disk (or the user's share of it) had no room for what was written.
  bool DiskFull() const;

 private:
  ArchiveErrorCode code_;
  std::string detail_;
  int systemError_;
};

// "NEXT:DISK" + the last three digits of "00" + number.
std::string NextDiskRecord(int number);
// The volume number of a "NEXT:DISK" record, or nullopt when name is not one; throws
// ArchiveError when it starts like one but is malformed.
std::optional<int> ParseNextDiskRecord(std::string_view name);
// The file of volume number (0 is the archive itself).
// The archive's extension is a volume number (".001" to ".999"), as VolumePath makes them.
bool IsVolumeNumberExtension(const std::filesystem::path& archive);
std::filesystem::path VolumePath(const std::filesystem::path& archive, int number);

// File date-time in the packed DOS form (local time; seconds in steps of two). Times before
// 1980 or after 2107 are clamped to the ends of the range.
std::uint32_t ToDosDateTime(std::int64_t unixSeconds);
// nullopt when the value is not a valid DOS date-time.
std::optional<std::int64_t> FromDosDateTime(std::uint32_t dos);
// The DOS date-time of a file's last change; nullopt when it cannot be read.
std::optional<std::uint32_t> DosFileTime(const std::filesystem::path& file);

// Round(done * 100 / total) with halves to even, kept within 0..100 (0 when total is 0).
int ProgressPercent(std::uint64_t done, std::int64_t total);

}  // namespace tolvaren::archive
