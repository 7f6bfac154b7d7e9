/*
 * Memoizes text widths in twips for fitting cells. Styles map lazily to shared fonts, each with
 * one FontMeasure and a cached line height. Widths sit in an open-addressed table whose keys hold
 * a pointer and a size for the text, plus an owner whose bits from 30 up give the kind. FitThreads
 * picks how many threads a fit may use.
 */
#include "platform/sheet/WidthMemo.h"

#include <algorithm>
#include <thread>
#include <utility>

namespace tolvaren {

namespace {

// Scrambles all 64 bits, because Find takes the slot from the low bits and the tag from the high
// 32.
std::uint64_t Mix(std::uint64_t x) {
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

}  // namespace

FontSpec FontOf(const CellStyle& style) {
  return {style.fontName, style.fontSize, style.bold, style.italic};
}

// The slot count must stay a power of two, since Find masks with size - 1, and growth only doubles
// it.
WidthMemo::WidthMemo(const TextMeasure& measure, const StyleTable& styles)
    : measure_(measure), styles_(styles), slots_(1024, Slot{{}, 0, kFree}) {}

WidthMemo::~WidthMemo() = default;

int WidthMemo::FontOfStyle(std::uint32_t style) {
  // -1 marks a style whose font is not yet resolved.
  if (style >= fontOfStyle_.size()) fontOfStyle_.resize(style + 1, -1);
  int& index = fontOfStyle_[style];
  if (index < 0) {
    const FontSpec spec = FontOf(styles_.Get(style));
    const auto same =
        std::find_if(fonts_.begin(), fonts_.end(), [&](const Font& f) { return f.spec == spec; });
    // Styles with an equal FontSpec share one entry. A new font's index is the old size, which
    // push_back then fills: with two fonts already, it is 2.
    index = static_cast<int>(same - fonts_.begin());
    if (same == fonts_.end()) fonts_.push_back(Font{spec, measure_.ForFont(spec), -1});
  }
  return index;
}

int WidthMemo::LineHeight(int font) {
  Font& f = fonts_[font];
  if (f.lineHeight < 0) f.lineHeight = f.measure->LineHeight();
  return f.lineHeight;
}

int WidthMemo::LineWidth(std::string_view line, int font) {
  const Key key = MakeKey(Kind::Line, line, static_cast<std::uint32_t>(font));
  const std::uint64_t hash = Hash(key);
  Slot& slot = Find(key, hash);
  if (slot.width != kFree) return slot.width;
  return Remember(slot, key, hash, fonts_[font].measure->TextWidth(line));
}

int WidthMemo::WidestLine(std::string_view text, int font) {
  // A line of summed characters (no line break among them) is added up sooner than looked up.
  const FontMeasure& measure = *fonts_[font].measure;
  if (!text.empty() && measure.Summed(text)) return measure.TextWidth(text);
  const auto same = [text] { return text; };
  return Widest(MakeKey(Kind::Text, text, static_cast<std::uint32_t>(font)), font, same);
}

int WidthMemo::WidestLineOfCopy(std::string text, int font) {
  return WidestLine(copies_.emplace_back(std::move(text)), font);
}

std::uint64_t WidthMemo::Hash(const Key& key) {
  std::uint64_t h = Mix(key.owner + 0x9E3779B97F4A7C15ull);
  // Number keys are hashed and compared by pointer only, never by their bytes.
  if (key.owner >> 30 == static_cast<std::uint32_t>(Kind::Number))
    return Mix(h ^ reinterpret_cast<std::uintptr_t>(key.text));
  // The last partial word is zero-padded, so mixing in the size keeps apart texts that differ only
  // by trailing zero bytes. For example, 11 bytes hash as one full word and a 3-byte tail.
  h ^= key.size * 0x9E3779B97F4A7C15ull;
  std::size_t i = 0;
  for (; i + 8 <= key.size; i += 8) {
    std::uint64_t w;
    std::memcpy(&w, key.text + i, 8);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  if (i < key.size) {
    std::uint64_t w = 0;
    std::memcpy(&w, key.text + i, key.size - i);
    h = (h ^ w) * 0x9E3779B97F4A7C15ull;
  }
  return Mix(h);
}

WidthMemo::Slot& WidthMemo::Find(const Key& key, std::uint64_t hash) {
  const auto tag = static_cast<std::uint32_t>(hash >> 32);
  const bool number = key.owner >> 30 == static_cast<std::uint32_t>(Kind::Number);
  const std::size_t mask = slots_.size() - 1;
  // Linear probing always ends, because Remember keeps at least half the slots free.
  for (std::size_t i = hash & mask;; i = (i + 1) & mask) {
    Slot& slot = slots_[i];
    if (slot.width == kFree) return slot;
    if (slot.tag == tag && slot.key.owner == key.owner && slot.key.size == key.size &&
        (number ? slot.key.text == key.text
                : slot.key.text == key.text || std::memcmp(slot.key.text, key.text, key.size) == 0))
      return slot;
  }
}

int WidthMemo::Remember(Slot& slot, const Key& key, std::uint64_t hash, int width) {
  // The slot is filled before any growth, because growth replaces slots_ and leaves this reference
  // dangling.
  slot = {key, static_cast<std::uint32_t>(hash >> 32), width};
  // Kept at most half full.
  if (++used_ * 2 > slots_.size()) {
    // With 1024 slots, the 513th entry doubles the table to 2048 and reinserts every used slot.
    std::vector<Slot> old(slots_.size() * 2, Slot{{}, 0, kFree});
    old.swap(slots_);
    for (const Slot& s : old)
      if (s.width != kFree) Find(s.key, Hash(s.key)) = s;
  }
  return width;
}

int WidthMemo::Measure(std::string_view text, int font) {
  const FontMeasure& measure = *fonts_[font].measure;
  int widest = -1;
  // Splits at '\n', drops a trailing '\r' and skips empty lines, so "ab\r\n\ncd" measures "ab" and
  // "cd". Text with no non-empty line gives -1.
  for (std::size_t start = 0; start <= text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (!line.empty()) widest = std::max(widest, measure.TextWidth(line));
    start = end + 1;
  }
  return widest;
}

std::size_t FitThreads(const TextMeasure& measure, std::size_t cells) {
  constexpr std::size_t kMaxThreads = 8;
  constexpr std::size_t kCellsPerThread = 256;
  if (!measure.MeasuresOnAnyThread()) return 1;
  // hardware_concurrency may report 0, so at least one core is assumed.
  const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
  // Allows one thread per 256 cells, at least one, at most 8 or the core count. For example, 3000
  // cells give 11, clamped to 8 on eight cores.
  return std::clamp<std::size_t>(cells / kCellsPerThread, 1, std::min(kMaxThreads, cores));
}

}  // namespace tolvaren
