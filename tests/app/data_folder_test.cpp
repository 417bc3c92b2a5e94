// A data folder that cannot be written: the program refuses to run rather than keep the message
// list in memory only. It says why on standard error and in a message box, ends with status 1,
// and leaves the folder as it was.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <map>

#include "tests/app/app_session.h"
#include "tests/app/tmpfs.h"

namespace {

using namespace apptest;

// Every entry under `folder`, hidden ones included, with its contents.
std::map<QString, QByteArray> snapshot(const QString& folder) {
  std::map<QString, QByteArray> entries;
  QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const QString path = it.next();
    QFile file(path);
    entries[path] = it.fileInfo().isFile() && file.open(QIODevice::ReadOnly) ? file.readAll()
                                                                             : QByteArray("dir");
  }
  return entries;
}

struct Case {
  const char* name;
  bool full;  // else read-only
  const char* reason;
};

TEST(DataFolder, AFolderThatCannotBeWrittenStopsTheStartAndIsLeftAsItWas) {
  // The reason as Qt words it, in the language the program starts in (French here): Qt has its
  // own translation for a full disk, and gives the system's text for a read-only one.
  const std::vector<Case> cases = {{"read-only", false, "Read-only file system"},
                                   {"full disk", true, "Aucun espace disponible sur le disque"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QTemporaryDir home;
    const QString mountPoint = home.path() + "/data";
    const QString folder = mountPoint + "/com.norvendale.quilmara";
    Tmpfs tmpfs(mountPoint, "1m");
    ASSERT_TRUE(tmpfs.mounted());
    ASSERT_TRUE(QDir().mkpath(folder + "/Local Storage"));
    QFile kept(folder + "/Local Storage/kept");
    ASSERT_TRUE(kept.open(QIODevice::WriteOnly));
    kept.write("what the user had");
    kept.close();
    if (c.full) {
      tmpfs.fill();
    } else {
      ASSERT_TRUE(tmpfs.makeReadOnly());
    }
    const auto before = snapshot(folder);

    App app(home.path().toStdString());
    const std::string expected = "Failed to setup app: the data folder " + folder.toStdString() +
                                 " cannot be written: " + c.reason + "\n";
    EXPECT_TRUE(pollUntil([&] { return app.errors().find(expected) != std::string::npos; }))
        << app.errors();
    // The control window is never created, so the only window of this title is the box.
    ASSERT_TRUE(pollUntil([] { return x().findWindow("Quilmara").has_value(); }));
    EXPECT_FALSE(app.waitForExit(500ms).has_value()) << "ended before the user saw the box";
    const std::string box = *x().findWindow("Quilmara");
    x().tool({"xdotool", "windowactivate", "--sync", QString::fromStdString(box), "key", "Return"});
    EXPECT_EQ(app.waitForExit(), 1) << app.errors();
    EXPECT_EQ(app.output(), "");
    EXPECT_FALSE(x().findWindow("Quilmara").has_value());
    EXPECT_EQ(snapshot(folder), before);
  }
}

}  // namespace
