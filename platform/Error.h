#pragma once

#include <stdexcept>
#include <string>

namespace tolvaren {

// Base of every exception the engine raises. Each component derives a few kinds from it;
// the export boundary catches this (and everything else) so nothing reaches the host.
class Error : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Text that cannot be converted (invalid UTF-8 or code page 936 bytes, characters that code
// page 936 cannot encode where a code page 936 file is written).
class TextError : public Error {
 public:
  using Error::Error;
};

// A stored file, archive or text that is corrupt, truncated or of another format.
class FormatError : public Error {
 public:
  using Error::Error;
};

}  // namespace tolvaren
