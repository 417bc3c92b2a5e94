// Saving the list to a file and adding messages from one, through the real file dialog: the
// test answers the dialog as a user would, typing the file's path and pressing Enter, or Escape.
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <string>

#include <sys/stat.h>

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
      // Pasted rather than typed: typing can open the field's completion list once the folder's
      // listing comes in, and Return then goes to that list instead of the dialog.
      name->setText(*path);
      QTest::keyClick(name, Qt::Key_Return);
    }
    const bool closed = testsupport::pollUntil([] { return openDialog() == nullptr; }, 20s);
    if (!closed) dialog->reject();  // the next test starts without it
    ASSERT_TRUE(closed) << "the dialog stayed open";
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

// A message holds 500 characters at most, counted as code points; a file's longer lines are left
// out and counted, whichever form the file has.
struct LongLines {
  const char* name;
  QByteArray bytes;
  const char* outcome;
  json texts;  // the list's texts afterwards
  friend void PrintTo(const LongLines& c, std::ostream* out) { *out << c.name; }
};

class ControlLongLinesTest : public ControlFileTest,
                             public ::testing::WithParamInterface<LongLines> {};

TEST_P(ControlLongLinesTest, AreLeftOutAndCounted) {
  load(R"([{"id":"a","text":"Un","active":true}])");
  EXPECT_EQ(transfer("import-msgs", file(GetParam().name, GetParam().bytes)), GetParam().outcome);
  EXPECT_EQ(page("return $('#transfer-status').classList.contains('failed');"), false);
  EXPECT_EQ(state()["texts"], GetParam().texts);
}

// Of 500 and 501 characters, each of a letter outside the basic plane (4 bytes in UTF-8, two
// UTF-16 units).
const QByteArray kLeaves500 = QByteArray(500 * 4, 'x').replace("xxxx", "\xF0\x9F\x8C\xBF");
const QByteArray kLeaves501 = kLeaves500 + "\xF0\x9F\x8C\xBF";
const std::string kLeaves500Text = kLeaves500.toStdString();

INSTANTIATE_TEST_SUITE_P(
    Files, ControlLongLinesTest,
    ::testing::Values(
        LongLines{"Lines.txt",
                  "Deux\n" + QByteArray(501, 'a') + "\n" + kLeaves501 + "\n" + kLeaves500 + "\n" +
                      QByteArray(450000, 'b') + "\nTrois\n",
                  "3 messages ajoutés, 3 trop longs laissés de côté (500 caractères au plus).",
                  {"Un", "Deux", kLeaves500Text, "Trois"}},
        LongLines{"OneLine.txt",
                  "  " + QByteArray(501, 'a') + "  \n",
                  "Aucun message ajouté, 1 trop long laissé de côté (500 caractères au plus).",
                  {"Un"}},
        LongLines{"TrimmedTo500.txt",
                  "\xC2\xA0" + QByteArray(500, 'a') + " \n",
                  "1 message ajouté",
                  {"Un", std::string(500, 'a')}},
        LongLines{"StoredForm.json",
                  R"([{"id":"x","text":")" + QByteArray(501, 'c') +
                      R"(","active":true},{"id":"y","text":"Quatre","active":false}])",
                  "1 message ajouté, 1 trop long laissé de côté (500 caractères au plus).",
                  {"Un", "Quatre"}}),
    [](const auto& test) { return QString(test.param.name).section('.', 0, 0).toStdString(); });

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

// Lines that hold the same message as the list, or as each other, by the one rule of both
// sides: Unicode white space and invisible marks trimmed, compared in NFC, lines ending with LF,
// CRLF or a lone CR.
struct SameMessages {
  const char* name;
  json list;  // texts, stored as they are
  QByteArray bytes;
  const char* firstImport;
  json texts;  // the list's texts afterwards
  friend void PrintTo(const SameMessages& c, std::ostream* out) { *out << c.name; }
};

class ControlSameMessagesTest : public ControlFileTest,
                                public ::testing::WithParamInterface<SameMessages> {};

TEST_P(ControlSameMessagesTest, AreAddedOnceWhateverTheirBlanksFormOrLineEnds) {
  json list = json::array();
  for (const auto& text : GetParam().list) {
    list.push_back({{"id", "s" + std::to_string(list.size())}, {"text", text}, {"active", true}});
  }
  load(list.dump());
  const QString path = file(std::string(GetParam().name) + ".txt", GetParam().bytes);
  EXPECT_EQ(transfer("import-msgs", path), GetParam().firstImport);
  EXPECT_EQ(state()["texts"], GetParam().texts);
  const json after = state();
  EXPECT_EQ(transfer("import-msgs", path), "Aucun nouveau message");
  EXPECT_EQ(state(), after);
}

INSTANTIATE_TEST_SUITE_P(
    Files, ControlSameMessagesTest,
    ::testing::Values(SameMessages{"NoBreakAndIdeographicSpaces",
                                   {"Un", "Deux"},
                                   "\xC2\xA0Un\xC2\xA0\n\xE3\x80\x80"
                                   "Deux\xE3\x80\x80\n\xE2\x80\xAF"
                                   "Trois\n",
                                   "1 message ajouté",
                                   {"Un", "Deux", "Trois"}},
                      SameMessages{
                          "ByteOrderMarksAndZeroWidthMarks",
                          {"Un"},
                          "\xEF\xBB\xBF\xEF\xBB\xBFUn\n\xE2\x80\x8BUn\xE2\x81\xA0\n\xE2\x80\x8E"
                          "Deux\n",
                          "1 message ajouté",
                          {"Un", "Deux"}},
                      SameMessages{"DecomposedAccent",
                                   {"Je suis en excellente santé"},
                                   "Je suis en excellente sante\xCC\x81\n",
                                   "Aucun nouveau message",
                                   {"Je suis en excellente santé"}},
                      SameMessages{"StoredTextWithBlanks",
                                   {" Un\xC2\xA0"},
                                   "Un\n",
                                   "Aucun nouveau message",
                                   {" Un\xC2\xA0"}},
                      SameMessages{"LoneCarriageReturns",
                                   json::array(),
                                   "Un\rDeux\rTrois",
                                   "3 messages ajoutés",
                                   {"Un", "Deux", "Trois"}},
                      SameMessages{"MixedLineEnds",
                                   json::array(),
                                   "Un\r\nDeux\rTrois\nQuatre\r\r\n",
                                   "4 messages ajoutés",
                                   {"Un", "Deux", "Trois", "Quatre"}},
                      SameMessages{"TwiceInTheFile",
                                   json::array(),
                                   "sant\xC3\xA9\nsante\xCC\x81\n Un\nUn\xE3\x80\x80\n",
                                   "2 messages ajoutés",
                                   {"santé", "Un"}}),
    [](const auto& test) { return std::string(test.param.name); });

// A 1 MiB word list: 116,000 lines of 9 bytes.
QByteArray wordList() {
  QByteArray bytes;
  for (int i = 0; i < 116000; ++i) bytes += QByteArray::number(1000000 + i).prepend('m') + '\n';
  return bytes;
}

TEST_F(ControlFileTest, AWordListFillsTheListToItsCountCapAndSaysHowManyItLeftOut) {
  load(std::nullopt);  // the seven defaults
  const QString path = file("mots.txt", wordList());
  page("$('#transfer-status').textContent = ''; click($('#import-msgs')); return true;");
  answerDialog(path);
  // Seconds at most; the deadline only allows for a loaded machine.
  shell().waitFor("main", "document.getElementById('transfer-status').textContent !== ''", 120s);
  EXPECT_EQ(
      status(),
      "9\u202f993 messages ajoutés, 106\u202f007 laissés de côté : la liste est limitée à 10 000 "
      "messages et 3 Mo au plus.");
  EXPECT_EQ(page("return [view().counts, JSON.parse(stored()).length,"
                 " row(9999).querySelector('.msg-text').textContent];"),
            json({{"9\u202f998", "10\u202f000"}, 10000, "m1009992"}));
  EXPECT_EQ(sent().back()["payload"]["messages"].size(), 9998u);

  // At the cap, an export writes every message.
  const QString exported = folder_.filePath("tout.txt");
  EXPECT_EQ(transfer("export-msgs", exported), "10\u202f000 messages exportés");
  QFile written(exported);
  ASSERT_TRUE(written.open(QIODevice::ReadOnly));
  EXPECT_EQ(written.readAll().count('\n'), 10000);
}

// A count as French writes it: thousands set apart by a narrow no-break space.
std::string grouped(int n) {
  const std::string digits = std::to_string(n);
  return n < 1000
             ? digits
             : digits.substr(0, digits.size() - 3) + "\u202f" + digits.substr(digits.size() - 3);
}

// A file of 1,000 lines of 1,000 bytes in UTF-8, named by `tag`: each line a message of 500
// characters, as long as a message may be (six euro signs of three bytes and 487 accented letters
// of two after the tag and the line's number).
QByteArray longLines(char tag) {
  QByteArray bytes;
  for (int i = 0; i < 1000; ++i) {
    bytes += QByteArray(1, tag) + QByteArray::number(100000 + i);
    for (int j = 0; j < 6; ++j) bytes += "\xE2\x82\xAC";
    for (int j = 0; j < 487; ++j) bytes += "\xC3\xA9";
    bytes += '\n';
  }
  return bytes;
}

TEST_F(ControlFileTest, LongLinesFillTheListToItsSizeCapAndEverythingStillWorks) {
  load("[]");
  EXPECT_EQ(transfer("import-msgs", file("a.txt", longLines('a'))), "1\u202f000 messages ajoutés");
  EXPECT_EQ(transfer("import-msgs", file("b.txt", longLines('b'))), "1\u202f000 messages ajoutés");
  const std::string third = transfer("import-msgs", file("c.txt", longLines('c')));
  const int count = page("return rows().length;").get<int>();
  ASSERT_GT(count, 2000);
  ASSERT_LT(count, 3000);
  EXPECT_EQ(third, grouped(count - 2000) + " messages ajoutés, " + grouped(3000 - count) +
                       " laissés de côté : la liste est limitée à 10 000 messages et 3 Mo au "
                       "plus.");
  // Both caps at once: a line over a message's cap is told apart.
  EXPECT_EQ(transfer("import-msgs", file("d.txt", longLines('d') + QByteArray(501, 'd'))),
            "Aucun message ajouté, 1 trop long laissé de côté (500 caractères au plus), 1\u202f000 "
            "laissés de côté : la liste est limitée à 10 000 messages et 3 Mo au plus.");
  // Measured in UTF-8, as the command channel counts: under 3 MiB, and one more line passes it.
  const int storedBytes = page("return new TextEncoder().encode(stored()).length;").get<int>();
  EXPECT_LE(storedBytes, 3 * 1024 * 1024);
  EXPECT_GT(storedBytes + 1069, 3 * 1024 * 1024);  // a record of this file stores 1,069 bytes

  // At the cap the list is stored, sent whole, flashed and exported.
  sent();
  page("click(row(0)); click(row(0)); click($('#test-now')); return true;");
  const json events = sentThrough("qmr-flash-now");
  EXPECT_EQ(events[events.size() - 2]["payload"]["messages"].size(),
            static_cast<std::size_t>(count));
  EXPECT_EQ(json::parse(page("return stored();").get<std::string>()).size(),
            static_cast<std::size_t>(count));
  const QString exported = folder_.filePath("longues.txt");
  EXPECT_EQ(transfer("export-msgs", exported), grouped(count) + " messages exportés");
  EXPECT_EQ(QFileInfo(exported).size(), static_cast<qint64>(count) * 1000);
}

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

// A FIFO chosen for the export is refused in French, and stays a FIFO: the dialog first asks
// whether to replace what is there, and the user says yes.
TEST_F(ControlFileTest, AnExportToAFifoIsRefusedInFrench) {
  load(R"([{"id":"a","text":"Un","active":true}])");
  const QString fifo = folder_.filePath("export.fifo");
  ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
  QTimer confirm;  // the question runs a loop of its own, inside the dialog's Enter
  QObject::connect(&confirm, &QTimer::timeout, [] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      box->button(QMessageBox::Yes)->click();
    }
  });
  confirm.start(50);
  EXPECT_EQ(transfer("export-msgs", fifo),
            "Le fichier n'a pas pu être enregistré : ce n'est pas un fichier ordinaire (tube, "
            "périphérique ou socket).");
  struct stat status {};
  ASSERT_EQ(::lstat(QFile::encodeName(fifo).constData(), &status), 0);
  EXPECT_TRUE(S_ISFIFO(status.st_mode));
}

}  // namespace
}  // namespace control_test
