#pragma once

#include <QPushButton>
#include <QWidget>

#include "demo/DemoDatabase.h"
#include "foundation/rights/Privilege.h"
#include "foundation/tests/SuiteDbFixture.h"
#include "platform/sheet/view/tests/TestApp.h"

namespace tolvaren {

// The demo suite database as the call's data module, the operator "SA", a headless UiHost that
// records the dialogs' messages, and the Qt application.
class DemoSiblingTest : public SuiteDbFixture {
 protected:
  void BuildDatabase(const std::filesystem::path& file) override {
    testing::TestApp();
    db::DemoOptions options;
    options.persons = 40;
    options.computerName = info_->computer;
    db::BuildDemoDatabase(file, options);
  }
  // As in a call, the operator's rights are loaded: the search dialogs offer his items.
  void SetUp() override {
    SuiteDbFixture::SetUp();
    ASSERT_TRUE(LoadPrivilege(*db_, "SA"));
  }
  void TearDown() override {
    FreePrivilege();
    SuiteDbFixture::TearDown();
  }
};

// Clicks the named button of a window.
inline void Press(QWidget* window, const char* objectName) {
  auto* button = window->findChild<QPushButton*>(QString::fromUtf8(objectName));
  ASSERT_NE(button, nullptr) << objectName;
  button->click();
}

}  // namespace tolvaren
