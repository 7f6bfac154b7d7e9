#pragma once

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/sheet/CellStyle.h"
#include "platform/sheet/TextMeasure.h"

namespace tolvaren {

// The font a cell of style shows its text in.
FontSpec FontOf(const CellStyle& style);

// What a measure gave during one fit on one thread, asked of it once per distinct text: a roster
// repeats the same texts in many cells, and real font metrics shape every text anew. Texts are
// kept as views, not copied: they must stay as they are while the memo lives.
class WidthMemo {
 public:
  WidthMemo(const TextMeasure& measure, const StyleTable& styles);
  ~WidthMemo();
  WidthMemo(const WidthMemo&) = delete;
  WidthMemo& operator=(const WidthMemo&) = delete;

  // The font of style id, as an index into this memo's fonts.
  int FontOfStyle(std::uint32_t style);
  int LineHeight(int font);

  // The width of one line as it stands.
  int LineWidth(std::string_view line, int font);
  // The width of the widest line of text (split at LF, a CR before it dropped); -1 when no line
  // has text.
  int WidestLine(std::string_view text, int font);
  // The same for the text shown() gives: a cell's text as its style formats it, made on the
  // first ask only.
  template <typename Shown>
  int WidestLineOfText(std::string_view text, std::uint32_t style, Shown&& shown) {
    return Widest(MakeKey(Kind::TextOfStyle, text, style), FontOfStyle(style), shown);
  }
  // The same for a number as its style formats it.
  template <typename Shown>
  int WidestLineOfNumber(double number, std::uint32_t style, Shown&& shown) {
    Key key{nullptr, 0, Owner(Kind::Number, style)};
    static_assert(sizeof key.text == sizeof number);
    std::memcpy(&key.text, &number, sizeof number);
    return Widest(key, FontOfStyle(style), shown);
  }
  // The same for a text that is not kept elsewhere: copied.
  int WidestLineOfCopy(std::string text, int font);

 private:
  enum class Kind : std::uint8_t { Line, Text, TextOfStyle, Number };
  struct Key {
    const char* text;  // a number's bits for Number
    std::uint32_t size;
    std::uint32_t owner;  // Kind in the top two bits, then the font or the style
  };
  struct Slot {
    Key key;
    std::uint32_t tag;  // high bits of the hash
    std::int32_t width;
  };
  struct Font {
    FontSpec spec;
    std::unique_ptr<FontMeasure> measure;
    int lineHeight;
  };
  static constexpr std::int32_t kFree = -2;
  static std::uint32_t Owner(Kind kind, std::uint32_t index) {
    return static_cast<std::uint32_t>(kind) << 30 | index;
  }
  static Key MakeKey(Kind kind, std::string_view text, std::uint32_t index) {
    return {text.data(), static_cast<std::uint32_t>(text.size()), Owner(kind, index)};
  }
  static std::uint64_t Hash(const Key& key);
  // The slot of key: the one that holds it, or the free one where it goes.
  Slot& Find(const Key& key, std::uint64_t hash);
  int Remember(Slot& slot, const Key& key, std::uint64_t hash, int width);
  int Measure(std::string_view text, int font);
  template <typename Shown>
  int Widest(const Key& key, int font, Shown& shown) {
    const std::uint64_t hash = Hash(key);
    Slot& slot = Find(key, hash);
    if (slot.width != kFree) return slot.width;
    return Remember(slot, key, hash, Measure(shown(), font));
  }

  const TextMeasure& measure_;
  const StyleTable& styles_;
  std::vector<int> fontOfStyle_;
  std::vector<Font> fonts_;
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::deque<std::string> copies_;
};

// The threads a fit of cells cells takes with measure: several for a large fit when the measure
// may be used on any thread, else one.
std::size_t FitThreads(const TextMeasure& measure, std::size_t cells);

}  // namespace tolvaren
