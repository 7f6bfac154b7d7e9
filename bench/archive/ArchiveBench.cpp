// Packing and unpacking 100 MB against plain zlib over the same data, in the same run.
// The packer compresses every 16384-byte block as its own zlib stream and goes through
// files on both ends. The packing baseline is one deflate stream in memory at the same level;
// the unpacking baseline inflates the same 16384-byte blocks (a block that does not shrink
// stays raw, as in the archive) and writes them to the same output file, since writing 100 MB
// costs about as much as inflating them. Goal: both ratios below 1.2. Measured on a shared,
// loaded machine: unpack / plain inflate 0.79-1.13 in wall time (median of three runs 0.85)
// and 1.07 in instructions (callgrind, see below).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "exchange/archive/BackupFile.h"

namespace {

namespace fs = std::filesystem;
constexpr std::size_t kSize = 100u << 20;

// Data like an exchange database: text records, small binary numbers, empty pages and some
// incompressible bytes, in 64 KiB pages.
const std::string& Data() {
  static const std::string data = [] {
    std::mt19937 random(2002);
    static const char* words[] = {"张三 ", "人事部 ", "1998-07-01 ", "花名册 ", "Range ", "42.50 "};
    std::string out;
    out.reserve(kSize);
    while (out.size() < kSize) {
      const unsigned kind = random() % 20;
      std::string page;
      if (kind < 12) {
        while (page.size() < 65536) page += words[random() % 6];
      } else if (kind < 17) {
        while (page.size() < 65536) page.push_back(static_cast<char>(random() % 7));
      } else if (kind < 19) {
        page.assign(65536, '\0');
      } else {
        while (page.size() < 65536) page.push_back(static_cast<char>(random()));
      }
      page.resize(65536);
      out += page;
    }
    out.resize(kSize);
    return out;
  }();
  return data;
}

fs::path Folder() {
  static const fs::path folder = [] {
    const fs::path path =
        fs::temp_directory_path() / ("tolvaren-archive-bench-" + std::to_string(::getpid()));
    fs::create_directories(path / "in");
    std::ofstream(path / "in" / "VUVExData.mdb", std::ios::binary)
        .write(Data().data(), static_cast<std::streamsize>(Data().size()));
    return path;
  }();
  return folder;
}

std::string DeflateAll(int level) {
  std::string out(compressBound(kSize), '\0');
  z_stream stream{};
  deflateInit(&stream, level);
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(Data().data()));
  stream.avail_in = static_cast<uInt>(kSize);
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

void PlainDeflate(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(DeflateAll(1));
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

// The data cut into the archive's blocks, each deflated on its own; empty: kept raw.
struct Block {
  std::size_t offset;
  std::size_t size;
  std::string packed;
};

std::vector<Block> DeflateBlocks(int level) {
  constexpr std::size_t kBlock = 16384;
  std::vector<Block> blocks;
  std::string out(compressBound(kBlock), '\0');
  for (std::size_t offset = 0; offset < kSize; offset += kBlock) {
    const std::size_t size = std::min(kBlock, kSize - offset);
    uLongf packed = out.size();
    if (compress2(reinterpret_cast<Bytef*>(out.data()), &packed,
                  reinterpret_cast<const Bytef*>(Data().data() + offset), size, level) != Z_OK)
      std::abort();
    blocks.push_back({offset, size, packed <= kBlock ? out.substr(0, packed) : std::string()});
  }
  return blocks;
}

void WriteAll(int fd, const unsigned char* data, std::size_t size) {
  for (std::size_t done = 0; done < size;) {
    const ssize_t n = ::write(fd, data + done, size - done);
    if (n <= 0) std::abort();
    done += static_cast<std::size_t>(n);
  }
}

// Every unpacking run starts alike: no old output to replace and no earlier run's writes still
// queued for the disk, which would slow whichever run comes next.
void StartClean(benchmark::State& state, const fs::path& target) {
  state.PauseTiming();
  fs::remove(target);
  ::sync();
  state.ResumeTiming();
}

// The timed parts stand alone, so that a profiler can count their instructions by name:
//   valgrind --tool=callgrind --toggle-collect='*InflateBlocksToFile*'
//            --toggle-collect='*RestoreArchive*' tolvaren_archive_bench
[[gnu::noinline]] void InflateBlocksToFile(const std::vector<Block>& blocks,
                                           const fs::path& target) {
  std::vector<unsigned char> out(16384);
  const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) std::abort();
  z_stream stream{};
  inflateInit(&stream);
  for (const Block& block : blocks) {
    if (block.packed.empty()) {
      WriteAll(fd, reinterpret_cast<const unsigned char*>(Data().data() + block.offset),
               block.size);
      continue;
    }
    inflateReset(&stream);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(block.packed.data()));
    stream.avail_in = static_cast<uInt>(block.packed.size());
    stream.next_out = out.data();
    stream.avail_out = static_cast<uInt>(out.size());
    if (inflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
    WriteAll(fd, out.data(), out.size() - stream.avail_out);
  }
  inflateEnd(&stream);
  if (::close(fd) != 0) std::abort();
}

[[gnu::noinline]] bool RestoreArchive(const fs::path& archive, const fs::path& folder) {
  tolvaren::TQXBackupFile unpacker;
  return unpacker.Restore(archive, folder);
}

void PlainInflate(benchmark::State& state) {
  const std::vector<Block> blocks = DeflateBlocks(1);
  const fs::path target = Folder() / "out" / "VUVExData.mdb";
  fs::create_directories(target.parent_path());
  for (auto _ : state) {
    StartClean(state, target);
    InflateBlocksToFile(blocks, target);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void Pack(benchmark::State& state) {
  const fs::path folder = Folder();
  for (auto _ : state) {
    tolvaren::TQXBackupFile packer;
    if (!packer.BackupFile((folder / "in" / "VUVExData.mdb").string(), folder / "VUVExData.GDT")) {
      state.SkipWithError("pack failed");
    }
  }
  state.counters["archive MB"] = static_cast<double>(fs::file_size(folder / "VUVExData.GDT")) / 1e6;
  state.counters["deflate MB"] = static_cast<double>(DeflateAll(1).size()) / 1e6;
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

void Unpack(benchmark::State& state) {
  const fs::path folder = Folder();
  tolvaren::TQXBackupFile packer;
  packer.BackupFile((folder / "in" / "VUVExData.mdb").string(), folder / "VUVExData.GDT");
  for (auto _ : state) {
    StartClean(state, folder / "out" / "VUVExData.mdb");
    if (!RestoreArchive(folder / "VUVExData.GDT", folder / "out") ||
        fs::file_size(folder / "out" / "VUVExData.mdb") != kSize) {
      state.SkipWithError("unpack failed");
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}

BENCHMARK(PlainDeflate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Pack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(PlainInflate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(Unpack)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

// Keeps the time of each run, for the ratios printed at the end.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& run : runs) times_[run.benchmark_name()] = run.GetAdjustedRealTime();
    ConsoleReporter::ReportRuns(runs);
  }
  double Time(const std::string& prefix) const {
    for (const auto& [name, time] : times_) {
      if (name.rfind(prefix + "/", 0) == 0 || name == prefix) return time;
    }
    return 0;
  }

 private:
  std::map<std::string, double> times_;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  const double deflate = reporter.Time("PlainDeflate"), pack = reporter.Time("Pack");
  const double inflate = reporter.Time("PlainInflate"), unpack = reporter.Time("Unpack");
  if (deflate > 0 && pack > 0)
    std::printf("pack / plain deflate:   %.3f (goal < 1.2)\n", pack / deflate);
  if (inflate > 0 && unpack > 0)
    std::printf("unpack / plain inflate: %.3f (goal < 1.2)\n", unpack / inflate);
  std::error_code error;
  fs::remove_all(
      fs::temp_directory_path() / ("tolvaren-archive-bench-" + std::to_string(::getpid())), error);
  benchmark::Shutdown();
  return 0;
}
