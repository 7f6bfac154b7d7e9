/*
 * Holds the header, footer and title texts, print option bits and three fonts for printing a tree.
 * Each font either follows the tree's font (its Parent flag is set, which is the default) or keeps
 * a font assigned to it. Setting a font clears its flag, and setting a flag copies in the tree's
 * font.
 */
#include "controls/tree/TreePrintOptions.h"

namespace tolvaren {

TDCTreePrintOptions::TDCTreePrintOptions(const TDCFont& treeFont)
    : treeFont_(treeFont), footerFont_(treeFont), headerFont_(treeFont), printFont_(treeFont) {}

void TDCTreePrintOptions::SetFooterFont(const TDCFont& font) {
  footerFont_ = font;
  parentFooterFont_ = false;
}

void TDCTreePrintOptions::SetHeaderFont(const TDCFont& font) {
  headerFont_ = font;
  parentHeaderFont_ = false;
}

void TDCTreePrintOptions::SetPrintFont(const TDCFont& font) {
  printFont_ = font;
  parentPrintFont_ = false;
}

void TDCTreePrintOptions::SetParentFooterFont(bool value) {
  parentFooterFont_ = value;
  if (value) footerFont_ = treeFont_;
}

void TDCTreePrintOptions::SetParentHeaderFont(bool value) {
  parentHeaderFont_ = value;
  if (value) headerFont_ = treeFont_;
}

void TDCTreePrintOptions::SetParentPrintFont(bool value) {
  parentPrintFont_ = value;
  if (value) printFont_ = treeFont_;
}

void TDCTreePrintOptions::TreeFontChanged(const TDCFont& treeFont) {
  treeFont_ = treeFont;
  if (parentHeaderFont_) headerFont_ = treeFont;
}

// Copies every printing setting except treeFont_, so this object keeps the tree font it was given.
void TDCTreePrintOptions::Assign(const TDCTreePrintOptions& source) {
  footer = source.footer;
  footerFont_ = source.footerFont_;
  header = source.header;
  headerFont_ = source.headerFont_;
  options = source.options;
  parentFooterFont_ = source.parentFooterFont_;
  parentHeaderFont_ = source.parentHeaderFont_;
  parentPrintFont_ = source.parentPrintFont_;
  printFont_ = source.printFont_;
  title = source.title;
}

}  // namespace tolvaren
