// Every flash can be read: whatever its cell and its text, the text lies wholly on the monitor
// with a margin, its box moved inward from the cell's anchor only as far as needed, and wrapped
// onto lines or made smaller rather than cut.
#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "overlay_fixture.h"

namespace overlay_test {
namespace {

// The room the page keeps between a flash's text and the monitor's edges, in CSS pixels.
constexpr double kMargin = 16;

// The longest text of the default list, and a message of 95 characters.
const std::string kLongestDefault = "Les pensées positives prennent la première place";
const std::string k95 =
    "Je m'accorde le droit d'avancer avec confiance, douceur et gratitude vers la vie que je "
    "choisis";
// A sentence of 294 characters, and a word of 102 that no line can hold at a readable size.
const std::string k294 =
    "Chaque matin, je m'éveille avec gratitude pour la vie qui m'est donnée, je respire "
    "profondément, j'accueille mes émotions sans les juger, je choisis des pensées qui me "
    "nourrissent, je prends soin de mon corps comme de mon esprit, et j'avance avec confiance "
    "vers mes rêves, un pas après l'autre.";
const std::string kWord102 = [] {
  std::string word;
  for (int i = 0; i < 4; ++i) word += "anticonstitutionnellement";
  return word + "ok";
}();

enum class Lines { One, Several, Either };

struct FitCase {
  const char* name;
  int width;
  int height;
  std::string text;
  double fontSize;
  Lines lines;
  bool smaller;  // too tall for the monitor even wrapped: shown smaller than asked
  friend void PrintTo(const FitCase& c, std::ostream* out) { *out << c.name; }
};

class Fit : public OverlayTest, public ::testing::WithParamInterface<FitCase> {
 protected:
  void SetUp() override {
    OverlayTest::SetUp();
    original_ = overlay("[innerWidth, innerHeight]");
    resize(GetParam().width, GetParam().height);
  }
  void TearDown() override { resize(original_[0].get<int>(), original_[1].get<int>()); }

  static void resize(int width, int height) {
    shell().window("overlay").setSize(width, height);
    waitFor("innerWidth === " + std::to_string(width) +
            " && innerHeight === " + std::to_string(height));
  }

  // Where the latest flash's text lies, with its cell's anchor.
  static json placed() {
    return overlay(R"((() => {
      const element = document.getElementById("flash");
      const range = document.createRange();
      range.selectNodeContents(element);
      const box = element.getBoundingClientRect();
      const text = range.getBoundingClientRect();
      return {
        left: Math.min(box.left, text.left), right: Math.max(box.right, text.right),
        top: Math.min(box.top, text.top), bottom: Math.max(box.bottom, text.bottom),
        lineHeight: range.getClientRects()[0].height,
        fontSize: parseFloat(getComputedStyle(element).fontSize),
        styleLeft: element.style.left, styleTop: element.style.top,
        overflowX: element.scrollWidth - element.clientWidth,
        overflowY: element.scrollHeight - element.clientHeight,
      };
    })())");
  }

  // Whether the latest flash's text, laid out as it is but 10 % larger, would fit the monitor
  // with its margins; its own size is put back.
  static bool fitsTenPercentLarger() {
    return overlay(R"((() => {
      const element = document.getElementById("flash");
      const size = element.style.fontSize;
      element.style.fontSize = parseFloat(getComputedStyle(element).fontSize) * 1.1 + "px";
      const range = document.createRange();
      range.selectNodeContents(element);
      const box = element.getBoundingClientRect();
      const text = range.getBoundingClientRect();
      const width = Math.max(box.right, text.right) - Math.min(box.left, text.left);
      const height = Math.max(box.bottom, text.bottom) - Math.min(box.top, text.top);
      element.style.fontSize = size;
      return width <= innerWidth - 2 * )" +
                   std::to_string(kMargin) + R"( && height <= innerHeight - 2 * )" +
                   std::to_string(kMargin) + R"(;
    })())");
  }

 private:
  json original_;
};

// Where a box of `size` centred on `anchor` ends up when moved inward just enough.
double expectedCentre(double anchor, double size, double extent) {
  if (size > extent - 2 * kMargin) return extent / 2;
  return std::clamp(anchor, kMargin + size / 2, extent - kMargin - size / 2);
}

TEST_P(Fit, TextLiesOnTheMonitorInEveryCell) {
  const FitCase& c = GetParam();
  holdTimers();
  const double columns[] = {0.2, 0.5, 0.8};
  const double rows[] = {0.32, 0.68};
  std::vector<double> centreX, centreY;
  for (int cell = 0; cell < 6; ++cell) {
    SCOPED_TRACE("cell " + std::to_string(cell));
    json positions = json::array();
    for (int i = 0; i < 6; ++i) positions.push_back(i == cell);
    send({{"qmr-config",
           {{"messages", {c.text}}, {"positions", positions}, {"fontSize", c.fontSize}}},
          {"qmr-start", json::object()}});
    waitFor("__probe.idle()");
    fireTimer();
    ASSERT_EQ(flashCount(), cell + 1);
    const json at = placed();
    const double left = at["left"], right = at["right"], top = at["top"], bottom = at["bottom"];

    // Wholly on the monitor, with the margin, nothing of it hidden.
    EXPECT_GE(left, kMargin - 0.5);
    EXPECT_LE(right, c.width - kMargin + 0.5);
    EXPECT_GE(top, kMargin - 0.5);
    EXPECT_LE(bottom, c.height - kMargin + 0.5);
    EXPECT_LE(at["overflowX"].get<double>(), 0);
    EXPECT_LE(at["overflowY"].get<double>(), 0);

    // The cell stays the cell: its anchor, and the box moved from it only as far as needed.
    EXPECT_EQ(at["styleLeft"], std::to_string(static_cast<int>(columns[cell % 3] * 100)) + "vw");
    EXPECT_EQ(at["styleTop"], std::to_string(static_cast<int>(rows[cell / 3] * 100)) + "vh");
    const double x = (left + right) / 2, y = (top + bottom) / 2;
    EXPECT_NEAR(x, expectedCentre(columns[cell % 3] * c.width, right - left, c.width), 1);
    EXPECT_NEAR(y, expectedCentre(rows[cell / 3] * c.height, bottom - top, c.height), 1);
    centreX.push_back(x);
    centreY.push_back(y);

    const double lines = (bottom - top) / at["lineHeight"].get<double>();
    if (c.lines == Lines::One) {
      EXPECT_LT(lines, 1.5);
    }
    if (c.lines == Lines::Several) {
      EXPECT_GE(lines, 1.5);
    }
    // Wrapped only when the text is wider than the monitor allows.
    if (lines >= 1.5) {
      EXPECT_NEAR(right - left, c.width - 2 * kMargin, 1);
    }
    if (c.smaller) {
      EXPECT_LT(at["fontSize"].get<double>(), c.fontSize);
      // As large as fits, not merely small enough.
      EXPECT_FALSE(fitsTenPercentLarger()) << at["fontSize"];
    } else {
      EXPECT_EQ(at["fontSize"].get<double>(), c.fontSize);
    }
  }
  // The cells keep their order on the screen.
  for (int row = 0; row < 2; ++row) {
    EXPECT_LE(centreX[row * 3], centreX[row * 3 + 1]);
    EXPECT_LE(centreX[row * 3 + 1], centreX[row * 3 + 2]);
  }
  for (int column = 0; column < 3; ++column) EXPECT_LE(centreY[column], centreY[column + 3]);
}

INSTANTIATE_TEST_SUITE_P(
    Monitors, Fit,
    ::testing::Values(
        FitCase{"Short_1366x768", 1366, 768, "Je suis en excellente santé", 35, Lines::One, false},
        FitCase{"LongestDefault_1366x768", 1366, 768, kLongestDefault, 35, Lines::One, false},
        FitCase{"Message95_1366x768", 1366, 768, k95, 35, Lines::Several, false},
        FitCase{"Short_1920x1080", 1920, 1080, "Je suis en excellente santé", 35, Lines::One,
                false},
        FitCase{"LongestDefault_1920x1080", 1920, 1080, kLongestDefault, 35, Lines::One, false},
        FitCase{"Message95_1920x1080", 1920, 1080, k95, 35, Lines::One, false},
        FitCase{"Message95LargeFont_1920x1080", 1920, 1080, k95, 120, Lines::Several, false},
        FitCase{"OneLongWord_1366x768", 1366, 768, std::string(400, 'm') + " fin", 35,
                Lines::Several, false},
        FitCase{"Sentence294LargeFont_640x480", 640, 480, k294, 120, Lines::Several, true},
        FitCase{"Word102LargeFont_640x480", 640, 480, kWord102, 120, Lines::Several, true},
        FitCase{"ShortLargeFontWrapped_640x480", 640, 480, "Je suis en excellente santé", 120,
                Lines::Several, false},
        FitCase{"TallerThanTheMonitorWrapped_1366x768", 1366, 768,
                [] {
                  std::string text;
                  for (int i = 0; i < 40; ++i) text += k95 + " ";
                  return text;
                }(),
                35, Lines::Several, true},
        FitCase{"OneGlyphWiderThanTheMonitor_320x240", 320, 240, "W", 400, Lines::Either, true}),
    ByName());

// A text far over the message cap, stored before the cap existed: still shown, whole, and its
// size found in bounded time: the largest that fits, or else the smallest the page draws (1 px;
// smaller, lines take no height and nothing shows). The engine may lay so long a text out a few
// pixels wider than its lines even then, but on the monitor.
class FitHuge : public Fit {};

TEST_P(FitHuge, IsShownWholeAtTheLargestSizeThatFitsOrTheSmallestDrawn) {
  const FitCase& c = GetParam();
  holdTimers();
  send({{"qmr-config",
         {{"messages", {c.text}},
          {"positions", {true, false, false, false, false, false}},
          {"fontSize", c.fontSize}}},
        {"qmr-start", json::object()}});
  waitFor("__probe.idle()");
  // Fired from a task of its own, so that a slow fit meets the deadline below and not the
  // evaluation's.
  overlay("(setTimeout(() => __probe.fire()), true)");
  waitFor("__probe.flashes.length === 1", std::chrono::seconds(60));
  const json at = placed();
  EXPECT_GE(at["left"].get<double>(), -0.5);
  EXPECT_LE(at["right"].get<double>(), c.width + 0.5);
  EXPECT_GE(at["top"].get<double>(), -0.5);
  EXPECT_LE(at["bottom"].get<double>(), c.height + 0.5);
  EXPECT_GT(at["bottom"].get<double>() - at["top"].get<double>(), 100);
  const double size = at["fontSize"].get<double>();
  EXPECT_GE(size, 1);
  if (size >= 1.05) {  // one step above the smallest: it fits, and no larger size would
    EXPECT_GE(at["left"].get<double>(), kMargin - 0.5);
    EXPECT_LE(at["right"].get<double>(), c.width - kMargin + 0.5);
    EXPECT_GE(at["top"].get<double>(), kMargin - 0.5);
    EXPECT_LE(at["bottom"].get<double>(), c.height - kMargin + 0.5);
    EXPECT_FALSE(fitsTenPercentLarger()) << size;
  }
  EXPECT_EQ(overlay("document.getElementById('flash').textContent.length"), c.text.size());
}

INSTANTIATE_TEST_SUITE_P(Monitors, FitHuge,
                         ::testing::Values(FitCase{"Line450000_640x480", 640, 480,
                                                   [] {
                                                     std::string text;
                                                     while (text.size() < 450000) text += k95 + " ";
                                                     text.resize(450000);
                                                     text.back() = '.';
                                                     return text;
                                                   }(),
                                                   120, Lines::Several, true}),
                         ByName());

}  // namespace
}  // namespace overlay_test
