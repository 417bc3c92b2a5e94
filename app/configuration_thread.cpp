/*
 * Runs a configuration builder to its end on a separate thread and turns the outcome into a return
 * value or a process exit.
 */
#include "app/configuration_thread.h"

#include <QThread>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace app {

config::Configuration buildConfiguration(const std::function<config::Configuration()>& build) {
  constexpr unsigned kStackSize = 8u * 1024 * 1024;
  std::optional<config::Configuration> result;
  // Stays false when the thread never started, which tells that case from a builder that threw.
  bool ran = false;
  std::string error;
  QThread* thread = QThread::create([&] {
    ran = true;
    try {
      result = build();
    } catch (const std::exception& e) {
      // Only the text leaves the thread; an exception escaping its function would end the process.
      error = e.what();
    }
  });
  thread->setObjectName(QStringLiteral("quilmara-config"));
  thread->setStackSize(kStackSize);
  thread->start();
  thread->wait();
  delete thread;
  if (!ran) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::exit(1);
  }
  if (!result) {
    std::fprintf(stderr, "creating the application configuration failed: %s\n", error.c_str());
    std::exit(101);
  }
  return std::move(*result);
}

}  // namespace app
