#include <memory>

#include <gtest/gtest.h>

#include <QApplication>

namespace {

int argc = 1;
char name[] = "tolvaren_report_ui_tests";
char* argv[] = {name, nullptr};

// The application for the run; torn down before static destructors so that Qt's statics
// never outlive it.
class AppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QCoreApplication::instance() == nullptr) app_ = std::make_unique<QApplication>(argc, argv);
  }
  void TearDown() override { app_.reset(); }

 private:
  std::unique_ptr<QApplication> app_;
};

const auto* const registered = ::testing::AddGlobalTestEnvironment(new AppEnvironment);

}  // namespace
