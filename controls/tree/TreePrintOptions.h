#pragma once

#include <QString>

#include "controls/tree/TreeTypes.h"

namespace tolvaren {

// What forms store for printing a tree. Nothing prints a tree; the values are only kept.
class TDCTreePrintOptions {
 public:
  explicit TDCTreePrintOptions(const TDCFont& treeFont);

  QString footer, header, title;
  TDCPrintOptions options = 0;

  const TDCFont& FooterFont() const { return footerFont_; }
  const TDCFont& HeaderFont() const { return headerFont_; }
  const TDCFont& PrintFont() const { return printFont_; }
  // Assigning a font clears its Parent flag.
  void SetFooterFont(const TDCFont& font);
  void SetHeaderFont(const TDCFont& font);
  void SetPrintFont(const TDCFont& font);
  bool ParentFooterFont() const { return parentFooterFont_; }
  bool ParentHeaderFont() const { return parentHeaderFont_; }
  bool ParentPrintFont() const { return parentPrintFont_; }
  // True copies the tree's font into the matching font.
  void SetParentFooterFont(bool value);
  void SetParentHeaderFont(bool value);
  void SetParentPrintFont(bool value);

  // The tree's font changed: only the header font follows it.
  void TreeFontChanged(const TDCFont& treeFont);
  void Assign(const TDCTreePrintOptions& source);

 private:
  TDCFont treeFont_;
  TDCFont footerFont_, headerFont_, printFont_;
  bool parentFooterFont_ = true;
  bool parentHeaderFont_ = true;
  bool parentPrintFont_ = true;
};

}  // namespace tolvaren
