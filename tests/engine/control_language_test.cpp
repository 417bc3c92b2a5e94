// The language drop-down at the top of the settings view: a change shows both views in the chosen
// language at once, with counts, notes and numbers as that language writes them, tells the
// native side (which keeps it), and is no setting: nothing goes to the overlay, nothing is
// remembered with the settings.
#include <string>

#include "control_fixture.h"

namespace control_test {
namespace {

// What a selector shows: its text (hidden parts left out, blanks collapsed), or an attribute.
constexpr const char* kShown = R"js(
  const shown = (selector, property = 'text') => {
    const e = $(selector);
    if (!e) return null;
    if (property !== 'text') return e.getAttribute(property);
    const c = e.cloneNode(true);
    c.querySelectorAll('[hidden]').forEach((h) => h.remove());
    return c.textContent.replace(/[ \n]+/g, ' ').trim();
  };
)js";

class ControlLanguageTest : public ControlTest {
 protected:
  void SetUp() override {
    load(std::nullopt);
    page("click($('#to-settings')); return true;");
  }
  void TearDown() override {
    choose("fr");
    EXPECT_EQ(shell().language().code(), "fr");
  }

  // Chooses `code` in the drop-down as a user would, and waits until the page shows it.
  static void choose(const std::string& code) {
    page("const select = $('#language'); select.value = " + json(code).dump() +
         "; select.dispatchEvent(new Event('change', { bubbles: true })); return true;");
    waitPage("document.documentElement.dataset.texts === " + json(code).dump());
  }

  static json shown(const std::string& selector, const std::string& property = "text") {
    return page(std::string(kShown) + "return shown(" + json(selector).dump() + ", " +
                json(property).dump() + ");");
  }
};

TEST_F(ControlLanguageTest, TheDropDownOffersEachLanguageInItsOwnName) {
  EXPECT_EQ(page("return [...$('#language').options].map((o) => [o.value, o.textContent]);"),
            json::parse(R"([["fr", "Français"], ["en", "English"]])"));
  EXPECT_EQ(page("return $('#language').value;"), "fr");
  EXPECT_EQ(shown("label[for=language]"), "Langue");
  // At the top of the settings view: the first row of its first group.
  EXPECT_EQ(page("return $('.settings .group .row').contains($('#language'));"), true);
}

TEST_F(ControlLanguageTest, ChoosingEnglishChangesBothViewsAtOnce) {
  sent();
  choose("en");
  EXPECT_EQ(shell().language().code(), "en");
  EXPECT_EQ(shown("html", "lang").get<std::string>().substr(0, 2), "en");
  const struct {
    const char* selector;
    const char* property;
    const char* expected;
  } english[] = {
      {"label[for=language]", "text", "Language"},
      {".subtitle", "text", "quilmaral messages"},
      {"#power-label", "text", "Paused"},
      {"#power", "aria-label", "Switch messages on"},
      {"#to-settings", "title", "Settings"},
      {"#to-settings", "aria-label", "Settings"},
      {".counts", "text", "5 active · 7 in total"},
      {"#test-now", "text", "Test"},
      {"#test-now", "title", "Show a message now"},
      {"#add-msg", "text", "Add"},
      {".foot", "text",
       "Results vary from person to person · Not a substitute for medical advice."},
      {"li.msg .act.edit", "title", "Edit"},
      {"li.msg .act.del", "aria-label", "Delete"},
      {".modal-title", "text", "Delete?"},
      {"#confirm-cancel", "text", "Cancel"},
      {"#to-messages", "aria-label", "Back"},
      {"#view-settings .topbar", "text", "Settings"},
      {"#screen option[value='']", "text", "Primary screen"},
      {"#pause-shortcut", "text", "Ctrl+Alt+Shift+P"},
      {"#pause-shortcut-status", "text", "unavailable"},
      {"#active-hours", "aria-label", "Active hours"},
      {"#export-msgs", "text", "Export"},
      {"#import-msgs", "text", "Import"},
  };
  for (const auto& e : english) {
    EXPECT_EQ(shown(e.selector, e.property), e.expected) << e.selector << " " << e.property;
  }
  // No French word is left in either view.
  const json texts = page(
      "return [...document.querySelectorAll('#app *')].filter((e) => e.children.length === 0)"
      ".map((e) => e.textContent.trim()).filter((t) => t !== '' && !/^(Je |Les |Mon |Chaque "
      ")/.test(t));");
  for (const auto& text : texts) {
    for (const char* french : {"Réglages", "Ajouter", "Tester", "Général", "Écran", "au total",
                               "Mémoriser", "à la connexion", "Supprimer"}) {
      EXPECT_EQ(text.get<std::string>().find(french), std::string::npos) << text;
    }
  }
  // The language is no setting: the overlay hears nothing, nothing is remembered.
  EXPECT_EQ(sent(), json::array());
  EXPECT_EQ(page("return localStorage.getItem('quilmara.settings.v1');"), nullptr);

  choose("fr");
  EXPECT_EQ(shown(".counts"), "5 actifs · 7 au total");
  EXPECT_EQ(shown("#power-label"), "En pause");
  EXPECT_EQ(shown("#view-settings .topbar"), "Réglages");
  EXPECT_EQ(shown("#pause-shortcut"), "Ctrl+Alt+Maj+P");
  EXPECT_EQ(shown("html", "lang"), "fr");
}

TEST_F(ControlLanguageTest, CountsTakeTheLanguagesSingularAndPlural) {
  load(R"([{"id":"a","text":"Un","active":true},{"id":"b","text":"Deux","active":false}])");
  EXPECT_EQ(shown(".counts"), "1 actif · 2 au total");
  choose("en");
  EXPECT_EQ(shown(".counts"), "1 active · 2 in total");
}

TEST_F(ControlLanguageTest, NotesShownBeforeTheChangeAreSaidAgainInTheNewLanguage) {
  page("type($('#duration'), '5000'); return true;");
  EXPECT_EQ(page("return $('#duration').closest('.row').nextElementSibling.textContent;"),
            "Valeur refusée : entre 1 et 2\u202f000 ms.");
  choose("en");
  EXPECT_EQ(page("return $('#duration').closest('.row').nextElementSibling.textContent;"),
            "Value refused: between 1 and 2,000 ms.");
  page("type($('#duration'), '12'); return true;");
}

TEST_F(ControlLanguageTest, TheNativeSideKeepsTheChoiceAndRefusesUnknownLanguages) {
  choose("en");
  EXPECT_EQ(page("return await window.__quilmara.invoke('plugin:language|get');")["language"],
            "en");
  EXPECT_THROW(page("return await window.__quilmara.invoke('plugin:language|set',"
                    " { language: 'xx' });"),
               std::runtime_error);
  EXPECT_EQ(shell().language().code(), "en");
  // Kept in the data folder, beside the page's storage, not in it.
  EXPECT_EQ(page("return Object.keys(localStorage).filter((k) => /lang/i.test(k));"),
            json::array());
}

TEST_F(ControlLanguageTest, AFirstStartsListIsInTheLanguageOfThatStart) {
  choose("en");
  // No stored list: the page starts as at a first start.
  load(std::nullopt);
  EXPECT_EQ(page("return view().texts[0];"), "I am in excellent health");
}

}  // namespace
}  // namespace control_test
