/*
 * Compresses and inflates single blocks, each in one call as one full zlib stream. The stream is
 * initialized on first use and reset afterwards, and ready_ tells the destructor whether End is
 * owed.
 */
#include "exchange/archive/ZlibBlock.h"

#include <string>

#include "exchange/archive/ArchiveFormat.h"

namespace tolvaren::archive {

BlockDeflater::BlockDeflater(int level) : level_(level) {}

BlockDeflater::~BlockDeflater() {
  if (ready_) deflateEnd(&stream_);
}

std::size_t BlockDeflater::Compress(const unsigned char* in, std::size_t size, unsigned char* out) {
  const int init = ready_ ? deflateReset(&stream_) : deflateInit(&stream_, level_);
  if (init != Z_OK) {
    throw ArchiveError(ArchiveErrorCode::Compress, "zlib cannot start: " + std::to_string(init));
  }
  ready_ = true;
  stream_.next_in = const_cast<unsigned char*>(in);
  stream_.avail_in = static_cast<uInt>(size);
  stream_.next_out = out;
  stream_.avail_out = static_cast<uInt>(kBlockSize);
  const int result = deflate(&stream_, Z_FINISH);
  // Z_OK after Z_FINISH means the output space ran out before the stream ended; 0 tells the caller
  // the block does not fit.
  if (result == Z_STREAM_END) return kBlockSize - stream_.avail_out;
  if (result == Z_OK) return 0;
  throw ArchiveError(ArchiveErrorCode::Compress, "zlib failed: " + std::to_string(result));
}

BlockInflater::BlockInflater() = default;

BlockInflater::~BlockInflater() {
  if (ready_) inflateEnd(&stream_);
}

std::size_t BlockInflater::Inflate(const unsigned char* in, std::size_t size, unsigned char* out) {
  const int init = ready_ ? inflateReset(&stream_) : inflateInit(&stream_);
  if (init != Z_OK) {
    throw ArchiveError(ArchiveErrorCode::ReadArchive, "zlib cannot start: " + std::to_string(init));
  }
  ready_ = true;
  stream_.next_in = const_cast<unsigned char*>(in);
  stream_.avail_in = static_cast<uInt>(size);
  stream_.next_out = out;
  stream_.avail_out = static_cast<uInt>(kBlockSize);
  const int result = inflate(&stream_, Z_NO_FLUSH);
  // A stream whose inflated size would exceed kBlockSize never reaches its end in the space given
  // and is refused. So is a block with bytes left over after the stream ends.
  if (result != Z_STREAM_END || stream_.avail_in != 0) {
    throw ArchiveError(ArchiveErrorCode::InvalidType,
                       "a compressed block is not one complete zlib stream of at most 16384 bytes");
  }
  return kBlockSize - stream_.avail_out;
}

}  // namespace tolvaren::archive
