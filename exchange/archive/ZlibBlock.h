#pragma once

#include <zlib.h>

#include <cstddef>

// One block of an archive as its own complete zlib stream (header, data, checksum), so that a
// reader needs nothing of the blocks before it. The streams are reset between blocks rather
// than made anew; the bytes are the same as a fresh stream's.
namespace tolvaren::archive {

class BlockDeflater {
 public:
  // level: 0..9, or Z_DEFAULT_COMPRESSION.
  explicit BlockDeflater(int level);
  ~BlockDeflater();
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;

  // Compresses size bytes into out (kBlockSize bytes); the compressed size, or 0 when it
  // does not fit. Throws ArchiveError(Compress) when zlib fails.
  std::size_t Compress(const unsigned char* in, std::size_t size, unsigned char* out);

 private:
  z_stream stream_{};
  int level_;
  bool ready_ = false;
};

class BlockInflater {
 public:
  BlockInflater();
  ~BlockInflater();
  BlockInflater(const BlockInflater&) = delete;
  BlockInflater& operator=(const BlockInflater&) = delete;

  // Inflates exactly size bytes that must be one complete zlib stream of at most kBlockSize
  // bytes into out (kBlockSize bytes); returns the inflated size. Throws ArchiveError
  // (InvalidType) for anything else.
  std::size_t Inflate(const unsigned char* in, std::size_t size, unsigned char* out);

 private:
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace tolvaren::archive
