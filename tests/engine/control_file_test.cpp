// Saving the list to a file and adding messages from one, through the real file dialog: the
// test answers the dialog as a user would, typing the file's path and pressing Enter, or Escape.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <string>

#include "control_fixture.h"

namespace control_test {
namespace {

using namespace std::chrono_literals;

// A user's list: the defaults, one switched off and one on, and two of their own.
std::string usersList() {
  json list = json::array();
  for (std::size_t i = 0; i < kDefaultTexts.size(); ++i) {
    list.push_back({{"id", "d" + std::to_string(i)},
                    {"text", kDefaultTexts[i]},
                    {"active", i != 1 && i != 5}});
  }
  list.push_back({{"id", "u1"}, {"text", "Je respire, « calmement »"}, {"active", false}});
  list.push_back({{"id", "u2"}, {"text", "Demain <b>sera</b> doux"}, {"active", true}});
  return list.dump();
}

QFileDialog* openDialog() {
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
      return dialog;
    }
  }
  return nullptr;
}

class ControlFileTest : public ControlTest {
 protected:
  // Waits for the dialog, then types `path` into its file name and presses Enter; Escape when
  // there is no path.
  static void answerDialog(const std::optional<QString>& path) {
    QFileDialog* dialog = nullptr;
    ASSERT_TRUE(testsupport::pollUntil([&] { return (dialog = openDialog()) != nullptr; }, 20s))
        << "no file dialog";
    if (!path) {
      QTest::keyClick(dialog, Qt::Key_Escape);
    } else {
      auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
      ASSERT_NE(name, nullptr);
      name->selectAll();
      QTest::keyClicks(name, *path);
      QTest::keyClick(name, Qt::Key_Return);
    }
    ASSERT_TRUE(testsupport::pollUntil([] { return openDialog() == nullptr; }, 20s));
  }

  static std::string status() { return page("return $('#transfer-status').textContent;"); }

  // Clicks `button`, answers the dialog and waits until the page has shown its answer.
  static std::string transfer(const std::string& button, const std::optional<QString>& path) {
    page("$('#transfer-status').textContent = ''; click($('#" + button + "')); return true;");
    answerDialog(path);
    waitPage("document.getElementById('transfer-status').textContent !== ''");
    return status();
  }

  static QString file(const std::string& name, const QByteArray& bytes) {
    const QString path = folder_.filePath(QString::fromStdString(name));
    QFile out(path);
    EXPECT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
    return path;
  }

  static json state() {
    return page("return { texts: view().texts, active: view().active, stored: stored() };");
  }

  static inline QTemporaryDir folder_;
};

TEST_F(ControlFileTest, ExportThenImportIntoAFreshProfileGivesTheSameTextsInOrder) {
  load(usersList());
  const QString path = folder_.filePath("mes messages.txt");
  EXPECT_EQ(transfer("export-msgs", path), "9 messages exportés");
  QFile written(path);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  std::string expected;
  for (const auto& text : json::parse(usersList()))
    expected += text["text"].get<std::string>() + "\n";
  EXPECT_EQ(written.readAll().toStdString(), expected);

  load(std::nullopt);  // a fresh profile: the default list
  EXPECT_EQ(transfer("import-msgs", path), "2 messages ajoutés");
  const json after = state();
  json texts = json::array();
  for (const auto& text : json::parse(usersList())) texts.push_back(text["text"]);
  EXPECT_EQ(after["texts"], texts);
  EXPECT_EQ(after["active"].back(), true);
  EXPECT_EQ(after["active"][after["active"].size() - 2], true);
  ASSERT_TRUE(after["stored"].is_string());
  EXPECT_EQ(json::parse(after["stored"].get<std::string>()).size(), 9u);
  const json sentNow = sent();
  ASSERT_FALSE(sentNow.empty());
  EXPECT_EQ(sentNow.back()["payload"]["messages"].size(), 7u);  // five defaults, two imported

  // The same file again adds nothing and stores nothing new.
  EXPECT_EQ(transfer("import-msgs", path), "Aucun nouveau message");
  EXPECT_EQ(state(), after);
}

TEST_F(ControlFileTest, ImportAddsOnlyNewTrimmedLinesAndAcceptsTheStoredForm) {
  load(R"([{"id":"a","text":"Un","active":false}])");
  EXPECT_EQ(transfer("import-msgs",
                     file("lignes.txt", "\xEF\xBB\xBF  Un \r\n\r\n\tDeux\t\nTrois\nDeux\n   \n")),
            "2 messages ajoutés");
  EXPECT_EQ(state()["texts"], json({"Un", "Deux", "Trois"}));
  EXPECT_EQ(state()["active"], json({false, true, true}));
  EXPECT_EQ(
      transfer("import-msgs", file("liste.json", R"([{"id":"x","text":"Quatre","active":false},)"
                                                 R"({"id":"y","text":"Un","active":true}])")),
      "1 message ajouté");
  EXPECT_EQ(state()["texts"], json({"Un", "Deux", "Trois", "Quatre"}));
  EXPECT_EQ(state()["active"], json({false, true, true, true}));
}

struct BadFile {
  const char* name;
  QByteArray bytes;
  const char* message;
  friend void PrintTo(const BadFile& c, std::ostream* out) { *out << c.name; }
};

class ControlBadFileTest : public ControlFileTest, public ::testing::WithParamInterface<BadFile> {};

TEST_P(ControlBadFileTest, ChangesNothingAndSaysWhy) {
  load(R"([{"id":"a","text":"Un","active":true}])");
  const json before = state();
  sent();
  EXPECT_EQ(transfer("import-msgs", file(GetParam().name, GetParam().bytes)), GetParam().message);
  EXPECT_EQ(page("return $('#transfer-status').classList.contains('failed');"), true);
  EXPECT_EQ(state(), before);
  EXPECT_EQ(sent(), json::array());
}

QByteArray tooLarge() {
  QByteArray bytes;
  while (bytes.size() <= 1024 * 1024) bytes += "Une ligne de plus\n";
  return bytes;
}

INSTANTIATE_TEST_SUITE_P(
    Files, ControlBadFileTest,
    ::testing::Values(
        BadFile{"TooLarge", tooLarge(), "Ce fichier est trop volumineux : 1 Mo au plus."},
        BadFile{"Latin1", QByteArray("Caf\xE9 cr\xE8me\n"),
                "Ce fichier n'est pas un texte en UTF-8."},
        BadFile{"Binary", QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
                "Ce fichier n'est pas un fichier texte."},
        BadFile{"JsonOfAnotherShape", QByteArray(R"([{"id":"a","texte":"Un"}])"),
                "Ce fichier n'a pas la forme d'une liste de messages."},
        BadFile{"Empty", QByteArray(" \n\n"), "Ce fichier ne contient aucun message."}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(ControlFileTest, CancellingADialogDoesNothing) {
  load(R"([{"id":"a","text":"Un","active":true}])");
  const json before = state();
  sent();
  for (const char* button : {"export-msgs", "import-msgs"}) {
    page(std::string("$('#transfer-status').textContent = 'avant'; click($('#") + button +
         "')); return true;");
    answerDialog(std::nullopt);
    // A later call's answer comes after the cancelled one's: then the page has had it.
    page("return await window.__quilmara.invoke('plugin:app|name');");
    EXPECT_EQ(status(), "avant") << button;
  }
  EXPECT_EQ(state(), before);
  EXPECT_EQ(sent(), json::array());
}

}  // namespace
}  // namespace control_test
