/*
 * Builds each sibling dialog over the demo data, shows it and grabs it as an image. Shoot checks
 * that every visible child widget lies within the dialog's rectangle before saving the picture
 * under a "dialog-" name.
 */
#include <gtest/gtest.h>

#include <QTreeWidget>

#include "foundation/catalogue/VoFields.h"
#include "foundation/utils/Function.h"
#include "siblings/FunctionWizardDialog.h"
#include "siblings/SearchDialog.h"
#include "siblings/SmallDialogs.h"
#include "siblings/SortDialog.h"
#include "siblings/tests/SiblingTestSupport.h"

namespace tolvaren {
namespace {

// Pictures of each dialog for docs/; each must show its controls whole and apart.
class DialogScreenshotTest : public DemoSiblingTest {
 protected:
  // processEvents after show lets the layout settle before the grab. Children hidden from the
  // dialog, and those that are windows of their own, are skipped; mapTo gives each child's
  // top-left corner in the dialog's coordinates.
  void Shoot(QWidget& dialog, const char* name) {
    dialog.show();
    QApplication::processEvents();
    const QImage image = dialog.grab().toImage();
    EXPECT_FALSE(image.isNull());
    // Every child lies inside the window.
    for (QWidget* child : dialog.findChildren<QWidget*>()) {
      if (!child->isVisibleTo(&dialog) || child->isWindow()) continue;
      const QRect r(child->mapTo(&dialog, QPoint(0, 0)), child->size());
      EXPECT_TRUE(dialog.rect().contains(r)) << name << " " << child->metaObject()->className();
    }
    testing::SaveScreenshot(image, std::string("dialog-") + name + ".png");
  }
};

TEST_F(DialogScreenshotTest, EveryDialog) {
  TvoFields fields;
  TvoTables tables;
  FunManger().OtherFun.LoadFields(fields, true, true, true, true);
  FunManger().OtherFun.LoadTables(tables, true, true, true, true);

  SearchDialog search(fields, tables, {}, true, ItemRights::OfOperator());
  ConditionText c;
  c.rows.push_back({"and", "A0111", ">=", "1970-01", 0});
  c.rows.push_back({"and", "A0101", "like", "张", 0});
  c.rows.push_back({"or", "A0111", "<", "35", 8});
  c.rows.push_back({"and", "A0111", "=", "abc", 0});  // no date: shown red
  // Load must accept the text written from these four rows.
  ASSERT_TRUE(search.Load(c.Write("")));
  Shoot(search, "search");

  SortDialog sort(fields, tables, ItemRights::OfOperator());
  Shoot(sort, "sort");
  // front() needs at least one stored sort order in the demo data.
  SortEditDialog sortEdit(fields, tables, ItemRights::OfOperator(), LoadSortOrders().front());
  Shoot(sortEdit, "sort-edit");

  PersonChoiceDialog persons(
      "Select B0001,B0002,PersonID,A0101 From A01 Order by B0001,B0002,DispOrder", "");
  // Needs a second person row, whose tick shows a checked entry in the picture.
  persons.Persons()->topLevelItem(1)->setCheckState(0, Qt::Checked);
  Shoot(persons, "persons");

  // Bits 1, 2, 3 and 5 offer kinds 1, 2, 3 and 5 (the value 46).
  ExportDialog exportKinds((1 << 1) | (1 << 2) | (1 << 3) | (1 << 5));
  Shoot(exportKinds, "export");
  AboutDialog about;
  Shoot(about, "about");
  ScriptDesignerDialog script("如果 人员基本情况.性别 = \"男\" 那么\n  查询条件\n结束",
                              [](const std::string&) { return std::optional<ScriptProblem>(); });
  Shoot(script, "script");

  FunctionWizardDialog wizard(DefaultWizardCatalogue());
  ASSERT_TRUE(wizard.SelectFunction("DatePart"));  // a script function, below the formula ones
  wizard.SetArgument(0, "\"星期\"");
  wizard.SetArgument(1, "[人员基本情况.出生日期]");
  Shoot(wizard, "function-wizard");
}

}  // namespace
}  // namespace tolvaren
