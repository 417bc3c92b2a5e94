// The list's cap and its failed saves: a change that cannot be stored is taken back and said in
// French, the next change stores again, and a stored list over the cap loads what fits.
#include <filesystem>
#include <string>

#include "control_fixture.h"

namespace control_test {

using namespace std::chrono_literals;
namespace {

const char* const kTwo =
    R"([{"id":"a","text":"Un","active":true},{"id":"b","text":"Deux","active":false}])";

// `count` stored records, every second one active.
std::string manyRecords(int count, const std::string& text = "Message") {
  json list = json::array();
  for (int i = 0; i < count; ++i) {
    list.push_back({{"id", "r" + std::to_string(i)},
                    {"text", text + " " + std::to_string(i)},
                    {"active", i % 2 == 0}});
  }
  return list.dump();
}

class ControlListTest : public ControlTest {
 protected:
  static json listStatus() {
    return page("const s = $('#list-status'); return s.hidden ? null : s.textContent;");
  }
  // From now on the page's storage refuses every write with a DOMException of this name.
  static void breakStorage(const std::string& exceptionName) {
    page(
        "if (!window.__setItem) window.__setItem = Storage.prototype.setItem;"
        "Storage.prototype.setItem = function () { throw new DOMException('refused', " +
        json(exceptionName).dump() + "); }; return true;");
  }
  static void mendStorage() { page("Storage.prototype.setItem = window.__setItem; return true;"); }
};

struct Refusal {
  const char* exceptionName;
  const char* shown;
  friend void PrintTo(const Refusal& c, std::ostream* out) { *out << c.exceptionName; }
};

class ControlRefusedSaveTest : public ControlListTest,
                               public ::testing::WithParamInterface<Refusal> {};

TEST_P(ControlRefusedSaveTest, TakesEveryKindOfChangeBackSaysWhyAndTheNextChangeStores) {
  load(kTwo);
  const json before = page("return { view: view(), stored: stored() };");
  breakStorage(GetParam().exceptionName);
  const std::string shown = GetParam().shown;

  // A toggle, an edit, an addition and a delete: each comes back as stored.
  page("click(row(1)); return true;");
  EXPECT_EQ(listStatus(), shown);
  EXPECT_EQ(page("return { view: view(), stored: stored() };"), before);
  page(
      "click(row(0).querySelector('.act.edit')); type($('.msg-edit'), 'Autre');"
      "key($('.msg-edit'), 'Enter'); return true;");
  EXPECT_EQ(page("return { view: view(), stored: stored() };"), before);
  page("click($('#add-msg')); return true;");
  EXPECT_EQ(page("return { view: view(), stored: stored(), editing: $('.msg-edit') !== null };"),
            json({{"view", before["view"]}, {"stored", before["stored"]}, {"editing", false}}));
  page(
      "row(0).dataset.old = '1'; click(row(0).querySelector('.act.del'));"
      "click($('#confirm-ok')); return true;");
  waitPage("document.querySelector('#msg-list [data-old]') === null");  // rows built anew
  EXPECT_EQ(page("return { view: view(), stored: stored() };"), before);
  EXPECT_EQ(listStatus(), shown);
  EXPECT_EQ(sent(), json::array());

  mendStorage();
  page("click(row(1)); return true;");
  EXPECT_EQ(listStatus(), nullptr);
  EXPECT_EQ(page("return view().active;"), json({true, true}));
  EXPECT_EQ(json::parse(page("return stored();").get<std::string>())[1]["active"], true);
  EXPECT_EQ(sent().back()["payload"]["messages"], json({"Un", "Deux"}));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, ControlRefusedSaveTest,
    ::testing::Values(
        Refusal{"QuotaExceededError",
                "Impossible d'enregistrer la liste : l'espace de stockage est plein."},
        Refusal{"SecurityError",
                "Impossible d'enregistrer la liste : le stockage est refusé à cette page."},
        Refusal{"InvalidStateError",
                "Impossible d'enregistrer la liste : le stockage a refusé l'écriture."}),
    [](const auto& test) { return std::string(test.param.exceptionName); });

TEST_F(ControlListTest, AtTheCountCapAddingSaysTheListIsFullAndAddsNothing) {
  load(manyRecords(10000));
  // Counts are written as French writes numbers.
  EXPECT_EQ(page("return view().counts;"), json({"5\u202f000", "10\u202f000"}));
  EXPECT_EQ(listStatus(), nullptr);
  page("click($('#add-msg')); return true;");
  EXPECT_EQ(listStatus(),
            "La liste est pleine : 10 000 messages et 3 Mo au plus. Supprimez des messages pour "
            "en ajouter.");
  EXPECT_EQ(page("return [view().counts, $('.msg-edit') === null];"),
            json({{"5\u202f000", "10\u202f000"}, true}));
  EXPECT_EQ(sent(), json::array());

  // The list still works at its cap: a toggle is stored and sent whole.
  page("click(row(1)); return true;");
  EXPECT_EQ(listStatus(), nullptr);
  EXPECT_EQ(json::parse(page("return stored();").get<std::string>()).size(), 10000u);
  EXPECT_EQ(sent().back()["payload"]["messages"].size(), 5001u);
}

TEST_F(ControlListTest, AStoredListOverTheCapLoadsTheRecordsThatFitAndSaysHowManyItLeft) {
  load(manyRecords(10003));
  EXPECT_EQ(page("return view().counts[1];"), "10\u202f000");
  shell().waitFor("main", "document.querySelectorAll('#msg-list > li.msg').length === 10000", 120s);
  EXPECT_EQ(page("return row(9999).querySelector('.msg-text').textContent;"), "Message 9999");
  EXPECT_EQ(listStatus(),
            "La liste enregistrée dépassait 10 000 messages et 3 Mo au plus : 3 messages n'ont "
            "pas été chargés.");

  // Over the size cap: two records of 2 MB each, the second does not fit.
  const std::string big(2'000'000, 'a');
  load(json::array({{{"id", "a"}, {"text", big}, {"active", true}},
                    {{"id", "b"}, {"text", big}, {"active", true}}})
           .dump());
  EXPECT_EQ(page("return view().counts[1];"), "1");
  EXPECT_EQ(listStatus(),
            "La liste enregistrée dépassait 10 000 messages et 3 Mo au plus : 1 message n'a pas "
            "été chargé.");
}

TEST_F(ControlListTest, AnEditThatWouldPassTheSizeCapIsTakenBack) {
  // Stored within 1,000 bytes of 3 MiB: a text of 500 characters of 4 bytes passes it.
  load(json::array(
           {{{"id", "a"}, {"text", std::string(3 * 1024 * 1024 - 1000, 'a')}, {"active", true}},
            {{"id", "b"}, {"text", "Deux"}, {"active", true}}})
           .dump());
  const json before = page("return stored();");
  page(
      "click(row(1).querySelector('.act.edit'));"
      "type($('.msg-edit'), '\\u{1F33F}'.repeat(500)); key($('.msg-edit'), 'Enter');"
      "return true;");
  EXPECT_EQ(listStatus(),
            "Impossible d'enregistrer la liste : la liste dépasserait 10 000 messages et 3 Mo au "
            "plus.");
  EXPECT_EQ(page("return [row(1).querySelector('.msg-text').textContent, stored()];"),
            json({"Deux", before}));
}

// The native copy of the list: written at each change, taken at load when local storage has
// fallen behind it, and a copy that cannot be written takes the change back.
class ControlCopyTest : public ControlListTest {
 protected:
  static std::filesystem::path copyPath() {
    return std::filesystem::path(shell().dataFolder()) / kCopyName;
  }
  // Waits until the copy holds the list local storage holds.
  static void waitForTheCopy() {
    ASSERT_TRUE(testsupport::pollUntil(
        [] {
          return page(R"(
            const copy = await window.__quilmara.invoke('plugin:messages|read_copy');
            if (!copy) return false;
            const inOrder = copy.list.map(({ id, text, active }) => ({ id, text, active }));
            return JSON.stringify(inOrder) === stored();)") == true;
        },
        20s));
  }
  // Reloads the page as a new start would, over this local storage and the copy as it is.
  static void startOver(const std::string& stored) {
    page("localStorage.setItem('quilmara.messages.v1', " + json(stored).dump() + "); return true;");
    shell().reload("main");
    reloaded();
  }
};

TEST_F(ControlCopyTest, LocalStorageThatFellBehindTheCopyGivesWayToItAtLoad) {
  load(kTwo);
  page("click(row(1)); return true;");
  waitForTheCopy();
  // As if the engine had not written the toggle to the disk before the program was killed.
  startOver(kTwo);
  EXPECT_EQ(page("return view().active;"), json({true, true}));
  EXPECT_EQ(page("return stored();"),
            R"([{"id":"a","text":"Un","active":true},{"id":"b","text":"Deux","active":true}])");
}

TEST_F(ControlCopyTest, LocalStorageWrittenAfterTheCopyIsKept) {
  load(kTwo);
  page("click(row(1)); return true;");
  waitForTheCopy();
  // A change whose copy was never written (the program closed first).
  const std::string later =
      R"([{"id":"a","text":"Un","active":false},{"id":"b","text":"Deux","active":true}])";
  startOver(later);
  EXPECT_EQ(page("return [view().active, stored()];"), json({{false, true}, later}));
}

TEST_F(ControlCopyTest, ACopyThatCannotBeWrittenTakesTheChangeBackAndSaysWhy) {
  load(kTwo);
  page("click(row(1)); return true;");  // the copy now holds Deux active
  waitForTheCopy();
  const json before = page("return { view: view(), stored: stored() };");
  // A folder where the copy's file should be: no file can be written over it.
  std::filesystem::remove(copyPath());
  std::filesystem::create_directory(copyPath());
  sent();
  page("click(row(0)); return true;");
  waitPage("!document.getElementById('list-status').hidden");
  const std::string status = page("return $('#list-status').textContent;");
  EXPECT_EQ(status.rfind("Impossible d'enregistrer la liste : la copie de secours n'a pas pu être "
                         "écrite : ",
                         0),
            0u)
      << status;
  EXPECT_EQ(page("return { view: view(), stored: stored() };"), before);
  EXPECT_EQ(sent().back()["payload"]["messages"], json({"Un", "Deux"}));

  std::filesystem::remove(copyPath());
  page("click(row(0)); return true;");  // the next change writes it again
  waitForTheCopy();
  EXPECT_EQ(page("return [view().active, $('#list-status').hidden];"), json({{false, true}, true}));
}

}  // namespace
}  // namespace control_test
