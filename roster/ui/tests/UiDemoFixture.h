#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QWidget>

#include "demo/DemoDatabase.h"
#include "foundation/rights/Privilege.h"
#include "foundation/seams/SiblingDialogs.h"
#include "foundation/tests/SuiteDbFixture.h"
#include "platform/sheet/view/tests/TestApp.h"

namespace tolvaren::testing {

// The demo suite database (with its sample rosters unless a fixture says no) as the call's data
// module, the operator "SA", a headless UiHost that records messages, headless sibling dialogs, and
// the Qt application.
class UiDemoFixture : public SuiteDbFixture {
 protected:
  void BuildDatabase(const std::filesystem::path& file) override {
    TestApp();
    db::DemoOptions options;
    options.persons = 60;
    options.computerName = info_->computer;
    options.sampleRosters = SampleRosters();
    db::BuildDemoDatabase(file, options);
  }
  // The sample rosters need the dialect layer of the embedded database.
  virtual bool SampleRosters() const { return true; }

  void SetUp() override {
    SuiteDbFixture::SetUp();
    siblings_ = std::make_shared<HeadlessSiblingDialogs>();
    previousSiblings_ = SetCurrentSiblingDialogs(siblings_);
    ASSERT_TRUE(LoadPrivilege(*db_, "SA"));
  }
  void TearDown() override {
    SetCurrentSiblingDialogs(previousSiblings_);
    FreePrivilege();
    SuiteDbFixture::TearDown();
  }

  // "caption:text" of every message so far.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const auto& m : host_->Messages()) texts.push_back(m.caption + ":" + m.text);
    return texts;
  }

  std::shared_ptr<HeadlessSiblingDialogs> siblings_;
  std::shared_ptr<SiblingDialogs> previousSiblings_;
};

template <class W>
W* Child(QWidget* parent, const char* name) {
  W* w = parent->findChild<W*>(QString::fromUtf8(name));
  EXPECT_NE(w, nullptr) << name;
  return w;
}

// The texts of a combo box's entries, in order.
inline std::vector<std::string> ComboTexts(QComboBox* combo) {
  std::vector<std::string> texts;
  for (int i = 0; i < combo->count(); ++i) texts.push_back(combo->itemText(i).toStdString());
  return texts;
}

}  // namespace tolvaren::testing
