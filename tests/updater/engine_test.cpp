// The updater's commands called by the real control page through the real command channel, in the
// real web engine, against a loopback HTTPS server: the answer's shape, the download events on a
// page Channel, and an install on this system refused without touching the pages.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>

#include <sched.h>

#include <gtest/gtest.h>

#include "config/config.h"
#include "integration/messagefile/message_file_facility.h"
#include "integration/updater/updater_facility.h"
#include "tests/support/engine.h"
#include "tests/support/files.h"
#include "tests/support/page.h"
#include "tests/support/poll.h"
#include "tests/support/process.h"
#include "tests/updater/loopback.h"
#include "windowshell/web_page.h"
#include "windowshell/window_shell.h"

namespace updater {
namespace {

using namespace std::chrono_literals;
using Json = nlohmann::json;

using testsupport::evaluate;
using testsupport::pollUntil;

// The page's own module, as the control page imports it.
constexpr const char* kImport =
    R"(const { invoke, Channel } = await import("/assets/event-9h3ri8hZ.js");)";

class UpdaterInEngine : public ::testing::Test {
 protected:
  void SetUp() override {
    testing::writeFile(server.folder() / "installer.exe", "MZ" + std::string(100000, 'i'));
    const Json manifest = {{"version", "1.0.1"},
                           {"notes", "Corrections"},
                           {"pub_date", "2026-12-01T10:00:00Z"},
                           {"url", server.url("/installer.exe")},
                           {"signature", signer.sign(server.folder() / "installer.exe")}};
    server.setRoutes({{"/latest.json", {{"body", manifest.dump()}}},
                      {"/installer.exe", {{"file", "installer.exe"}}}});
    startShell(server.url("/latest.json"));
  }

  // A shell whose update endpoint is `endpoint`, with the facilities named in `more` beside the
  // updater.
  void startShell(const std::string& endpoint, std::vector<windowshell::Facility> more = {}) {
    UpdaterEnvironment environment = thisBuild();
    environment.tempDir = temp.path();
    environment.caBundle = server.caBundle();
    const Json settings = {{"endpoints", {endpoint}}, {"pubkey", signer.publicKeyBase64()}};
    more.push_back(updaterFacility(settings, environment));
    shell = std::make_unique<windowshell::WindowShell>(configuration, more, windowshell::Hooks{});
    testsupport::startAndWait(*shell, configuration);
  }

  // Runs `asyncBody` in the page without waiting for it.
  void launch(const std::string& asyncBody) {
    page().runJavaScript(QString::fromStdString(
        "(() => { const s = document.createElement('script'); s.type = 'module'; "
        "s.textContent = " +
        Json(std::string(kImport) + asyncBody).dump() + "; document.head.append(s); })()"));
  }

  void TearDown() override { shell.reset(); }

  windowshell::WebPage& page() { return shell->window("main")->page(); }

  Json run(const std::string& body) { return testsupport::runInPage(page(), body, 30s); }

  const config::Configuration configuration = config::Configuration::build();
  testing::HttpsServer server;
  testing::Signer signer;
  testing::ScratchDir temp;
  std::unique_ptr<windowshell::WindowShell> shell;
};

TEST_F(UpdaterInEngine, CheckDownloadAndInstallFromThePage) {
  const Json value = run(std::string(kImport) + R"(
    const update = await invoke("plugin:updater|check", {});
    const events = [];
    const bytesRid = await invoke("plugin:updater|download",
                                  { rid: update.rid, onEvent: new Channel((m) => events.push(m)) });
    let installError = null;
    try {
      await invoke("plugin:updater|download_and_install", { rid: update.rid, onEvent: new Channel() });
    } catch (e) {
      installError = String(e);
    }
    return { update, keys: Object.keys(update), bytesRid, events, installError };
  )");
  EXPECT_EQ(value["keys"], (Json{"rid", "currentVersion", "version", "date", "body", "rawJson"}));
  EXPECT_EQ(value["update"]["currentVersion"], "1.0.0");
  EXPECT_EQ(value["update"]["version"], "1.0.1");
  EXPECT_EQ(value["update"]["date"], "2026-12-01T10:00:00Z");
  EXPECT_EQ(value["update"]["body"], "Corrections");
  EXPECT_EQ(value["update"]["rawJson"]["url"], server.url("/installer.exe"));
  EXPECT_TRUE(value["update"]["rid"].is_number());
  EXPECT_TRUE(value["bytesRid"].is_number());

  const Json& events = value["events"];
  ASSERT_GE(events.size(), 3u) << events.dump();
  EXPECT_EQ(events.front(), (Json{{"event", "Started"}, {"data", {{"contentLength", 100002}}}}));
  EXPECT_EQ(events.back(), (Json{{"event", "Finished"}}));

  EXPECT_EQ(value["installError"],
            "This installation is updated through the system's package manager; it cannot install "
            "updates itself.");
  EXPECT_TRUE(evaluate(page(), "!!document.getElementById('msg-list')") == true);
  EXPECT_TRUE(temp.listRecursively().empty());
}

// The version comes from the build alone: the page's app query, the update check and the
// requests' User-Agent all carry the one that CMake's project() sets.
TEST_F(UpdaterInEngine, OneVersionFromTheBuild) {
  const Json result = run(std::string(kImport) + R"(
    const app = await invoke("plugin:app|version", {});
    const update = await invoke("plugin:updater|check", {});
    return { app, current: update.currentVersion };
  )");
  EXPECT_EQ(result["app"], QUILMARA_PROJECT_VERSION);
  EXPECT_EQ(result["current"], QUILMARA_PROJECT_VERSION);
  ASSERT_FALSE(server.requests().empty());
  for (const auto& request : server.requests()) {
    EXPECT_EQ(request["headers"]["User-Agent"], "quilmara-updater/" QUILMARA_PROJECT_VERSION);
  }
}

TEST_F(UpdaterInEngine, TheControlPagesRoutineReportsTheUpdateOnItsConsole) {
  std::vector<std::pair<int, std::string>> lines;
  QObject::connect(
      &page(), &windowshell::WebPage::consoleMessage,
      [&lines](int level, const QString& text) { lines.emplace_back(level, text.toStdString()); });
  page().setUrl(page().url());  // the shell's own load: a page cannot reload its window
  const auto skipped = [&lines] {
    for (const auto& [level, text] : lines) {
      if (text.starts_with("[quilmara] update check skipped:")) return true;
    }
    return false;
  };
  const auto found = [&lines](int level, const std::string& text) {
    return std::find(lines.begin(), lines.end(), std::pair{level, text}) != lines.end();
  };
  // The document loaded at start runs the routine too, and its lines may straddle the connection
  // above; one routine's report is the announcement followed by its outcome.
  const auto reported = [&lines] {
    const std::pair<int, std::string> announced{0, "[quilmara] update 1.0.0 \u2192 1.0.1"};
    const std::pair<int, std::string> available{
        0,
        "[quilmara] version 1.0.1 is available \u2014 install it with the system's package "
        "manager"};
    const auto first = std::find(lines.begin(), lines.end(), announced);
    return first != lines.end() && std::find(first, lines.end(), available) != lines.end();
  };
  ASSERT_TRUE(pollUntil(reported, 30s));
  // Here the installation belongs to the system's package manager: the routine says where the
  // new version comes from, and the installer was never requested.
  EXPECT_FALSE(skipped());
  std::vector<std::string> paths;
  for (const auto& request : server.requests()) paths.push_back(request["path"]);
  EXPECT_EQ(std::count(paths.begin(), paths.end(), "/installer.exe"), 0);
  EXPECT_FALSE(found(0, "[quilmara] update installed \u2014 applies on next launch"));
  EXPECT_TRUE(temp.listRecursively().empty());
}

TEST_F(UpdaterInEngine, ClosingTheShellEndsADownloadThatStalled) {
  testing::writeFile(server.folder() / "stalled.exe", "MZ" + std::string(100000, 's'));
  const Json manifest = {{"version", "1.0.1"},
                         {"url", server.url("/stalled.exe")},
                         {"signature", signer.sign(server.folder() / "stalled.exe")}};
  server.setRoutes({{"/latest.json", {{"body", manifest.dump()}}},
                    {"/stalled.exe", {{"file", "stalled.exe"}, {"stall", true}}}});
  // Started from the page and left running: the page never sees its end.
  launch(R"(
    const update = await invoke("plugin:updater|check", {});
    await invoke("plugin:updater|download", { rid: update.rid, onEvent: new Channel() });
  )");
  const auto downloading = [this] {
    for (const auto& request : server.requests()) {
      if (request["path"] == "/stalled.exe") return true;
    }
    return false;
  };
  ASSERT_TRUE(pollUntil(downloading, 30s));
  QElapsedTimer closing;
  closing.start();
  shell.reset();
  // Well below the minute of silence after which the transfer would have ended by itself.
  EXPECT_LT(closing.elapsed(), 20000);
  EXPECT_TRUE(temp.listRecursively().empty());
}

QFileDialog* openFileDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
      return dialog;
    }
  }
  return nullptr;
}

// On a one-CPU machine the worker pool has one thread. An update check that waits a minute on
// a server that stopped answering must not keep the user's export waiting behind it.
TEST_F(UpdaterInEngine, AnExportRunsWhileAnUpdateCheckStalls) {
  cpu_set_t before;
  ASSERT_EQ(sched_getaffinity(0, sizeof before, &before), 0);
  cpu_set_t one;
  CPU_ZERO(&one);
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (CPU_ISSET(cpu, &before)) {
      CPU_SET(cpu, &one);
      break;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof one, &one), 0);
  ASSERT_EQ(QThread::idealThreadCount(), 1);  // the pool of the shell started below: one thread
  const QTemporaryDir folder;
  int exports = 0;
  server.setRoutes({{"/stalled.json", {{"body", std::string(4000, ' ') + "{}"}, {"stall", true}}}});
  for (const testing::StalledEndpoint& c : testing::stalledEndpoints(server, "/stalled.json")) {
    SCOPED_TRACE(c.name);
    shell.reset();
    startShell(c.url, {messagefile::messageFileFacility(configuration)});
    launch(R"(
      window.__checked = "pending";
      try {
        await invoke("plugin:updater|check", {});
        window.__checked = "answered";
      } catch (e) {
        window.__checked = String(e);
      }
    )");
    ASSERT_TRUE(pollUntil(c.reached, 30s));
    launch(R"(
      window.__exported = await invoke("plugin:messages|export", { texts: ["Un", "Deux"] });
    )");
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(pollUntil([&] { return (dialog = openFileDialog()) != nullptr; }, 20s))
        << "the export waited behind the check";
    // Each export into a folder of its own, under the name the dialog suggests.
    const QString into = folder.filePath(QString::number(++exports));
    ASSERT_TRUE(QDir().mkpath(into));
    dialog->setDirectory(into);
    static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does
    ASSERT_TRUE(pollUntil([&] { return evaluate(page(), "window.__exported") != nullptr; }, 20s));
    EXPECT_EQ(evaluate(page(), "window.__exported"), (Json{{"count", 2}}));
    EXPECT_EQ(testsupport::readFile((into + "/messages.txt").toStdString()), "Un\nDeux\n");
    EXPECT_EQ(evaluate(page(), "window.__checked"), "pending");
  }
  shell.reset();
  ASSERT_EQ(sched_setaffinity(0, sizeof before, &before), 0);
}

}  // namespace
}  // namespace updater

int main(int argc, char** argv) {
  const auto started = testsupport::startEngineApplication();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
