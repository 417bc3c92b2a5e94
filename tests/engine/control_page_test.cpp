// What the control page shows before anyone touches it: its elements and texts, the design
// tokens, the display face and the icons.
#include <algorithm>
#include <string>

#include "control_fixture.h"

namespace control_test {
namespace {

using ControlPageTest = ControlTest;

// One row of the table below, run as its own test. An attribute is compared exactly as written in
// the page. A text is compared after runs of spaces and newlines become one space.
struct Shown {
  // The selector can carry part of the check. "#app > #view-messages.view.is-active" finds an
  // element only if that view is a direct child of #app and has both classes, so asking for its id
  // then proves all of this.
  const char* selector;
  const char* property;  // "text" (shown, trimmed, blanks collapsed), or an attribute name
  const char* expected;
};

class ControlShownTest : public ControlTest, public ::testing::WithParamInterface<Shown> {};

// The script is put together from JSON-dumped strings, which are valid JavaScript literals, so
// quotes in a selector cannot break it. Hidden descendants are removed from a clone, leaving the
// live page as it was. Only the hidden attribute counts, and only below the selected element: text
// hidden by style, or by a hidden ancestor, is still read.
TEST_P(ControlShownTest, IsAsTheUserSeesIt) {
  const Shown& s = GetParam();
  // What a hidden element holds is not shown.
  const json value = page(
      "const shownText = (e) => { const c = e.cloneNode(true);"
      " c.querySelectorAll('[hidden]').forEach((h) => h.remove());"
      " return c.textContent; };"
      "const e = $(" +
      json(s.selector).dump() + ");" + "if (!e) return null;" + "return " +
      json(s.property).dump() +
      " === 'text' ? shownText(e).replace(/[ \\n]+/g, ' ').trim()"
      " : e.getAttribute(" +
      json(s.property).dump() + ");");
  // A missing element or attribute comes back as null, which equals no expected string, so it
  // fails here with the selector and property named.
  EXPECT_EQ(value, s.expected) << s.selector << " " << s.property;
}

// In the long settings text, textContent adds no separator between elements and leaves out what
// input fields hold. That is why "FrançaisEnglish" runs together and "à sec" has no number in it.
// Moving a blank in the page's markup can therefore change the expected string.
INSTANTIATE_TEST_SUITE_P(
    Page, ControlShownTest,
    ::testing::Values(
        Shown{"html", "lang", "fr"}, Shown{"title", "text", "Quilmara"},
        Shown{"meta[name=viewport]", "content", "width=device-width, initial-scale=1"},
        Shown{"#app > #view-messages.view.is-active", "id", "view-messages"},
        Shown{"#app > #view-settings.view", "id", "view-settings"},
        Shown{"#app #confirm-modal[hidden]", "id", "confirm-modal"},
        Shown{".wordmark", "text", "Quilmara"}, Shown{".subtitle", "text", "messages quilmaraux"},
        Shown{"#power-label", "text", "En pause"}, Shown{"#power", "role", "switch"},
        Shown{"#power", "aria-checked", "false"},
        Shown{"#power", "aria-label", "Activer les messages"},
        Shown{"#to-settings", "aria-label", "Réglages"}, Shown{"#to-settings", "title", "Réglages"},
        Shown{".counts", "text", "5 actifs · 7 au total"},
        Shown{"#test-now.btn.ghost", "text", "Tester"},
        Shown{"#test-now", "title", "Afficher un message maintenant"},
        Shown{"#add-msg.btn.solid", "text", "Ajouter"},
        Shown{".foot", "text",
              "Résultats variables selon les personnes · Ne remplace pas un avis médical."},
        Shown{"li.msg .act.edit", "title", "Modifier"},
        Shown{"li.msg .act.edit", "aria-label", "Modifier"},
        Shown{"li.msg .act.del", "title", "Supprimer"},
        Shown{"li.msg .act.del", "aria-label", "Supprimer"},
        Shown{".modal-title", "text", "Supprimer\u00a0?"},
        Shown{"#confirm-cancel.btn.ghost", "text", "Annuler"},
        Shown{"#confirm-ok.btn.danger", "text", "Supprimer"},
        Shown{"#to-messages", "aria-label", "Retour"},
        Shown{"#view-settings .topbar", "text", "Réglages"},
        Shown{"#view-settings .settings", "text",
              "Langue FrançaisEnglish "
              "Rythme Intervalle entre messages temps d'attente aléatoire à sec Durée d'affichage "
              "~12 ms = quilmaral ms Plages horaires de à L M M J V S D Apparence Taille du texte "
              "px Couleur "
              // The offscreen screen has no name: its entry is its size alone.
              "du texte Contour Positions à l'écran Écran Écran principal — 800 × 800 Général "
              "Démarrer à la connexion lancer avec l'ordinateur Mode test messages bien visibles "
              "(~0,5 s) Pause en plein écran jeux, vidéos, présentations Pause si inactif min "
              "Respecter « Ne pas déranger » Raccourci pause activer "
              // No X server here: the system gives no global keys.
              "ou suspendre les messages de partout Ctrl+Alt+Maj+P indisponible Mémoriser les "
              "réglages "
              "retrouver vos réglages au prochain démarrage Exporter les messages enregistrer vos "
              "messages dans un fichier Exporter Importer des messages ajouter des messages "
              "depuis un fichier Importer"},
        Shown{"#export-msgs.btn.ghost", "text", "Exporter"},
        Shown{"#import-msgs.btn.ghost", "text", "Importer"},
        Shown{"#autostart.switch.small", "aria-label", "Démarrer à la connexion"},
        Shown{"#autostart", "aria-checked", "false"}, Shown{"#autostart", "role", "switch"},
        Shown{"#test-mode.switch.small", "aria-label", "Mode test"},
        Shown{"#test-mode", "aria-checked", "false"}, Shown{"#test-mode", "role", "switch"},
        Shown{"#color", "value", "#ffffff"}, Shown{"#outline", "value", "#222222"}));

TEST_F(ControlPageTest, ThePositionGridHasSixBoxesInOrder) {
  // The boxes are read in document order. Positions are strings because dataset values always are,
  // while checked is a real boolean. Boxes 0, 2, 3 and 5 start ticked, 1 and 4 do not.
  EXPECT_EQ(
      page("return [...document.querySelectorAll('#pos-grid input[type=checkbox]')]"
           ".map((b) => [b.dataset.pos, b.checked]);"),
      json::parse(R"([["0",true],["1",false],["2",true],["3",true],["4",false],["5",true]])"));
}

TEST_F(ControlPageTest, TheDesignTokensHaveTheirValues) {
  // A list made up of pairs that each begin with a string becomes a JSON object, so this is a map
  // from token to value and its order does not matter.
  const json tokens = {{"--bg", "#0d0c0a"},
                       {"--surface", "#16140f"},
                       {"--surface-2", "#1c1a14"},
                       {"--surface-3", "#24211a"},
                       {"--line", "#2a271f"},
                       {"--line-2", "#37332a"},
                       {"--text", "#f5f2ea"},
                       {"--text-2", "#bcb4a4"},
                       {"--text-3", "#8a8271"},
                       {"--text-4", "#5f584a"},
                       {"--accent", "#cba876"},
                       {"--accent-2", "#e6cfa4"},
                       {"--accent-ink", "#1c1405"},
                       {"--accent-tint", "rgba(203, 168, 118, 0.13)"},
                       {"--accent-line", "rgba(203, 168, 118, 0.42)"},
                       {"--good", "#4ec98a"},
                       {"--good-tint", "rgba(78, 201, 138, 0.16)"},
                       {"--danger", "#ec6a60"},
                       {"--danger-tint", "rgba(236, 106, 96, 0.13)"},
                       {"--r-xs", "5px"},
                       {"--r-sm", "7px"},
                       {"--r", "10px"},
                       {"--pill", "999px"},
                       {"--shadow", "0 8px 24px rgba(0, 0, 0, 0.45)"},
                       {"--ring", "0 0 0 2.5px rgba(203, 168, 118, 0.13)"}};
  // The names come from the expected map, so a token is listed once. One missing from the page
  // reads as an empty string and fails; an extra one in the stylesheet goes unnoticed.
  json names = json::array();
  for (const auto& [name, value] : tokens.items()) names.push_back(name);
  // A custom property comes back as its text, not as a normalised colour, so the spelling has to
  // match, down to the blanks after commas in rgba(). Collapsing whitespace lets a value be split
  // over several lines in the stylesheet.
  const json values = page(
      "const style = getComputedStyle(document.documentElement);"
      "return Object.fromEntries(" +
      names.dump() + ".map((n) => [n, style.getPropertyValue(n).replace(/\\s+/g, ' ').trim()]));");
  EXPECT_EQ(values, tokens);
  EXPECT_EQ(page("return getComputedStyle(document.documentElement)"
                 ".getPropertyValue('--font-display').trim();"),
            "Fraunces, \"Iowan Old Style\", Georgia, serif");
}

TEST_F(ControlPageTest, TheFourFrauncesFacesSwapAndLoad) {
  // Browsers fetch a face only when text needs it, so each one is loaded explicitly before its
  // status is read. One failed load rejects the whole script. The default sort compares the rows
  // as joined strings, which puts "400,italic" before "400,normal".
  const json faces = page(R"(
    await Promise.all([...document.fonts].map((f) => f.load()));
    return [...document.fonts].filter((f) => f.family.replace(/"/g, '') === 'Fraunces')
        .map((f) => [f.weight, f.style, f.display, f.status]).sort();)");
  EXPECT_EQ(faces, json({{"400", "italic", "swap", "loaded"},
                         {"400", "normal", "swap", "loaded"},
                         {"500", "normal", "swap", "loaded"},
                         {"600", "normal", "swap", "loaded"}}));
}

TEST_F(ControlPageTest, SixIconsAreRoundEndedLineDrawingsOnA24UnitGrid) {
  const json icons = page(R"(
    return [...document.querySelectorAll('svg.sprite symbol')].map((s) => s.id + ' ' +
        s.getAttribute('viewBox'));)");
  // Both the set and the document order are fixed: adding, removing or moving a symbol in the
  // sprite fails here.
  EXPECT_EQ(icons, json({"i-gear 0 0 24 24", "i-plus 0 0 24 24", "i-pencil 0 0 24 24",
                         "i-check 0 0 24 24", "i-bin 0 0 24 24", "i-chevron-left 0 0 24 24"}));
  // Results are keyed by the icon- class, so when an icon occurs several times the last one noted
  // stays. The order of steps matters: the pencil is measured before the click that turns row 0's
  // button into a check mark, and the chevron after the settings view opens, since an element that
  // is not rendered measures 0 wide.
  const json strokes = page(R"(
    const out = {};
    const note = (svg) => {
      const style = getComputedStyle(svg);
      out[[...svg.classList].find((c) => c.startsWith('icon-'))] =
          [style.strokeWidth, style.strokeLinecap, style.fill, svg.getBoundingClientRect().width];
    };
    document.querySelectorAll('#view-messages svg.icon').forEach(note);
    click(row(0).querySelector('.act.edit'));
    note(row(0).querySelector('.act.edit svg'));
    click($('#to-settings'));
    note($('#to-messages svg'));
    return out;)");
  EXPECT_EQ(strokes, json({{"icon-gear", {"1.6px", "round", "none", 18}},
                           {"icon-plus", {"2px", "round", "none", 15}},
                           {"icon-pencil", {"1.6px", "round", "none", 15}},
                           {"icon-check", {"2px", "round", "none", 15}},
                           {"icon-bin", {"1.6px", "round", "none", 15}},
                           {"icon-chevron-left", {"1.7px", "round", "none", 19}}}));
}

TEST_F(ControlPageTest, ARowsActionsShowOnlyWhileFocusIsInside) {
  const std::string opacity = "getComputedStyle(row(1).querySelector('.msg-actions')).opacity";
  EXPECT_EQ(page("return " + opacity + ";"), "0");
  page("row(1).querySelector('.act.edit').focus(); return true;");
  // Focus may start a transition, during which the computed opacity passes through values between
  // 0 and 1, so the end value is awaited before it is compared.
  waitPage(
      "getComputedStyle(document.querySelectorAll('#msg-list > li.msg')[1]"
      ".querySelector('.msg-actions')).opacity === '1'");
  EXPECT_EQ(page("return " + opacity + ";"), "1");
  // Row 0 stays hidden, which shows that focus reveals the actions of its own row and not those of
  // the whole list.
  EXPECT_EQ(page("return getComputedStyle(row(0).querySelector('.msg-actions')).opacity;"), "0");
}

// Each row starts 28 ms after the one before, up to the cap. Row 10 waits 280 ms; row 11 would
// wait 308 and gets 300, as do the rows after it. Twenty rows are enough to go well past that
// point.
TEST_F(ControlPageTest, RowsEnterStaggeredUpTo300Milliseconds) {
  json many = json::array();
  for (int i = 0; i < 20; ++i) {
    many.push_back(
        {{"id", std::to_string(i)}, {"text", "M" + std::to_string(i)}, {"active", true}});
  }
  load(many.dump());
  // This reads the inline style, so row 0 must carry an explicit "0ms" too.
  const json delays = page("return rows().map((r) => r.style.animationDelay);");
  json expected = json::array();
  for (int i = 0; i < 20; ++i) expected.push_back(std::to_string(std::min(28 * i, 300)) + "ms");
  EXPECT_EQ(delays, expected);
  // The rule is looked up in the first stylesheet by its exact selector text, so moving it or
  // grouping it with another selector breaks the lookup. The fill mode "both" holds a row at the
  // first keyframe during its delay; without it, a late row would show in its final state before
  // its entrance begins.
  const json entrance = page(R"(
    const rule = [...document.styleSheets[0].cssRules].find((r) => r.selectorText === '.msg.enter');
    return [rule.style.animationName, rule.style.animationDuration, rule.style.animationFillMode];)");
  EXPECT_EQ(entrance, json({"viewIn", "0.34s", "both"}));
}

}  // namespace
}  // namespace control_test
