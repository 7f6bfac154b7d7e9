/*
 * Holds the shared pieces of the archive format. It maps error codes to message texts and builds
 * the ArchiveError exception, which keeps the system errno. It names volumes, both through
 * next-disk records and through numbered file extensions. It also converts between Unix seconds
 * and packed DOS date-times, and turns a byte count into a progress percentage.
 */
#include "exchange/archive/ArchiveFormat.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <ctime>

namespace tolvaren::archive {

std::string_view ErrorText(ArchiveErrorCode code) {
  switch (code) {
    case ArchiveErrorCode::None:
      return {};
    case ArchiveErrorCode::ReadFile:
      return "不能读取文件";
    case ArchiveErrorCode::Overwrite:
      return "不能覆盖";
    case ArchiveErrorCode::ReadArchive:
      return "不能读取压缩文件";
    case ArchiveErrorCode::WriteArchive:
      return "不能写压缩文件";
    case ArchiveErrorCode::InvalidType:
      return "文件类型无效";
    case ArchiveErrorCode::Compress:
      return "执行压缩错误";
    case ArchiveErrorCode::TempFile:
      return "不能创建临时文件";
  }
  return {};
}

ArchiveError::ArchiveError(ArchiveErrorCode code, std::string detail, int systemError)
    : Error(std::string(ErrorText(code)) + ": " + detail),
      code_(code),
      detail_(std::move(detail)),
      systemError_(systemError) {}

bool ArchiveError::DiskFull() const {
  // Both running out of space and running out of quota count as a full disk.
  return systemError_ == ENOSPC || systemError_ == EDQUOT;
}

std::string NextDiskRecord(int number) {
  // The number is zero-padded to three digits, so 7 gives "007" and 42 gives "042".
  const std::string digits = "00" + std::to_string(number);
  return std::string(kNextDiskPrefix) + digits.substr(digits.size() - 3);
}

std::optional<int> ParseNextDiskRecord(std::string_view name) {
  // A name without the prefix is simply not a record. A name with the prefix but without exactly
  // three digits after it is malformed and throws.
  if (name.substr(0, kNextDiskPrefix.size()) != kNextDiskPrefix) return std::nullopt;
  const std::string_view digits = name.substr(kNextDiskPrefix.size());
  const bool ok = digits.size() == 3 && std::all_of(digits.begin(), digits.end(),
                                                    [](char c) { return c >= '0' && c <= '9'; });
  if (!ok) throw ArchiveError(ArchiveErrorCode::InvalidType, "malformed volume record");
  return (digits[0] - '0') * 100 + (digits[1] - '0') * 10 + (digits[2] - '0');
}

bool IsVolumeNumberExtension(const std::filesystem::path& archive) {
  const std::string extension = archive.extension().string();
  // The extension length of 4 includes the dot, so ".001" matches and ".zip" does not.
  return extension.size() == 4 && std::all_of(extension.begin() + 1, extension.end(),
                                              [](char c) { return c >= '0' && c <= '9'; });
}

std::filesystem::path VolumePath(const std::filesystem::path& archive, int number) {
  // Volume 0 is the archive itself. Volume 2 of "x.zip" is "x.002".
  if (number == 0) return archive;
  const std::string digits = "00" + std::to_string(number);
  std::filesystem::path path = archive;
  path.replace_extension(digits.substr(digits.size() - 3));
  return path;
}

std::uint32_t ToDosDateTime(std::int64_t unixSeconds) {
  const std::time_t t = static_cast<std::time_t>(unixSeconds);
  std::tm tm{};
  // Times before 1980, or times localtime_r cannot convert, become the earliest DOS time.
  if (!localtime_r(&t, &tm) || tm.tm_year < 80) {
    return (1u << 5 | 1u) << 16;  // 1980-01-01 00:00:00
  }
  if (tm.tm_year > 80 + 127) return 0xFF9FBF7Du;  // 2107-12-31 23:59:58
  // The year offset from 1980 goes in bits 9 to 15, the month in bits 5 to 8 and the day in bits 0
  // to 4. For example, 2001-05-17 gives (21<<9)|(5<<5)|17 = 10929.
  const std::uint32_t date =
      static_cast<std::uint32_t>((tm.tm_year - 80) << 9 | (tm.tm_mon + 1) << 5 | tm.tm_mday);
  const std::uint32_t time =
      static_cast<std::uint32_t>(tm.tm_hour << 11 | tm.tm_min << 5 | std::min(tm.tm_sec, 59) / 2);
  return date << 16 | time;
}

std::optional<std::int64_t> FromDosDateTime(std::uint32_t dos) {
  const unsigned date = dos >> 16, time = dos & 0xFFFFu;
  const int day = date & 31, month = (date >> 5) & 15, year = 1980 + static_cast<int>(date >> 9);
  const int sec = (time & 31) * 2, min = (time >> 5) & 63, hour = static_cast<int>(time >> 11);
  // Only the field ranges are checked here. A day beyond the month's end is caught after mktime.
  if (day < 1 || month < 1 || month > 12 || hour > 23 || min > 59 || sec > 59) return std::nullopt;
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = min;
  tm.tm_sec = sec;
  // A value of -1 lets mktime decide daylight saving time from the local rules.
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  // mktime normalises an impossible date, so 31 Feb becomes a day in March, and the changed
  // tm_mday reveals it.
  if (t == static_cast<std::time_t>(-1) || tm.tm_mday != day) return std::nullopt;  // 31 Feb
  return static_cast<std::int64_t>(t);
}

std::optional<std::uint32_t> DosFileTime(const std::filesystem::path& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return std::nullopt;
  return ToDosDateTime(st.st_mtim.tv_sec);
}

int ProgressPercent(std::uint64_t done, std::int64_t total) {
  // A zero or negative total gives 0. Otherwise the result is rounded to the nearest percent and
  // clamped, so 1 of 3 gives 33 and done beyond total gives 100.
  if (total <= 0) return 0;
  const double percent =
      std::nearbyint(static_cast<double>(done) * 100.0 / static_cast<double>(total));
  return static_cast<int>(std::clamp(percent, 0.0, 100.0));
}

}  // namespace tolvaren::archive
