/*
 * Checks that a PDF file is whole by reading its structure back from disk. It requires the file,
 * after trailing blanks, to end in "%%EOF" and takes the offset after the last "startxref". It
 * then walks each cross-reference subsection from that offset until "trailer", and checks that
 * every in-use entry points at an "N G obj" header whose number and generation match. The helpers
 * read blank-separated numbers and words off the front of a string_view and advance it past what
 * they take.
 */
#include "report/ui/PdfCheck.h"

#include <charconv>
#include <cstdint>
#include <string_view>

#include "platform/files/ReadOnlyFile.h"

namespace tolvaren {

namespace {

// Only these four characters count as blanks, both between tokens and at the end of the file.
bool Space(char c) {
  return c == ' ' || c == '\r' || c == '\n' || c == '\t';
}

std::string_view SkipSpace(std::string_view text) {
  while (!text.empty() && Space(text.front())) text.remove_prefix(1);
  return text;
}

// The number at the start of text (after blanks), and text after it.
bool TakeNumber(std::string_view& text, std::uint64_t& value) {
  text = SkipSpace(text);
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars fails on a sign, on no digits, or on a value beyond 64 bits; each case is a parse
  // failure here.
  if (error != std::errc() || end == text.data()) return false;
  text.remove_prefix(static_cast<std::size_t>(end - text.data()));
  return true;
}

bool TakeWord(std::string_view& text, std::string_view word) {
  text = SkipSpace(text);
  if (!text.starts_with(word)) return false;
  text.remove_prefix(word.size());
  return true;
}

}  // namespace

std::string PdfDamage(const std::string& path) {
  const files::ReadOnlyFile file(path);
  if (!file.Open()) return "it cannot be read back";
  const std::uint64_t size = file.Size();
  // For a file under 1024 bytes the tail is the whole file and the read starts at 0.
  const std::size_t tailSize = static_cast<std::size_t>(std::min<std::uint64_t>(size, 1024));
  const std::string tail = file.Read(size - tailSize, tailSize);
  std::string_view end = tail;
  while (!end.empty() && Space(end.back())) end.remove_suffix(1);
  if (!end.ends_with("%%EOF")) return "it does not end in a trailer";
  const std::size_t mark = end.rfind("startxref");
  if (mark == std::string_view::npos) return "it does not end in a trailer";
  // 9 is the length of "startxref"; its offset follows it.
  std::string_view rest = end.substr(mark + 9);
  std::uint64_t table = 0;
  if (!TakeNumber(rest, table) || table >= size) return "its trailer points nowhere";

  // "xref", then sections of "first count" and count entries of 20 bytes, then "trailer".
  std::uint64_t at = table;
  std::string head = file.Read(at, 64);
  std::string_view text = head;
  if (!TakeWord(text, "xref")) return "its cross-reference table is not where the trailer says";
  // Advances past the blanks and "xref" only, so the next read starts at the first "first count"
  // header.
  at += head.size() - text.size();
  for (;;) {
    head = file.Read(at, 64);
    text = head;
    // Reaching "trailer" with every entry matched means the file is whole: the empty answer.
    if (TakeWord(text, "trailer")) return {};
    std::uint64_t first = 0, count = 0;
    // A file cannot hold more 20-byte entries than size / 20, and this bound also keeps count * 20
    // within 64 bits.
    if (!TakeNumber(text, first) || !TakeNumber(text, count) || count > size / 20)
      return "its cross-reference table is damaged";
    // The line ends in one or two end-of-line characters.
    std::size_t used = head.size() - text.size();
    // Skips spaces as well, so a header such as "0 6 \r\n" leaves at on the first entry.
    while (used < head.size() && (head[used] == '\r' || head[used] == '\n' || head[used] == ' '))
      ++used;
    at += used;
    const std::string entries = file.Read(at, static_cast<std::size_t>(count * 20));
    if (entries.size() != count * 20) return "its cross-reference table is cut short";
    for (std::uint64_t i = 0; i < count; ++i) {
      std::string_view entry = std::string_view(entries).substr(i * 20, 20);
      std::uint64_t offset = 0, generation = 0;
      if (!TakeNumber(entry, offset) || !TakeNumber(entry, generation))
        return "its cross-reference table is damaged";
      entry = SkipSpace(entry);
      // Free entries point at no object and are not checked.
      if (entry.starts_with("f")) continue;
      if (!entry.starts_with("n")) return "its cross-reference table is damaged";
      const std::string object = file.Read(offset, 48);
      std::string_view found = object;
      std::uint64_t number = 0, foundGeneration = 0;
      // Example: in subsection "0 6", entry i = 3 with generation 0 must find "3 0 obj" at its
      // offset.
      if (!TakeNumber(found, number) || number != first + i ||
          !TakeNumber(found, foundGeneration) || foundGeneration != generation ||
          !TakeWord(found, "obj"))
        return "object " + std::to_string(first + i) + " is not where the table says";
    }
    // The next subsection header, or "trailer", follows the last entry.
    at += count * 20;
  }
}

}  // namespace tolvaren
