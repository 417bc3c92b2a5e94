// The flash renderer and the merge rule, seen on the page's one `flash` element.
#include <ostream>
#include <string>

#include "overlay_fixture.h"

namespace overlay_test {
namespace {

// Flags for the six cells, counted row by row: 0 to 2 on top, 3 to 5 below. The middle column, 1
// and 4, is off, so the cells left to draw from are 0, 2, 3 and 5.
const json kCorners = {true, false, true, true, false, true};

// Fixture for tests that put one flash on the page and compare a JSON snapshot of the element with
// what the configuration asked for.
class Render : public OverlayTest {
 protected:
  // What the flash element shows right now.
  static json shown() {
    // left and top come from the inline style, so they keep the units the script wrote, such as
    // "20vw". The values from getComputedStyle are resolved by the engine: colours read back as
    // rgb(), sizes in px. The box is the laid-out one, in viewport pixels.
    return overlay(R"((() => {
      const element = document.getElementById("flash");
      const style = getComputedStyle(element);
      const box = element.getBoundingClientRect();
      return {
        text: element.textContent, children: element.children.length,
        left: element.style.left, top: element.style.top,
        centreX: box.left + box.width / 2, centreY: box.top + box.height / 2,
        height: box.height, viewportWidth: innerWidth, viewportHeight: innerHeight,
        opacity: style.opacity, fontFamily: style.fontFamily, fontSize: style.fontSize,
        color: style.color, strokeWidth: style.webkitTextStrokeWidth,
        strokeColor: style.webkitTextStrokeColor, shadow: style.textShadow,
      };
    })())");
  }
  // One test flash with `config` merged first and `random` queued for its draws. A flash asked
  // for within a second of the previous one comes a second after it.
  static json flashWith(const json& config, const std::vector<double>& random = {0.0, 0.0}) {
    // Counted before anything is sent: the wait below then ends on a new flash and not on one an
    // earlier call left in the list. The random numbers must also be queued before the send, since
    // the flash draws its message and then its cell from them.
    const int before = flashCount();
    queueRandom(random);
    send({{"qmr-config", config}, {"qmr-flash-now", json::object()}});
    waitFor("__probe.flashes.length > " + std::to_string(before));
    return shown();
  }
};

TEST_F(Render, PageHoldsOneFlashElementStyledForTheOverlay) {
  EXPECT_EQ(overlay("document.documentElement.lang"), "fr");
  EXPECT_EQ(overlay("document.title"), "overlay");
  EXPECT_EQ(overlay("[...document.body.children].map((child) => child.id)"),
            json::array({"flash"}));
  // Read before a flash was asked for, so these are the resting styles: opacity 0 and a fully
  // transparent body.
  const json page = overlay(R"((() => {
    const style = getComputedStyle(document.getElementById("flash"));
    const body = getComputedStyle(document.body);
    return [style.position, style.opacity, style.whiteSpace, style.pointerEvents,
            style.willChange, style.fontSize, style.color, style.webkitTextStrokeWidth,
            style.webkitTextStrokeColor, style.textShadow, body.margin, body.overflow,
            body.backgroundColor, body.userSelect, body.cursor];
  })())");
  EXPECT_EQ(page,
            json::array({"fixed", "0", "nowrap", "none", "opacity", "35px", "rgb(255, 255, 255)",
                         "1px", "rgba(0, 0, 0, 0.55)", "rgba(0, 0, 0, 0.35) 0px 1px 2px", "0px",
                         "hidden", "rgba(0, 0, 0, 0)", "none", "default"}));
}

TEST_F(Render, WritesTheReadyLineOnceTheListenersAreAsked) {
  const auto lines = shell().console("overlay");
  // Fatal on purpose: front() on an empty list is undefined behaviour.
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().level, 0);
  EXPECT_EQ(lines.front().text, "[quilmara-spike] overlay ready");
}

// left and top are the expected inline strings; x and y are the same anchor as fractions of the
// viewport, used to check where the text really lands. PrintTo makes a failure name the cell.
struct CellCase {
  int cell;
  const char* left;
  const char* top;
  double x;
  double y;
  friend void PrintTo(const CellCase& c, std::ostream* out) { *out << c.cell; }
};

class Cell : public Render, public ::testing::WithParamInterface<CellCase> {};

TEST_P(Cell, CentresTheTextOnTheCellsAnchor) {
  const CellCase& c = GetParam();
  json positions = json::array();
  // With a single cell switched on, the queued draw of 0.0 can pick no other one.
  for (int i = 0; i < 6; ++i) positions.push_back(i == c.cell);
  const json state = flashWith({{"positions", positions}});
  EXPECT_EQ(state["left"], c.left);
  EXPECT_EQ(state["top"], c.top);
  // The centre is compared, not an edge, so the width of the text does not matter. In a viewport
  // 1000 px wide, cell 0 must be centred at 200, give or take one pixel for rounding.
  EXPECT_NEAR(state["centreX"].get<double>(), c.x * state["viewportWidth"].get<double>(), 1);
  EXPECT_NEAR(state["centreY"].get<double>(), c.y * state["viewportHeight"].get<double>(), 1);
}

INSTANTIATE_TEST_SUITE_P(Grid, Cell,
                         ::testing::Values(CellCase{0, "20vw", "32vh", 0.2, 0.32},
                                           CellCase{1, "50vw", "32vh", 0.5, 0.32},
                                           CellCase{2, "80vw", "32vh", 0.8, 0.32},
                                           CellCase{3, "20vw", "68vh", 0.2, 0.68},
                                           CellCase{4, "50vw", "68vh", 0.5, 0.68},
                                           CellCase{5, "80vw", "68vh", 0.8, 0.68}));

TEST_F(Render, DrawsTheMessageBeforeTheCell) {
  // Message index floor(0.74 * 4) = 2, then cell floor(0.26 * 4) = 1 of the corners: cell 2.
  const json state =
      flashWith({{"messages", {"a", "b", "c", "d"}}, {"positions", kCorners}}, {0.74, 0.26});
  // Drawn the other way round, 0.74 would pick the third corner, cell 3, and 0.26 the message "b",
  // so text and position both show the order.
  EXPECT_EQ(state["text"], "c");
  EXPECT_EQ(state["left"], "80vw");
  EXPECT_EQ(state["top"], "32vh");
}

struct TextCase {
  const char* name;
  std::string message;
  std::string expected;
  friend void PrintTo(const TextCase& c, std::ostream* out) { *out << c.name; }
};

class Text : public Render, public ::testing::WithParamInterface<TextCase> {};

TEST_P(Text, IsShownAsPlainTrimmedText) {
  const TextCase& c = GetParam();
  // The blank message comes first and the message draw is 0.0. If blanks were not dropped before
  // the draw, index 0 would show the blank one instead of the case's message.
  const json state = flashWith({{"messages", {"   ", c.message}}});
  EXPECT_EQ(state["text"], c.expected);
  // Markup parsed as HTML would have made b and img elements here; as plain text it leaves the
  // element without children.
  EXPECT_EQ(state["children"], 0);
  EXPECT_EQ(state["opacity"], "1");
}

INSTANTIATE_TEST_SUITE_P(
    Messages, Text,
    ::testing::Values(TextCase{"Markup", "<b>gras</b> & <img src=x onerror=alert(1)>",
                               "<b>gras</b> & <img src=x onerror=alert(1)>"},
                      TextCase{"Trimmed", " \t Je suis calme \n ", "Je suis calme"},
                      TextCase{"Accents", "Chaque jour, je vais de mieux en mieux",
                               "Chaque jour, je vais de mieux en mieux"}),
    ByName());

TEST_F(Render, TakesFontSizeAndColoursFromTheConfiguration) {
  const json state = flashWith({{"fontFamily", "Georgia, serif"},
                                {"fontSize", 50.5},
                                {"color", "#ff0000"},
                                {"outline", "#00ff00"}});
  EXPECT_EQ(state["fontFamily"], "Georgia, serif");
  EXPECT_EQ(state["fontSize"], "50.5px");
  EXPECT_EQ(state["color"], "rgb(255, 0, 0)");
  // Width and shadow have no member in this configuration and must keep the values of the page's
  // own style, while the outline changes the stroke's colour.
  EXPECT_EQ(state["strokeWidth"], "1px");
  EXPECT_EQ(state["strokeColor"], "rgb(0, 255, 0)");
  EXPECT_EQ(state["shadow"], "rgba(0, 0, 0, 0.35) 0px 1px 2px");
}

TEST_F(Render, PartialConfigurationChangesOnlyItsMember) {
  const json state = flashWith({{"color", "#123456"}});
  EXPECT_EQ(state["text"], "Je suis en excellente santé");
  // The hex pairs in decimal: 12 is 18, 34 is 52 and 56 is 86.
  EXPECT_EQ(state["color"], "rgb(18, 52, 86)");
  EXPECT_EQ(state["fontSize"], "35px");
  EXPECT_EQ(state["fontFamily"], "\"Times New Roman\", serif");
  EXPECT_EQ(state["strokeColor"], "rgba(0, 0, 0, 0.55)");
  EXPECT_EQ(state["left"], "20vw");
}

TEST_F(Render, ArraysAreReplacedWhole) {
  // Sent apart from the second configuration, so there is a longer list to replace. The draw of
  // 0.9 tells the outcomes apart: floor(0.9 * 3) is 2, floor(0.9 * 1) is 0.
  send("qmr-config", {{"messages", {"a", "b", "c"}}});
  // Merged entry by entry this would leave "z", "b", "c" and draw "c".
  EXPECT_EQ(flashWith({{"messages", {"z"}}}, {0.9, 0.0})["text"], "z");
}

TEST_F(Render, UnknownMembersAreKeptWithoutEffect) {
  // In JavaScript, plain assignment to a member called __proto__ sets the object's prototype
  // instead of adding a member. A merge done that way could let "jamais" in by inheritance; the
  // default message below shows that it did not.
  const json payload =
      json::parse(R"({"volume": 3, "__proto__": {"messages": ["jamais"]}, "color": "#00ff00"})");
  const json state = flashWith(payload);
  EXPECT_EQ(state["text"], "Je suis en excellente santé");
  EXPECT_EQ(state["color"], "rgb(0, 255, 0)");
}

TEST_F(Render, ConfigurationDuringAVisibleFlashLeavesItUnchanged) {
  flashWith({{"messages", {"avant"}}, {"color", "#ff0000"}});
  send("qmr-config", {{"messages", {"après"}}, {"color", "#0000ff"}, {"fontSize", 80}});
  const json during = shown();
  EXPECT_EQ(during["text"], "avant");
  EXPECT_EQ(during["color"], "rgb(255, 0, 0)");
  EXPECT_EQ(during["fontSize"], "35px");
  // The first flash has to be gone before the next is asked for, so that the snapshot below
  // belongs to the new one.
  waitHidden(0);

  // The empty configuration changes nothing: what this flash shows was merged while the first was
  // still on screen.
  const json next = flashWith(json::object());
  EXPECT_EQ(next["text"], "après");
  EXPECT_EQ(next["color"], "rgb(0, 0, 255)");
  EXPECT_EQ(next["fontSize"], "80px");
}

TEST_F(Render, TestFlashLastsTheTestDurationWhateverTheConfiguration) {
  flashWith({{"durationMs", 2000}, {"testMode", false}});
  waitHidden(0);
  EXPECT_GE(shownForMs(0), 548);
  EXPECT_LT(shownForMs(0), 1500);  // far from the 2 s of durationMs
}

TEST_F(Render, LaterFlashWaitsForTheEarlierToEndAndKeepsItsOwnDuration) {
  // Flashes start a second apart at the closest, so only a duration above a second overlaps.
  holdTimers();
  send({{"qmr-config",
         {{"messages", {"premier"}}, {"durationMs", 1500}, {"minInterval", 1}, {"maxInterval", 1}}},
        {"qmr-start", json::object()}});
  // Firing a held timer moves the page's clock on to its due time. The second firing, a 1 s wait
  // later, therefore falls inside the first flash's 1500 ms, and the two would overlap if the
  // later one did not wait.
  fireTimer();
  // Ten painted frames prove the first flash is on screen before the configuration changes under
  // it.
  waitFor("__probe.painted(0) >= 10");
  send("qmr-config", {{"messages", {"second"}}, {"color", "#00ff00"}});
  fireUntilAsked();
  waitFor("__probe.flashes.length === 2", std::chrono::seconds(20));
  const json now = shown();
  EXPECT_EQ(now["text"], "second");
  EXPECT_EQ(now["color"], "rgb(0, 255, 0)");
  // Both frame loops must have ended before the durations are read, or the second flash's frame
  // list would still be growing.
  waitFor("__probe.idle()", std::chrono::seconds(20));
  // The bound is 2 ms under the configured 1500.
  EXPECT_GE(shownForMs(0), 1498);
  EXPECT_GE(shownForMs(1), 1498);
  const json flashes = overlay("__probe.flashes");
  EXPECT_EQ(flashes[0]["text"], "premier");
  EXPECT_EQ(flashes[1]["text"], "second");
  // Strictly later: the two flashes may not share a frame, not even the one that hid the first.
  EXPECT_GT(flashes[1]["frames"][0]["t"].get<double>(),
            flashes[0]["frames"].back()["t"].get<double>());
}

// A pause while one flash shows and another waits its turn: the text goes at once and the
// waiting flash never shows.
TEST_F(Render, StopDropsTheFlashWaitingItsTurn) {
  holdTimers();
  send({{"qmr-config",
         {{"messages", {"premier"}}, {"durationMs", 1500}, {"minInterval", 1}, {"maxInterval", 1}}},
        {"qmr-start", json::object()}});
  fireTimer();
  waitFor("__probe.painted(0) >= 10");
  // From here the second flash is due while the first still has part of its 1500 ms left, which is
  // the state the stop must clear.
  fireUntilAsked();
  send("qmr-stop");
  // Checked before waiting for the loop, because the stop itself has to hide the text. Leaving
  // that to the end of the flash would pass the later check but fail this one.
  EXPECT_EQ(shown()["opacity"], "0");
  waitFor("__probe.idle()", std::chrono::seconds(5));
  EXPECT_EQ(shown()["opacity"], "0");
  // The opacity alone could miss a flash that came and went during the wait; the probe's record
  // would still count it.
  EXPECT_EQ(flashCount(), 1);
}

}  // namespace
}  // namespace overlay_test
