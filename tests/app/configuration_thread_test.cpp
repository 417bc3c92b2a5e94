// The configuration is built on a thread of its own; a failure there ends the process with 101.
#include <gtest/gtest.h>

#include <QThread>

#include "app/configuration_thread.h"

namespace {

TEST(ConfigurationThread, BuildsOnAThreadOfItsOwn) {
  QThread* builder = nullptr;
  const config::Configuration c = app::buildConfiguration([&] {
    builder = QThread::currentThread();
    return config::Configuration::build();
  });
  EXPECT_NE(builder, QThread::currentThread());
  EXPECT_EQ(c.productName(), "Quilmara");
}

TEST(ConfigurationThreadDeathTest, AFailedBuildEndsTheProcessWith101) {
  EXPECT_EXIT(app::buildConfiguration([]() -> config::Configuration {
                throw std::runtime_error("the window table is broken");
              }),
              testing::ExitedWithCode(101),
              "creating the application configuration failed: the window table is broken");
}

}  // namespace
