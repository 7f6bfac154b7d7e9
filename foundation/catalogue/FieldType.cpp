/*
 * Converts between an item kind and its one-letter code; both directions throw CatalogueError with
 * the same text for a value they do not know.
 */
#include "foundation/catalogue/FieldType.h"

#include "platform/text/Ascii.h"

namespace tolvaren {

namespace {

constexpr const char* kTypeError = "指标类型错误";

}  // namespace

TvoFieldType StrToItemType(std::string_view letter) {
  struct Kind {
    const char* letter;
    TvoFieldType type;
  };
  // The order in which the letters are tried.
  static constexpr Kind kinds[] = {{"C", TvoFieldType::Code},
                                   {"S", TvoFieldType::String},
                                   {"D", TvoFieldType::Date},
                                   {"N", TvoFieldType::Number},
                                   {"M", TvoFieldType::Memo}};
  // The first table letter equal to the input without regard to case wins, so "n" gives Number.
  for (const Kind& k : kinds)
    if (ascii::EqualsNoCase(letter, k.letter)) return k.type;
  throw CatalogueError(kTypeError);
}

std::string ItemTypeToStr(TvoFieldType type) {
  switch (type) {
    case TvoFieldType::String:
      return "S";
    case TvoFieldType::Number:
      return "N";
    case TvoFieldType::Date:
      return "D";
    case TvoFieldType::Memo:
      return "M";
    case TvoFieldType::Code:
      return "C";
  }
  // Reached only for a value outside the named enumerators, such as one cast from 7.
  throw CatalogueError(kTypeError);
}

}  // namespace tolvaren
