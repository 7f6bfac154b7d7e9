#include "foundation/texts/DelimitedText.h"

namespace tolvaren {

namespace {

constexpr char kDelimiter = ',';
constexpr char kQuote = '"';

// Code 32 or less. NUL counts too, so that a text holding one reads on instead of stopping.
bool IsBlankOrControl(char c) {
  return static_cast<unsigned char>(c) <= 32;
}

// A quoted item from its opening quote to the matching closing one, doubled quotes made
// single. A quote that is never closed runs to the end of the text.
std::string ReadQuoted(std::string_view text, std::size_t& pos) {
  std::string item;
  ++pos;
  while (pos < text.size()) {
    const char c = text[pos++];
    if (c != kQuote) {
      item += c;
    } else if (pos < text.size() && text[pos] == kQuote) {
      item += kQuote;
      ++pos;
    } else {
      break;
    }
  }
  return item;
}

}  // namespace

std::vector<std::string> SplitDelimitedText(std::string_view text) {
  std::vector<std::string> items;
  std::size_t pos = 0;
  auto skipBlanks = [&] {
    while (pos < text.size() && IsBlankOrControl(text[pos])) ++pos;
  };
  skipBlanks();
  while (pos < text.size()) {
    if (text[pos] == kQuote) {
      items.push_back(ReadQuoted(text, pos));
    } else {
      const std::size_t start = pos;
      while (pos < text.size() && !IsBlankOrControl(text[pos]) && text[pos] != kDelimiter) ++pos;
      items.emplace_back(text.substr(start, pos - start));
    }
    skipBlanks();
    if (pos < text.size() && text[pos] == kDelimiter) {
      if (pos + 1 == text.size()) items.emplace_back();
      ++pos;
      skipBlanks();
    }
  }
  return items;
}

std::string JoinDelimitedText(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i) text += kDelimiter;
    const std::string& item = items[i];
    bool quote = item.empty();
    for (char c : item)
      if (IsBlankOrControl(c) || c == kQuote || c == kDelimiter) quote = true;
    if (!quote) {
      text += item;
      continue;
    }
    text += kQuote;
    for (char c : item) {
      if (c == kQuote) text += kQuote;
      text += c;
    }
    text += kQuote;
  }
  return text;
}

}  // namespace tolvaren
