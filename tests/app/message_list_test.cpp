// The message list on the disk: a change the window shows survives the program being killed a
// second later; a list at its cap is stored, flashed and exported; a change that cannot be stored
// is said, taken back and tried again at the next change; a copy that is a link is neither read
// nor written through; and a file to import that is no regular file is refused without holding
// up the copy or start at login.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "tests/app/app_session.h"
#include "tests/app/tray_session.h"

namespace {

using namespace apptest;

TEST(MessageList, AMessageAddedOneSecondBeforeTheProgramIsKilledIsThereAfterARestart) {
  const std::string text = "Kept through a kill";
  std::string home;
  {
    App app;
    home = app.home();
    x().addMessage(startedControlWindow(app), text);
    // The fault under test: the program ends one second after the change, with no chance to
    // write anything more, as a crash, a power cut or the out-of-memory killer would end it.
    std::this_thread::sleep_for(1s);
    ASSERT_EQ(::kill(static_cast<pid_t>(app.pid()), SIGKILL), 0);
    app.waitForExit();
  }
  App next(home);
  startedControlWindow(next);
  next.terminate();  // a clean end writes the page's storage out
  EXPECT_EQ(next.waitForExit(), 128 + SIGTERM) << next.errors();
  EXPECT_TRUE(storedOnDisk(home, text)) << "the restart lost the message";
}

// A message list at the cap (10,000 messages, close to 3 MiB stored), as a native copy that the
// first start takes.
void writeListAtTheCap(const QString& home) {
  const QString folder = home + "/data/com.norvendale.quilmara";
  QDir().mkpath(folder);
  nlohmann::json list = nlohmann::json::array();
  const std::string filler(220, 'e');
  for (int i = 0; i < 10000; ++i) {
    list.push_back({{"id", "m" + std::to_string(i)},
                    {"text", "Message " + std::to_string(i) + " de la liste pleine " + filler},
                    {"active", true}});
  }
  QFile copy(folder + "/messages-copy.json");
  ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
  const std::string text =
      nlohmann::json{{"list", list}, {"recent", nlohmann::json::array()}}.dump();
  ASSERT_GT(text.size(), 2'900'000u);
  copy.write(text.data(), static_cast<qint64>(text.size()));
}

std::string textOf(PageDebugger& page, const std::string& id) {
  return page.evaluate("document.getElementById('" + id + "').textContent").get<std::string>();
}

// Answers the file dialog titled `title` with `path`, typed into its name field.
void answerFileDialog(const std::string& title, const QString& path) {
  ASSERT_TRUE(pollUntil([&] { return x().findWindow(title).has_value(); }));
  const QString dialog = QString::fromStdString(*x().findWindow(title));
  x().tool({"xdotool", "windowactivate", "--sync", dialog});
  x().tool({"xdotool", "key", "ctrl+a", "type", path});
  x().tool({"xdotool", "key", "Return"});
}

TEST(MessageList, AListAtTheCapIsStoredFlashesAndExports) {
  QTemporaryDir home;
  writeListAtTheCap(home.path());
  DebuggedApp run(home.path().toStdString());
  ASSERT_TRUE(pollUntil([&] { return textOf(run.page, "count-total") == "10\u202f000"; }));

  x().addMessage(run.control, "Une de trop");
  EXPECT_TRUE(pollUntil(
      [&] { return textOf(run.page, "list-status").starts_with("La liste est pleine : "); }));
  // Counts are written as French writes numbers.
  EXPECT_EQ(textOf(run.page, "count-total"), "10\u202f000");

  x().flashOftenAndVisibly(run.control, run.page);
  chooseMenuEntry(openTrayMenu(run.app.pid()), kPowerEntry, kTrayEntries);
  EXPECT_TRUE(pollUntil(overlayFlashes)) << "no flash with the list at the cap";

  const QString exported = home.path() + "/exported.txt";
  // With this many rows the engine can take several seconds over the first click.
  x().click(run.control, 465, 33);
  ASSERT_TRUE(pollUntil(
      [&] {
        return run.page.evaluate(
                   "document.getElementById('view-settings').classList.contains('is-active')",
                   60s) == true;
      },
      60s));
  x().clickSetting(run.control, run.page, "#export-msgs");
  answerFileDialog("Exporter les messages", exported);
  ASSERT_TRUE(pollUntil([&] { return QFile::exists(exported); }));
  QFile file(exported);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray lines = file.readAll();
  EXPECT_EQ(lines.count('\n') + (lines.endsWith('\n') ? 0 : 1), 10000);
  EXPECT_TRUE(lines.contains("Message 9999 de la liste pleine"));

  run.app.terminate();
  EXPECT_EQ(run.app.waitForExit(), 128 + SIGTERM) << run.app.errors();
  const nlohmann::json stored = lastStoredTexts(home.path().toStdString());
  ASSERT_TRUE(stored.is_array()) << "nothing stored";
  EXPECT_EQ(stored.size(), 10000u);
}

const QString kCopy = "/data/com.norvendale.quilmara/messages-copy.json";
// A file of the user's, outside the data folder, that a link at the copy's place points to.
const QString kElsewhere = "/elsewhere.json";
const QByteArray kElsewhereText = R"({"list":[],"recent":[],"note":"not the program's"})";

bool writeFile(const QString& path, const QByteArray& content) {
  QFile file(path);
  return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

QByteArray readFile(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Ways storing the list can fail while the program runs, and how they are mended.
struct StorageFault {
  const char* name;
  std::function<bool(DebuggedApp&)> fail, mend;
};

const std::vector<StorageFault>& storageFaults() {
  static const std::vector<StorageFault> faults = {
      {"local storage full",
       [](DebuggedApp& run) {
         return run.page.evaluate(
                    "(() => { let i = 0;"
                    " for (let size = 1 << 20; size > 0; size = Math.floor(size / 2)) {"
                    "  try { for (;;) localStorage.setItem('filler' + i++, 'x'.repeat(size)); }"
                    "  catch {} }"
                    " return true; })()") == true;
       },
       [](DebuggedApp& run) {
         return run.page.evaluate(
                    "(() => { for (const key of Object.keys(localStorage))"
                    " if (key.startsWith('filler')) localStorage.removeItem(key);"
                    " return true; })()") == true;
       }},
      {"the copy's place taken by a folder",
       [](DebuggedApp& run) {
         const QString copy = QString::fromStdString(run.app.home()) + kCopy;
         return QFile::remove(copy) && QDir().mkpath(copy + "/taken");
       },
       [](DebuggedApp& run) {
         return QDir(QString::fromStdString(run.app.home()) + kCopy).removeRecursively();
       }},
      // Mended only if the link's target was left as it was.
      {"the copy replaced by a link to a file elsewhere",
       [](DebuggedApp& run) {
         const QString home = QString::fromStdString(run.app.home());
         return QFile::remove(home + kCopy) && writeFile(home + kElsewhere, kElsewhereText) &&
                QFile::link(home + kElsewhere, home + kCopy);
       },
       [](DebuggedApp& run) {
         const QString home = QString::fromStdString(run.app.home());
         return readFile(home + kElsewhere) == kElsewhereText && QFile::remove(home + kCopy);
       }},
  };
  return faults;
}

TEST(MessageList, AChangeThatCannotBeStoredIsSaidInFrenchTakenBackAndTriedAgain) {
  for (const StorageFault& fault : storageFaults()) {
    SCOPED_TRACE(fault.name);
    QTemporaryDir home;
    {
      DebuggedApp run(home.path().toStdString());
      x().addMessage(run.control, "Avant la panne");
      ASSERT_TRUE(pollUntil([&] {
        return textOf(run.page, "msg-list").find("Avant la panne") != std::string::npos;
      })) << textOf(run.page, "msg-list");
      ASSERT_EQ(textOf(run.page, "count-total"), "8");
      // A fault that reached this change's copy still on its way would rightly take it back.
      ASSERT_TRUE(pollUntil([&] {
        QFile copy(QString::fromStdString(run.app.home()) + kCopy);
        return copy.open(QIODevice::ReadOnly) && copy.readAll().contains("Avant la panne");
      })) << "the copy of the first change was not written";

      ASSERT_TRUE(fault.fail(run));
      x().addMessage(run.control, "Pendant la panne");
      EXPECT_TRUE(pollUntil([&] {
        return textOf(run.page, "list-status").starts_with("Impossible d'enregistrer la liste : ");
      })) << textOf(run.page, "list-status");
      EXPECT_TRUE(pollUntil([&] { return textOf(run.page, "count-total") == "8"; }));
      EXPECT_EQ(textOf(run.page, "msg-list").find("Pendant la panne"), std::string::npos);

      ASSERT_TRUE(fault.mend(run));
      x().addMessage(run.control, "Apres la panne");
      EXPECT_TRUE(pollUntil([&] {
        return textOf(run.page, "msg-list").find("Apres la panne") != std::string::npos;
      }));
      EXPECT_EQ(textOf(run.page, "list-status"), "");
      run.app.terminate();
      EXPECT_EQ(run.app.waitForExit(), 128 + SIGTERM) << run.app.errors();
    }
    DebuggedApp next(home.path().toStdString());
    const std::string listed = textOf(next.page, "msg-list");
    EXPECT_NE(listed.find("Avant la panne"), std::string::npos) << listed;
    EXPECT_NE(listed.find("Apres la panne"), std::string::npos) << listed;
    EXPECT_EQ(listed.find("Pendant la panne"), std::string::npos) << listed;
    next.app.terminate();
    next.app.waitForExit();
  }
}

// A link at the copy's place, to a copy of the user's elsewhere that holds another list: the
// start keeps its own list and leaves the target as it was.
TEST(MessageList, ACopyThatIsALinkIsNotReadAtStart) {
  QTemporaryDir home;
  const QString folder = home.path() + "/data/com.norvendale.quilmara";
  ASSERT_TRUE(QDir().mkpath(folder));
  const QByteArray linked =
      R"({"list":[{"id":"l1","text":"Message du lien","active":true}],"recent":[]})";
  ASSERT_TRUE(writeFile(home.path() + kElsewhere, linked));
  ASSERT_TRUE(QFile::link(home.path() + kElsewhere, home.path() + kCopy));

  DebuggedApp run(home.path().toStdString());
  ASSERT_TRUE(pollUntil([&] { return textOf(run.page, "count-total") != ""; }));
  EXPECT_EQ(textOf(run.page, "msg-list").find("Message du lien"), std::string::npos);
  EXPECT_TRUE(pollUntil([&] {
    return run.app.errors().find("message list copy not read: it is a symbolic link") !=
           std::string::npos;
  })) << run.app.errors();
  EXPECT_EQ(readFile(home.path() + kElsewhere), linked);
  run.app.terminate();
  EXPECT_EQ(run.app.waitForExit(), 128 + SIGTERM) << run.app.errors();
  EXPECT_EQ(readFile(home.path() + kElsewhere), linked);
}

// A listening socket at `path`, for as long as the object lives.
class ListeningSocket {
 public:
  explicit ListeningSocket(const QString& path) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, QFile::encodeName(path).constData(),
                 sizeof address.sun_path - 1);
    listening_ = ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0 &&
                 ::listen(fd_, 1) == 0;
  }
  ~ListeningSocket() { ::close(fd_); }
  bool listening() const { return listening_; }

 private:
  int fd_;
  bool listening_ = false;
};

struct NotAFile {
  const char* name;
  std::function<QString(const QString& folder)> make;  // the path to give the dialog
};

// Opening a FIFO waits for a writer and /dev/zero never ends: read on the threads that keep the
// copy, three of them left none on two cores. The dialog hands over no folder: it opens it.
TEST(MessageList, FilesToImportThatAreNoRegularFilesAreRefusedAndHoldNothingUp) {
  QTemporaryDir files;
  std::unique_ptr<ListeningSocket> socket;
  const std::vector<NotAFile> cases = {
      {"a FIFO without a writer",
       [](const QString& folder) {
         const QString fifo = folder + "/messages.fifo";
         EXPECT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
         return fifo;
       }},
      {"a device without end", [](const QString&) { return QStringLiteral("/dev/zero"); }},
      {"a listening socket",
       [&socket](const QString& folder) {
         socket = std::make_unique<ListeningSocket>(folder + "/messages.socket");
         EXPECT_TRUE(socket->listening());
         return folder + "/messages.socket";
       }},
  };
  DebuggedApp run;
  for (const NotAFile& c : cases) {
    SCOPED_TRACE(c.name);
    const QString path = c.make(files.path());
    x().clickSetting(run.control, run.page, "#import-msgs");
    answerFileDialog("Importer des messages", path);
    EXPECT_TRUE(pollUntil([&] {
      return textOf(run.page, "transfer-status") ==
             "Le fichier n'a pas pu être lu : ce n'est pas un fichier ordinaire (tube, "
             "périphérique ou socket).";
    })) << textOf(run.page, "transfer-status");
    EXPECT_EQ(run.page.evaluate(
                  "document.getElementById('transfer-status').classList.contains('failed')"),
              true);
  }

  x().enableStartAtLogin(run.control, run.page);
  const QString entry =
      QString::fromStdString(run.app.home()) + "/config/autostart/Quilmara.desktop";
  EXPECT_TRUE(pollUntil([&] { return QFile::exists(entry); })) << run.app.errors();

  constexpr int kBackX = 35, kBackY = 33;
  x().click(run.control, kBackX, kBackY);
  x().addMessage(run.control, "Apres les fichiers refuses");
  ASSERT_TRUE(pollUntil([&] {
    return textOf(run.page, "msg-list").find("Apres les fichiers refuses") != std::string::npos;
  }));
  // What a kill a second after the change would keep.
  EXPECT_TRUE(pollUntil(
      [&] {
        return readFile(QString::fromStdString(run.app.home()) + kCopy)
            .contains("Apres les fichiers refuses");
      },
      1s))
      << "the copy was not written";
}

// The import waits on its dialog on a thread of its own lane: a quit meanwhile closes the dialog
// and ends as any quit does.
TEST(MessageList, AQuitWhileTheImportDialogIsOpenEndsTheProgram) {
  DebuggedApp run;
  x().clickSetting(run.control, run.page, "#import-msgs");
  ASSERT_TRUE(pollUntil([] { return x().findWindow("Importer des messages").has_value(); }));
  run.app.terminate();
  EXPECT_EQ(run.app.waitForExit(), 128 + SIGTERM) << run.app.errors();
  EXPECT_FALSE(x().findWindow("Importer des messages").has_value());
}

}  // namespace
