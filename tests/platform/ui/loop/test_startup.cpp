/*
 * Checks that StartApplication hands back the running application object when the same kind is
 * asked for, and throws for another kind without making a second object.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "platform/rtl/exceptions.h"
#include "platform/ui/startup.h"

namespace ui {
namespace {

// main() has started the test program as a core application.
TEST(StartUp, OneApplicationObjectOfOneKind) {
  QCoreApplication* app = QtApplication();
  ASSERT_NE(app, nullptr);
  EXPECT_EQ(app, QCoreApplication::instance());

  char arg0[] = "again";
  char* argv[] = {arg0, nullptr};
  EXPECT_EQ(StartApplication(1, argv, TApplicationKind::Core), app);
  EXPECT_THROW(StartApplication(1, argv, TApplicationKind::Widgets), rtl::EInvalidOperation);
  SetWidgetsApplicationFactory([](int& argc, char** argv) -> QCoreApplication* {
    ADD_FAILURE() << "a second application object was asked for";
    return nullptr;
  });
  // Now that a factory is installed, the refusal has to come before it is called, since the
  // factory itself reports a failure.
  EXPECT_THROW(StartApplication(1, argv, TApplicationKind::Widgets), rtl::EInvalidOperation);
  SetWidgetsApplicationFactory(nullptr);
  EXPECT_EQ(QtApplication(), app);
  EXPECT_EQ(QCoreApplication::instance(), app);
}

}  // namespace
}  // namespace ui
