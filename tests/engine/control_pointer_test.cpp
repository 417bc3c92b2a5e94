// The row actions under a real pointer: presses and releases go through the engine's own input
// handling, as a mouse's would, so the page sees them in the order and on the nodes a user's do.
#include <QTest>
#include <QWebEngineView>
#include <string>

#include "control_fixture.h"

namespace control_test {
namespace {

const char* const kThree =
    R"([{"id":"a","text":"Un","active":true},{"id":"b","text":"Deux","active":false},)"
    R"({"id":"c","text":"Trois","active":true}])";

struct PointerCase {
  const char* name;
  const char* before;     // page script run first (element.click() is fine for the set-up)
  const char* target;     // what the pointer clicks, as an expression in the page
  const char* done;       // true once the click has had its effect
  json active;            // the rows' flags afterwards
  int configsSent;        // configurations sent by the click
  const char* firstText;  // row 0's text afterwards; null while it is being edited
  friend void PrintTo(const PointerCase& c, std::ostream* out) { *out << c.name; }
};

class RowPointer : public ControlTest, public ::testing::WithParamInterface<PointerCase> {
 protected:
  void SetUp() override { load(kThree); }

  // Waits until `expression`, with the page helpers in scope, holds.
  static void waitInPage(const std::string& expression) {
    EXPECT_TRUE(testsupport::pollUntil(
        [&] { return page("return !!(" + expression + ");") == true; }, std::chrono::seconds(10)))
        << expression;
  }

  // Clicks the left button at the centre of the element, through the view's input widget.
  static void realClick(const std::string& target) {
    const json centre = page("const box = (" + target +
                             ").getBoundingClientRect();"
                             "return [box.x + box.width / 2, box.y + box.height / 2];");
    const QPoint at(static_cast<int>(centre[0].get<double>()),
                    static_cast<int>(centre[1].get<double>()));
    QWidget* input = shell().window("main").view().focusProxy();
    ASSERT_NE(input, nullptr);
    QTest::mouseMove(input, at);
    QTest::mousePress(input, Qt::LeftButton, {}, at);
    QTest::mouseRelease(input, Qt::LeftButton, {}, at, 30);
  }
};

TEST_P(RowPointer, TogglesOnlyOutsideTheActionsAndOutsideAnEdit) {
  const PointerCase& c = GetParam();
  page(std::string(c.before) + "; return true;");
  sent();
  realClick(c.target);
  waitInPage(c.done);
  const json events = sent();
  EXPECT_EQ(events.size(), static_cast<std::size_t>(c.configsSent)) << events.dump();
  const json state = page("return { view: view(), stored: stored() };");
  EXPECT_EQ(state["view"]["active"], c.active);
  EXPECT_EQ(state["view"]["texts"][0], c.firstText ? json(c.firstText) : json(nullptr));
  if (c.configsSent > 0) {
    const json stored = json::parse(state["stored"].get<std::string>());
    for (std::size_t i = 0; i < stored.size(); ++i) {
      EXPECT_EQ(stored[i]["active"], c.active[i]) << "stored row " << i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Glyphs, RowPointer,
    ::testing::Values(
        PointerCase{"CheckMarkConfirmsTheEdit",
                    "click(row(0).querySelector('.act.edit'));"
                    "type($('.msg-edit'), 'Un, confirmé')",
                    "row(0).querySelector('.act.edit svg')",
                    "!row(0).classList.contains('editing')", json({true, false, true}), 1,
                    "Un, confirmé"},
        PointerCase{"CheckMarkOnAnInactiveRow", "click(row(1).querySelector('.act.edit'))",
                    "row(1).querySelector('.act.edit svg')",
                    "!row(1).classList.contains('editing')", json({true, false, true}), 1, "Un"},
        PointerCase{"PencilBeginsAnEdit", "", "row(0).querySelector('.act.edit svg')",
                    "row(0).classList.contains('editing')", json({true, false, true}), 0, nullptr},
        PointerCase{"BinAsksFirst", "", "row(0).querySelector('.act.del svg')",
                    "!$('#confirm-modal').hidden", json({true, false, true}), 0, "Un"},
        PointerCase{"RowDuringAnEditOnlyCommits",
                    "click(row(0).querySelector('.act.edit'));"
                    "type($('.msg-edit'), 'Un, quitté')",
                    "row(0).querySelector('.msg-dot')", "!row(0).classList.contains('editing')",
                    json({true, false, true}), 1, "Un, quitté"},
        PointerCase{"RowTextToggles", "", "row(1).querySelector('.msg-text')",
                    "row(1).classList.contains('active')", json({true, true, true}), 1, "Un"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace control_test
