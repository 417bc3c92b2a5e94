// The messages view driven as a user would: toggling, editing, adding, deleting, the power switch
// and the test button, watched from the overlay page.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "control_fixture.h"

namespace control_test {
namespace {

// Each test loads a list into a fresh control page, acts on it with scripts run inside that page,
// and then checks up to three places: the DOM, the stored JSON and the events recorded in the
// overlay. The order of calls matters because sent() empties the recorder: load() has already
// drained the start-up events, so the next sent() returns just what the test's own actions caused.
// Two parameterised suites run one script over many inputs, for the ways an edit ends and for the
// text length cap. In the default list Un and Trois are active and Deux is not, so counts start at
// 2 of 3.
const char* const kThree =
    R"([{"id":"a","text":"Un","active":true},{"id":"b","text":"Deux","active":false},)"
    R"({"id":"c","text":"Trois","active":true}])";

// Keeps the event names in order, so one comparison checks which events came, how many and in what
// sequence. The result starts as an array because a default json is null, which would not equal an
// empty list.
json names(const json& events) {
  json out = json::array();
  for (const auto& e : events) out.push_back(e["event"]);
  return out;
}

class ControlMessagesTest : public ControlTest {
 protected:
  // Replaces the base set-up instead of calling it, so the page loads once, over kThree. The
  // start-up events load() returns are dropped here and cannot show up in a test's first sent().
  void SetUp() override { load(kThree); }
};

TEST_F(ControlMessagesTest, ClickingARowTogglesItThenCountsStoresAndSends) {
  // Row 1 is Deux, the one inactive message. View and storage are read in the same script as the
  // click, with no await between, so the page must have redrawn and stored before the click
  // handler returned.
  const json state = page("click(row(1)); return { view: view(), stored: stored() };");
  EXPECT_EQ(state["view"]["active"], json({true, true, true}));
  EXPECT_EQ(state["view"]["counts"], json({"3", "3"}));
  // Compared as a string, so the order of the members and the absence of further ones are checked
  // too.
  EXPECT_EQ(state["stored"],
            R"([{"id":"a","text":"Un","active":true},{"id":"b","text":"Deux","active":true},)"
            R"({"id":"c","text":"Trois","active":true}])");
  const json events = sent();
  // An ASSERT, because the next line indexes events[0], which must not be reached with an empty
  // array.
  ASSERT_EQ(names(events), json({"qmr-config"}));
  EXPECT_EQ(events[0]["payload"]["messages"], json({"Un", "Deux", "Trois"}));
}

TEST_F(ControlMessagesTest, ClicksInTheActionsOrDuringAnEditDoNotToggle) {
  // This click lands on the container of the buttons, not on a button, so nothing opens; a toggle
  // would show up as a qmr-config.
  page("click(row(0).querySelector('.msg-actions')); return true;");
  EXPECT_EQ(sent(), json::array());
  // A scripted click() does not move the focus, so clicking the row sends no blur to the field,
  // which would otherwise commit the edit and send a configuration.
  page(
      "click(row(0).querySelector('.act.edit')); click(row(0)); click($('.msg-edit'));"
      "return true;");
  EXPECT_EQ(sent(), json::array());
  EXPECT_EQ(page("return view().active;"), json({true, false, true}));
}

TEST_F(ControlMessagesTest, BeginningAnEditShowsTheFieldWithTheTextSelected) {
  const json state = page(R"(
    const edit = row(1).querySelector('.act.edit');
    click(edit);
    const input = row(1).querySelector('input.msg-edit');
    return {
      editing: row(1).classList.contains('editing'),
      confirm: edit.classList.contains('confirm'),
      title: edit.title,
      label: edit.getAttribute('aria-label'),
      icon: edit.querySelector('svg').getAttribute('class'),
      inputLabel: input.getAttribute('aria-label'),
      value: input.value,
      focused: document.activeElement === input,
      selection: [input.selectionStart, input.selectionEnd],
      text: row(1).querySelector('.msg-text'),
    };)");
  EXPECT_TRUE(state["editing"]);
  EXPECT_TRUE(state["confirm"]);
  EXPECT_EQ(state["title"], "Confirmer");
  // The accessible label keeps naming the edit action while the title and the icon change to
  // confirming.
  EXPECT_EQ(state["label"], "Modifier");
  EXPECT_EQ(state["icon"], "icon icon-check");
  EXPECT_EQ(state["inputLabel"], "Modifier le message");
  EXPECT_EQ(state["value"], "Deux");
  EXPECT_TRUE(state["focused"]);
  // The whole text is selected: Deux has four characters, so the range is 0 to 4.
  EXPECT_EQ(state["selection"], json({0, 4}));
  // The field takes the place of the text element, so the lookup finds nothing while the edit is
  // open.
  EXPECT_TRUE(state["text"].is_null());
}

// One way of ending an edit of row 1. The name becomes part of the test's name, so it must be
// unique and made of characters gtest accepts there.
struct Commit {
  const char* name;
  const char* typed;
  const char* trigger;  // JavaScript with `input` and `edit` (the edit button) in scope
  const char* expected;
};

class ControlCommitTest : public ControlMessagesTest,
                          public ::testing::WithParamInterface<Commit> {};

// Each trigger commits exactly once: the later ones (a blur after Enter, a click after the blur)
// find the edit over and do nothing.
TEST_P(ControlCommitTest, CommitsOnceStoresAndSends) {
  const Commit& c = GetParam();
  // The typed text is quoted through json so that it becomes a valid JavaScript literal, while the
  // trigger is spliced in as code. The closing blur() is the commit itself for FocusLoss, whose
  // trigger is empty; for the others it is a late second attempt.
  const json state = page(std::string(R"(
    const edit = row(1).querySelector('.act.edit');
    click(edit);
    const input = row(1).querySelector('.msg-edit');
    type(input, )") + json(c.typed).dump() +
                          ");" + c.trigger + R"(
    input.blur();
    return {
      view: view(),
      stored: JSON.parse(stored())[1].text,
      editing: row(1).classList.contains('editing'),
      field: row(1).querySelector('.msg-edit') !== null,
      title: edit.title,
      confirm: edit.classList.contains('confirm'),
      icon: edit.querySelector('svg').getAttribute('class'),
    };)");
  EXPECT_EQ(state["view"]["texts"][1], c.expected);
  EXPECT_EQ(state["stored"], c.expected);
  EXPECT_FALSE(state["editing"]);
  EXPECT_FALSE(state["field"]);
  EXPECT_EQ(state["title"], "Modifier");
  EXPECT_FALSE(state["confirm"]);
  EXPECT_EQ(state["icon"], "icon icon-pencil");
  // Row 1 is inactive, so its text is never in the payload and the number of events is what
  // counts. Exactly one configuration is expected even where the text ends unchanged, as with
  // Escape or a blank field.
  const json events = sent();
  ASSERT_EQ(names(events), json({"qmr-config"})) << "commits more than once";
}

// key() returns what dispatchEvent returns, which is false once a handler has called
// preventDefault; the Enter case throws if the page let the key through. Its typed text also shows
// the trimming: blanks around "Deux bis" are gone from the result.
INSTANTIATE_TEST_SUITE_P(
    Triggers, ControlCommitTest,
    ::testing::Values(Commit{"Enter", "  Deux bis  ",
                             "if (key(input, 'Enter')) throw new Error('Enter not suppressed');",
                             "Deux bis"},
                      Commit{"Escape", "Autre chose", "key(input, 'Escape');", "Deux"},
                      Commit{"FocusLoss", "Par la perte du focus", "", "Par la perte du focus"},
                      Commit{"ConfirmButton", "Par le bouton", "click(edit);", "Par le bouton"},
                      Commit{"BlankKeepsTheText", "   ", "key(input, 'Enter');", "Deux"},
                      Commit{"EmptyKeepsTheText", "", "click(edit);", "Deux"}),
    [](const auto& test) { return std::string(test.param.name); });

// A message holds 500 characters at most, counted as code points: a longer text typed into a new
// message or an edited one is refused with a word, and the message keeps the text it had.
struct Capped {
  const char* name;
  const char* begin;  // JavaScript that opens the field
  const char* typed;  // a JavaScript expression
  // Index of the message once begin has run: 0 for the edited Un, 3 for a message added after the
  // three loaded ones.
  int row;
  const char* kept;  // the text the message then has; nullptr: the one typed, trimmed
  // The list's status line while the refused text stays in its field; nullptr: taken at once.
  const char* status;
  // Without this gtest would print a failing parameter as raw bytes, which are mostly pointers and
  // say nothing about the case.
  friend void PrintTo(const Capped& c, std::ostream* out) { *out << c.name; }
};

class ControlCappedTextTest : public ControlMessagesTest,
                              public ::testing::WithParamInterface<Capped> {};

// Refused, the text stays in its field, so that nothing typed is lost; Escape then leaves the
// message as it was.
TEST_P(ControlCappedTextTest, IsAcceptedUpToTheCapAndRefusedWithAWordBeyond) {
  const Capped& c = GetParam();
  const std::string at = "row(" + std::to_string(c.row) + ")";
  // The refusal is recorded before Escape is pressed, since Escape closes the field that holds the
  // refused text. If Enter was accepted, the field is already gone and Escape is skipped.
  const json state = page(std::string(c.begin) + "const typed = " + c.typed + R"(;
    type($('.msg-edit'), typed);
    key($('.msg-edit'), 'Enter');
    const s = $('#list-status');
    const open = $('.msg-edit');
    const refused = { field: open?.value ?? null, invalid: open?.getAttribute('aria-invalid'),
                      status: s.hidden ? null : s.textContent };
    if (open) key(open, 'Escape');
    return { typed: typed.trim(), refused, text: )" +
                          at + R"(.querySelector('.msg-text').textContent,
             stored: JSON.parse(stored())[)" +
                          std::to_string(c.row) + R"(].text };)");
  // The script returns the typed text trimmed by JavaScript, which also strips the no-break space.
  // In Add500WithBlanksAround 503 characters are typed and the 500 in the middle are kept.
  const json kept = c.kept ? json(c.kept) : state["typed"];
  if (c.status) {
    EXPECT_EQ(state["refused"]["field"], state["typed"]);
    // An empty string means the attribute is there without a value; a missing attribute would read
    // as null.
    EXPECT_EQ(state["refused"]["invalid"], "");
    EXPECT_EQ(state["refused"]["status"], c.status);
  } else {
    EXPECT_EQ(state["refused"]["field"], nullptr) << "the field closed";
  }
  EXPECT_EQ(state["text"], kept);
  EXPECT_EQ(state["stored"], kept);
  // Only what the list holds reaches the overlay.
  json messages = {"Un", "Trois"};
  // Deux is inactive and never sent. An edit of row 0 therefore replaces the first of the two
  // active texts, while an added message, active from the start, comes third.
  if (c.row == 0) {
    messages[0] = kept;
  } else {
    messages.push_back(kept);
  }
  // Adding sends a configuration with the default text before the edit ends, so only the last
  // event shows the final list.
  EXPECT_EQ(sent().back()["payload"]["messages"], messages);
}

constexpr const char* kEditFirst = "click(row(0).querySelector('.act.edit'));";
constexpr const char* kAdd = "click($('#add-msg'));";

// The character outside the basic plane takes two UTF-16 units, so 500 of them have a JavaScript
// length of 1000 and must still be accepted, and 501 must be reported as 501, not 1002. The
// doubled backslash leaves the escape for JavaScript to read. A refused addition keeps the default
// text the message was created with.
INSTANTIATE_TEST_SUITE_P(
    Texts, ControlCappedTextTest,
    ::testing::Values(
        Capped{"Edit500", kEditFirst, "'é'.repeat(500)", 0, nullptr, nullptr},
        Capped{"Edit500OutsideTheBasicPlane", kEditFirst, "'\\u{1F33F}'.repeat(500)", 0, nullptr,
               nullptr},
        Capped{"Edit501", kEditFirst, "'é'.repeat(501)", 0, "Un",
               "Un message compte 500 caractères au plus : le texte saisi en compte 501."},
        Capped{"Edit501OutsideTheBasicPlane", kEditFirst, "'\\u{1F33F}'.repeat(501)", 0, "Un",
               "Un message compte 500 caractères au plus : le texte saisi en compte 501."},
        Capped{"Add500", kAdd, "'a'.repeat(500)", 3, nullptr, nullptr},
        Capped{"Add500WithBlanksAround", kAdd, "'  ' + 'a'.repeat(500) + '\\u00a0'", 3, nullptr,
               nullptr},
        Capped{"Add501", kAdd, "'a'.repeat(501)", 3, "Nouvelle affirmation",
               "Un message compte 500 caractères au plus : le texte saisi en compte 501."}),
    [](const auto& test) { return std::string(test.param.name); });

// An edit left with a text over the cap, rather than confirmed, keeps the message as it was and
// says so.
TEST_F(ControlMessagesTest, AnEditLeftOverTheCapKeepsTheMessageAndSaysSo) {
  // Where a refused Enter leaves the field open, a blur closes it and the typed text is dropped,
  // which is why the message here has a longer ending. The event is dispatched directly, so the
  // page's handler runs without the focus really moving.
  const json state = page(R"(
    click(row(0).querySelector('.act.edit'));
    type($('.msg-edit'), 'é'.repeat(501));
    $('.msg-edit').dispatchEvent(new FocusEvent('blur'));
    const s = $('#list-status');
    return { open: $('.msg-edit') !== null, texts: view().texts,
             status: s.hidden ? null : s.textContent };)");
  EXPECT_EQ(state["open"], false);
  EXPECT_EQ(state["texts"][0], "Un");
  EXPECT_EQ(state["status"],
            "Un message compte 500 caractères au plus : le texte saisi en compte 501, le message "
            "reste tel qu'il était.");
}

// A text stored before the cap existed stays, and an edit that leaves it as it is keeps it.
TEST_F(ControlMessagesTest, ALongerStoredTextIsKeptAndCanBeLeftAsItIs) {
  const std::string longer(600, 'a');
  // Writing to storage bypasses the field's check, which is how a text of 600 characters gets past
  // the cap of 500.
  load(json::array({{{"id", "a"}, {"text", longer}, {"active", true}}}).dump());
  const json state = page(R"(
    click(row(0).querySelector('.act.edit'));
    key($('.msg-edit'), 'Enter');
    const s = $('#list-status');
    return { texts: view().texts, status: s.hidden ? null : s.textContent };)");
  EXPECT_EQ(state["texts"], json({longer}));
  EXPECT_EQ(state["status"], nullptr);
  // load() has drained the start-up events, so this configuration comes from the commit: an
  // unchanged text is still sent.
  EXPECT_EQ(sent().back()["payload"]["messages"], json({longer}));
}

TEST_F(ControlMessagesTest, PressingTheConfirmButtonDoesNotTakeTheFocusFromTheField) {
  // Scripted events do not move the focus, so the test looks at whether the page cancelled the
  // press, which needs cancelable to be true. During an edit it must: a blur commits, and a real
  // press would end the edit before its click arrived. Outside an edit the press is left alone.
  const json prevented = page(R"(
    const edit = row(0).querySelector('.act.edit');
    const press = () => {
      const e = new MouseEvent('mousedown', { bubbles: true, cancelable: true });
      edit.dispatchEvent(e);
      return e.defaultPrevented;
    };
    const idle = press();
    click(edit);
    return [idle, press()];)");
  EXPECT_EQ(prevented, json({false, true}));
}

TEST_F(ControlMessagesTest, AddingAppendsStoresAndSendsThenEditsTheNewText) {
  // The new message is counted, stored and sent with its default text while its field is still
  // open, so counts go from 2 of 3 to 3 of 4 before anything is typed.
  const json state = page(R"(
    click($('#add-msg'));
    const input = $('.msg-edit');
    return {
      view: view(),
      stored: JSON.parse(stored()).at(-1),
      editingLast: rows().at(-1).classList.contains('editing'),
      value: input.value,
      focused: document.activeElement === input,
      selection: [input.selectionStart, input.selectionEnd],
    };)");
  EXPECT_EQ(state["view"]["counts"], json({"3", "4"}));
  EXPECT_EQ(state["view"]["active"], json({true, false, true, true}));
  EXPECT_EQ(state["stored"]["text"], "Nouvelle affirmation");
  EXPECT_EQ(state["stored"]["active"], true);
  EXPECT_TRUE(state["editingLast"]);
  EXPECT_EQ(state["value"], "Nouvelle affirmation");
  EXPECT_TRUE(state["focused"]);
  // The default text is 20 characters long and fully selected, so typing replaces it.
  EXPECT_EQ(state["selection"], json({0, 20}));
  // Draining here is what lets the last line of the test take index 0 as the event of the Enter
  // commit.
  const json added = sent();
  ASSERT_EQ(names(added), json({"qmr-config"}));
  EXPECT_EQ(added[0]["payload"]["messages"], json({"Un", "Trois", "Nouvelle affirmation"}));

  page("type($('.msg-edit'), 'Quatre'); key($('.msg-edit'), 'Enter'); return true;");
  EXPECT_EQ(page("return view().texts;"), json({"Un", "Deux", "Trois", "Quatre"}));
  EXPECT_EQ(sent()[0]["payload"]["messages"], json({"Un", "Trois", "Quatre"}));
}

TEST_F(ControlMessagesTest, AddingAndLeavingTheFieldEmptyKeepsTheNewText) {
  // The same rule as for an existing message: an empty field keeps the previous text, which for a
  // new message is the default one.
  page("click($('#add-msg')); type($('.msg-edit'), ''); $('.msg-edit').blur(); return true;");
  EXPECT_EQ(page("return JSON.parse(stored()).at(-1);")["text"], "Nouvelle affirmation");
}

TEST_F(ControlMessagesTest, AnAddedRowIsScrolledIntoViewWithItsFieldVisible) {
  json many = json::array();
  for (int i = 0; i < 40; ++i) {
    many.push_back(
        {{"id", std::to_string(i)}, {"text", "Message " + std::to_string(i)}, {"active", true}});
  }
  load(many.dump());
  // Measured in the same script as the click, so the scroll must have taken effect at once. Both
  // rectangles are relative to the viewport and can be compared directly.
  const json geometry = page(R"(
    click($('#add-msg'));
    const list = $('#msg-list').getBoundingClientRect();
    const field = $('.msg-edit').getBoundingClientRect();
    return { top: $('#msg-list').scrollTop,
             visible: field.top >= list.top && field.bottom <= list.bottom };)");
  // Proves that the 40 rows overflow the list and that it was scrolled; in a list short enough to
  // fit, the visibility check alone would pass without any scrolling.
  EXPECT_GT(geometry["top"].get<double>(), 0);
  EXPECT_TRUE(geometry["visible"]) << geometry.dump();
}

TEST_F(ControlMessagesTest, DeletingAsksFirstAndOnlyItsButtonsCloseTheDialog) {
  // Tries Escape on the focused element, Escape on the body and a click on the dialog's own
  // element; none of them may close it.
  const json state = page(R"(
    click(row(2).querySelector('.act.del'));
    key(document.activeElement, 'Escape');
    key(document.body, 'Escape');
    click($('#confirm-modal'));
    return { hidden: $('#confirm-modal').hidden, sub: $('#confirm-sub').textContent,
             active: view().active };)");
  EXPECT_FALSE(state["hidden"]);
  EXPECT_EQ(state["sub"], "« Trois »");
  // The delete button lies inside the row, so its click could bubble up and toggle Trois.
  EXPECT_EQ(state["active"], json({true, false, true})) << "the click toggled the row";

  // The zero timeout gives the page a turn to act on the answer before the state is read.
  const json cancelled = page(
      "click($('#confirm-cancel')); await new Promise((r) => setTimeout(r, 0));"
      "return { hidden: $('#confirm-modal').hidden, view: view() };");
  EXPECT_TRUE(cancelled["hidden"]);
  EXPECT_EQ(cancelled["view"]["texts"], json({"Un", "Deux", "Trois"}));
  EXPECT_EQ(sent(), json::array());
}

TEST_F(ControlMessagesTest, AConfirmedDeleteFadesTheRowAndChangesTheListOnlyAfterward) {
  // Looks at the page one timer turn after the confirmation: the dialog is closed and the row is
  // marked as leaving, but it is still in the document, and counts and storage still hold all
  // three messages. The row is kept in a variable so that the same element is examined throughout.
  const json during = page(R"(
    const target = row(0);
    click(target.querySelector('.act.del'));
    click($('#confirm-ok'));
    await new Promise((r) => setTimeout(r, 0));
    const style = getComputedStyle(target);
    return { hidden: $('#confirm-modal').hidden, leaving: target.classList.contains('leaving'),
             inList: target.isConnected, counts: view().counts, stored: stored(),
             transition: [style.transitionProperty, style.transitionDuration] };)");
  EXPECT_TRUE(during["hidden"]);
  EXPECT_TRUE(during["leaving"]);
  EXPECT_TRUE(during["inList"]);
  EXPECT_EQ(during["counts"], json({"2", "3"}));
  EXPECT_EQ(during["stored"], kThree);
  EXPECT_NE(during["transition"][0].get<std::string>().find("opacity"), std::string::npos);

  // The fade takes real time, so the removal is polled for; the list, the storage and the overlay
  // are checked only after it.
  waitPage("document.querySelectorAll('#msg-list > li.msg').length === 2");
  const json after =
      page("return { view: view(), stored: JSON.parse(stored()).map((m) => m.id) };");
  EXPECT_EQ(after["view"]["texts"], json({"Deux", "Trois"}));
  EXPECT_EQ(after["view"]["counts"], json({"1", "2"}));
  EXPECT_EQ(after["stored"], json({"b", "c"}));
  const json events = sent();
  ASSERT_EQ(names(events), json({"qmr-config"}));
  EXPECT_EQ(events[0]["payload"]["messages"], json({"Trois"}));
}

TEST_F(ControlMessagesTest, TheEmptyStateComesBackAfterTheLastDeleteAndGoesWithAnAdd) {
  load(R"([{"id":"a","text":"Seul","active":true}])");
  page("click(row(0).querySelector('.act.del')); click($('#confirm-ok')); return true;");
  waitPage("document.querySelector('#msg-list > li.msg-empty') !== null");
  // The emptied list is stored as an empty array and not removed, since a page without an entry
  // starts with the default list. The empty-state element is not among the rows, so texts and
  // active are empty arrays.
  EXPECT_EQ(page("return { view: view(), stored: stored() };"),
            json({{"view",
                   {{"texts", json::array()},
                    {"active", json::array()},
                    {"counts", {"0", "0"}},
                    {"empty", "Aucun message — cliquez « Ajouter » pour commencer."}}},
                  {"stored", "[]"}}));
  EXPECT_EQ(sent()[0]["payload"]["messages"], json::array());

  const json added = page("click($('#add-msg')); return view();");
  EXPECT_TRUE(added["empty"].is_null());
  EXPECT_EQ(added["texts"].size(), 1u);
}

TEST_F(ControlMessagesTest, AnActiveBlankTextCountsButIsNotSent) {
  load(R"([{"id":"a","text":"   ","active":true},{"id":"b","text":" Deux","active":true}])");
  // Both messages count as active, although the first holds only blanks.
  EXPECT_EQ(page("return view().counts;"), json({"2", "2"}));
  page("click($('#test-now')); return true;");
  // Index 0 is the configuration that goes out ahead of the flash. The blank text is left out of
  // it, while the leading blank of " Deux" is sent as stored.
  EXPECT_EQ(sentThrough("qmr-flash-now")[0]["payload"]["messages"], json({" Deux"}));
}

TEST_F(ControlMessagesTest, TextsAreShownAsPlainTextNeverAsMarkup) {
  // If this were parsed as HTML, the image would fail to load and its handler would set a flag on
  // the window.
  const std::string markup = R"(<img src="x" onerror="window.__ran = true"><b>gras</b>)";
  load(json::array({{{"id", "a"}, {"text", markup}, {"active", true}}}).dump());
  // The 50 ms leave time for a failed image load to fire its handler. Elements are counted in both
  // places that show the text, the list and the dialog's question.
  const json shown = page(R"(
    click(row(0).querySelector('.act.del'));
    await new Promise((r) => setTimeout(r, 50));
    const out = { text: view().texts[0], sub: $('#confirm-sub').textContent,
                  elements: document.querySelectorAll('#msg-list img, #msg-list b, #confirm-sub *').length,
                  ran: window.__ran === true };
    click($('#confirm-cancel'));
    return out;)");
  EXPECT_EQ(shown["text"], markup);
  EXPECT_EQ(shown["sub"], "« " + markup + " »");
  EXPECT_EQ(shown["elements"], 0);
  EXPECT_FALSE(shown["ran"]);
}

TEST_F(ControlMessagesTest, ThePowerSwitchSendsTheConfigurationThenStartOrStop) {
  // Appended to the click's own script below, so the switch, its label and the label's colour must
  // change at once, without waiting for the overlay.
  const char* const kState =
      "return [$('#power').getAttribute('aria-checked'), $('#power-label').textContent,"
      " getComputedStyle($('#power-label')).color];";
  EXPECT_EQ(page(kState), json({"false", "En pause", "rgb(138, 130, 113)"}));
  const json on = page(std::string("click($('#power'));") + kState);
  EXPECT_EQ(on, json({"true", "Actif", "rgb(230, 207, 164)"}));
  // The command goes out only after the configuration send has succeeded, so a plain sent() could
  // place its mark before it. Waiting for the command first makes sure both are in the result.
  EXPECT_EQ(names(sentThrough("qmr-start")), json({"qmr-config", "qmr-start"}));

  const json off = page(std::string("click($('#power'));") + kState);
  EXPECT_EQ(off, json({"false", "En pause", "rgb(138, 130, 113)"}));
  EXPECT_EQ(names(sentThrough("qmr-stop")), json({"qmr-config", "qmr-stop"}));
}

TEST_F(ControlMessagesTest, TheTestButtonSendsTheConfigurationThenAFlash) {
  page("click($('#test-now')); return true;");
  const json events = sentThrough("qmr-flash-now");
  ASSERT_EQ(names(events), json({"qmr-config", "qmr-flash-now"}));
  // The flash itself carries nothing; the messages travel in the configuration before it.
  EXPECT_EQ(events[1]["payload"], json::object());
  // Testing works while paused and does not switch the messages on.
  EXPECT_EQ(page("return $('#power').getAttribute('aria-checked');"), "false");
}

// A text cut in the middle of a character (a lone surrogate) still reaches the overlay, as U+FFFD:
// a payload the shell cannot read would stop every configuration send.
TEST_F(ControlMessagesTest, ALoneSurrogateInATextReachesTheOverlayAsAReplacementCharacter) {
  // In these raw strings the first escape is read by the page's JSON parser and becomes a lone
  // surrogate. The second has an escaped backslash, so it is plain text that looks like an escape
  // and must arrive unchanged. The events checked are those load() returns from the start-up.
  const json events = load(R"([{"id":"a","text":"x\ud800y","active":true},)"
                           R"({"id":"b","text":"\\ud800 as typed","active":true}])");
  ASSERT_EQ(names(events), json({"qmr-config"}));
  EXPECT_EQ(events[0]["payload"]["messages"], json({"x\ufffdy", "\\ud800 as typed"}));
}

// When the shell refuses a configuration (here made unreadable on its way out), no command
// follows it, and the power switch keeps its new state.
TEST_F(ControlMessagesTest, NoCommandFollowsAFailedConfigurationSend) {
  // Cuts the last character from the JSON of values that have a messages array, which spoils
  // configurations but neither the stored list, itself an array, nor the empty payload of the mark
  // sent() relies on. The listener collects the rejections that nobody handles.
  page(
      "const stringify = JSON.stringify;"
      "JSON.stringify = function (value, ...rest) {"
      "  const text = stringify.call(this, value, ...rest);"
      "  return value && Array.isArray(value.messages) ? text.slice(0, -1) : text;"
      "};"
      "window.__rejected = [];"
      "addEventListener('unhandledrejection', (e) => window.__rejected.push(String(e.reason)));"
      "click($('#power')); click($('#test-now')); return true;");
  // One rejection for each of the two clicks; once both are in, a command wrongly sent after a
  // failure would be seen by the sent() below.
  waitPage("window.__rejected.length === 2");
  EXPECT_EQ(page("return window.__rejected;"),
            json({"event payload is not JSON", "event payload is not JSON"}));
  EXPECT_EQ(sent(), json::array());
  EXPECT_EQ(
      page("return [$('#power').getAttribute('aria-checked'), $('#power-label').textContent];"),
      json({"true", "Actif"}));
}

}  // namespace
}  // namespace control_test
