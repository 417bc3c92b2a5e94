// Long messages on a small monitor: on a single 640 × 480 monitor at the largest text size, a
// long sentence and a word longer than a line are each flashed whole within the margins, at the
// largest size that fits; a line far over the message cap (stored before the cap existed) is
// flashed on the screen no smaller than the page draws text (1 px; the engine lays so long a text
// out a little wider than its lines at any size that small).
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/app_session.h"
#include "tests/app/tray_session.h"
#include "tests/app/xorg_dummy.h"

namespace {

using namespace apptest;
using nlohmann::json;

[[maybe_unused]] const bool onXorgDummy =
    (apptest::XSession::use(apptest::XServer::XorgDummy), true);

constexpr int kWidth = 640, kHeight = 480;
// The room the overlay page keeps between a flash's text and the monitor's edges.
constexpr double kMargin = 16;

const std::string kSentence =
    "Chaque matin, je m'éveille avec gratitude pour la vie qui m'est donnée, je respire "
    "profondément, j'accueille mes émotions sans les juger, je choisis des pensées qui me "
    "nourrissent, je prends soin de mon corps comme de mon esprit, et j'avance avec confiance "
    "vers mes rêves, un pas après l'autre.";

std::string repeated(const std::string& part, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += part;
  return text;
}

struct Shown {
  const char* name;
  std::string text;
  bool fits;  // within the margins, at the largest size that does
  friend void PrintTo(const Shown& c, std::ostream* out) { *out << c.name; }
};

const std::vector<Shown> kTexts = {
    {"Sentence294", kSentence, true},
    {"Word102", repeated("anticonstitutionnellement", 4) + "ok", true},
    {"Line449999", repeated("Je suis calme et serein, ", 18000).substr(0, 449999), false},
};

// How many characters the page counts in `text`: UTF-16 units.
std::size_t utf16Length(const std::string& text) {
  std::size_t units = 0;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((byte & 0xC0) != 0x80) units += byte >= 0xF0 ? 2 : 1;
  }
  return units;
}

// Whether `expression` holds in the page; false while the page is being loaded again.
bool holds(PageDebugger& page, const std::string& expression) {
  try {
    return page.evaluate(expression) == true;
  } catch (const std::exception&) {
    return false;
  }
}

// Stores the texts as the message list, only the first one active, as a program that ran before
// the cap left it; the next start loads it.
void storeTexts(DebuggedApp& run) {
  json list = json::array();
  for (const Shown& shown : kTexts) {
    list.push_back({{"id", shown.name}, {"text", shown.text}, {"active", list.empty()}});
  }
  run.page.evaluate("localStorage.setItem('quilmara.messages.v1', " + json(list.dump()).dump() +
                    "), true");
  quitFromTheMenu(run.app);
  ASSERT_EQ(run.app.waitForExit(), 0) << run.app.errors();
}

// Where the flash's text lies, its size, and whether 10 % larger it would still fit.
json placed(PageDebugger& overlay) {
  return overlay.evaluate(R"((() => {
    const element = document.getElementById("flash");
    const box = () => {
      const range = document.createRange();
      range.selectNodeContents(element);
      const own = element.getBoundingClientRect();
      const text = range.getBoundingClientRect();
      return {
        left: Math.min(own.left, text.left), right: Math.max(own.right, text.right),
        top: Math.min(own.top, text.top), bottom: Math.max(own.bottom, text.bottom),
      };
    };
    const fontSize = parseFloat(getComputedStyle(element).fontSize);
    const at = box();
    const size = element.style.fontSize;
    element.style.fontSize = fontSize * 1.1 + "px";
    const larger = box();
    element.style.fontSize = size;
    const margin = )" + std::to_string(kMargin) +
                          R"(;
    const largerFits = larger.right - larger.left <= innerWidth - 2 * margin &&
                       larger.bottom - larger.top <= innerHeight - 2 * margin;
    return { ...at, fontSize, largerFits, width: innerWidth, height: innerHeight };
  })())");
}

TEST(ReadableFlash, LongTextsAreFlashedWholeAtTheLargestSizeThatFits) {
  randr::setLayout(x(), {{0, {kWidth, kHeight, 0, 0}}}, 0);
  std::string home;
  {
    DebuggedApp first;
    home = first.app.home();
    ASSERT_NO_FATAL_FAILURE(storeTexts(first));
  }
  DebuggedApp run(home);
  ASSERT_TRUE(pollUntil([&] {
    return holds(run.page, "document.querySelectorAll('#msg-list > li.msg').length === 3");
  }));
  run.page.evaluate(
      "(() => { const size = document.getElementById('font-size'); size.value = '120';"
      " size.dispatchEvent(new Event('input', { bubbles: true })); return true; })()");
  PageDebugger overlay(run.port, "/overlay.html");
  ASSERT_TRUE(pollUntil([&] {
    return holds(overlay, "innerWidth === " + std::to_string(kWidth) +
                              " && innerHeight === " + std::to_string(kHeight));
  }));

  for (std::size_t i = 0; i < kTexts.size(); ++i) {
    const Shown& shown = kTexts[i];
    SCOPED_TRACE(shown.name);
    if (i > 0) {  // the one before off, this one on
      run.page.evaluate(
          "(() => { const rows = document.querySelectorAll('#msg-list > li.msg');"
          " rows[" +
          std::to_string(i - 1) + "].click(); rows[" + std::to_string(i) +
          "].click(); return true; })()");
    }
    const std::string onScreen =
        "(() => { const text = document.getElementById('flash').textContent;"
        " return text.length === " +
        std::to_string(utf16Length(shown.text)) + " && text.startsWith(" +
        json(shown.text.substr(0, 40)).dump() + "); })()";
    // A test flash asked for before the overlay listens is not shown: asked again each time.
    ASSERT_TRUE(pollUntil(
        [&] {
          run.page.evaluate("document.getElementById('test-now').click(), true");
          return pollUntil([&] { return holds(overlay, onScreen); }, 5s);
        },
        60s));
    const json at = placed(overlay);
    std::printf("%s: %.2f px\n", shown.name, at["fontSize"].get<double>());
    const double margin = shown.fits ? kMargin : 0;
    EXPECT_GE(at["left"].get<double>(), margin - 0.5) << at;
    EXPECT_LE(at["right"].get<double>(), kWidth - margin + 0.5) << at;
    EXPECT_GE(at["top"].get<double>(), margin - 0.5) << at;
    EXPECT_LE(at["bottom"].get<double>(), kHeight - margin + 0.5) << at;
    EXPECT_LT(at["fontSize"].get<double>(), 120) << at;
    EXPECT_GE(at["fontSize"].get<double>(), 1) << at;
    if (shown.fits) {
      EXPECT_FALSE(at["largerFits"]) << at;
    }
  }
}

}  // namespace
