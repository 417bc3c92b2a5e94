// Every text fits in every language: on a 1366 × 768 screen the control window is 500 px wide and
// as tall as the work area allows (about 700 px at 100 %, 450 px at 150 %: the same test runs
// under QT_SCALE_FACTOR=1.5, see tests/engine/control.cmake). In French, English and the
// pseudo-language (every French text 40 % longer, in brackets), the geometry of the real engine
// must show no control's text outside its box or wrapped onto a second line, no row's label under
// its control, and nothing outside the window.
#include <QString>
#include <QWidget>
#include <string>

#include "control_fixture.h"

namespace control_test {
namespace {

// The problems of what the page shows now, as texts; none when everything fits.
constexpr const char* kFitProblems = R"js(
  const problems = [];
  const width = document.documentElement.clientWidth;
  if (document.documentElement.scrollWidth > width) {
    problems.push(`the page is ${document.documentElement.scrollWidth} px wide in ${width}`);
  }
  const shows = (e) => {
    const r = e.getBoundingClientRect();
    return r.width > 0 && r.height > 0 && getComputedStyle(e).visibility !== 'hidden';
  };
  const name = (e) => e.id ? `#${e.id}` :
      `${e.tagName.toLowerCase()}.${[...e.classList].join('.')} "${e.textContent.trim().slice(0, 30)}"`;
  // The lines a text takes: its boxes, grouped while they overlap from top to bottom.
  const lines = (e) => {
    const range = document.createRange();
    range.selectNodeContents(e);
    const boxes = [...range.getClientRects()].filter((r) => r.width > 0 && r.height > 0)
        .sort((a, b) => a.top - b.top);
    let count = 0;
    let bottom = -Infinity;
    for (const box of boxes) {
      if (box.top >= bottom - 1) {
        ++count;
        bottom = box.bottom;
      } else {
        bottom = Math.max(bottom, box.bottom);
      }
    }
    return count;
  };
  const inside = (inner, outer) => inner.left >= outer.left - 0.5 && inner.right <= outer.right + 0.5;
  const root = document.querySelector(ROOT);
  for (const e of root.querySelectorAll('*')) {
    if (!shows(e) || e.closest('svg')) continue;
    const r = e.getBoundingClientRect();
    if (r.left < -0.5 || r.right > width + 0.5) {
      problems.push(`${name(e)} leaves the window (${Math.round(r.left)} to ${Math.round(r.right)})`);
    }
    const display = getComputedStyle(e).display;
    // (What the user types into a field is theirs, not a text of the language.)
    const boxed = e.matches('button, select, .btn, .shortcut-field');
    if (boxed && display !== 'inline' && e.scrollWidth > e.clientWidth + 1) {
      problems.push(`${name(e)}: its text is ${e.scrollWidth} px wide in a ${e.clientWidth} px box`);
    }
    // Controls and short words keep to one line.
    if (e.matches('.btn, .shortcut-field, .unit, .power-label, .group-title, .view-title, ' +
                  '.counts, option, .wordmark') && lines(e) > 1) {
      problems.push(`${name(e)} wraps onto ${lines(e)} lines`);
    }
  }
  // A row's label stays beside its control, and the control within the row.
  for (const row of root.querySelectorAll('.row, .toolbar, .topbar')) {
    if (!shows(row)) continue;
    const [first, last] = [row.firstElementChild, row.lastElementChild];
    if (!first || !last || first === last || !shows(first) || !shows(last)) continue;
    const [a, b, box] = [first.getBoundingClientRect(), last.getBoundingClientRect(),
                         row.getBoundingClientRect()];
    if (a.right > b.left + 0.5) problems.push(`${name(first)} runs under ${name(last)}`);
    if (!inside(b, box) || !inside(a, box)) problems.push(`${name(row)} is wider than its place`);
  }
  return problems;
)js";

// What does not fit in the element that `root` selects, once the page has painted.
json problems(const std::string& root) {
  std::string body = kFitProblems;
  body.replace(body.find("ROOT"), 4, json(root).dump());
  ControlTest::page(
      "await document.fonts.ready;"
      "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
      "return true;");
  return ControlTest::page(body);
}

struct Case {
  const char* language;
};

class ControlFitTest : public ControlTest, public ::testing::WithParamInterface<Case> {
 protected:
  void SetUp() override {
    auto& window = shell().window("main");
    scale_ = window.devicePixelRatioF();
    // The page area the program gives the window on a 1366 × 768 screen with a taskbar.
    const int height = scale_ > 1.25 ? 450 : 700;
    size_ = window.size();
    minimum_ = window.minimumSize();
    maximum_ = window.maximumSize();
    window.setMinimumSize(0, 0);
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window.resize(500, height);
    load(R"([{"id":"a","text":"Je suis en excellente santé","active":true},)"
         R"({"id":"b","text":"Chaque jour, je vais de mieux en mieux","active":false}])");
    waitPage("innerWidth === 500 && innerHeight === " + std::to_string(height));
    shell().language().choose(GetParam().language);
    waitPage("document.documentElement.dataset.texts === " + json(GetParam().language).dump());
  }
  void TearDown() override {
    shell().language().choose("fr");
    waitPage("document.documentElement.dataset.texts === 'fr'");
    auto& window = shell().window("main");
    window.resize(size_);
    window.setMinimumSize(minimum_);
    window.setMaximumSize(maximum_);
  }

  double scale_ = 1;
  QSize size_, minimum_, maximum_;
};

TEST_P(ControlFitTest, EveryTextFitsInBothViewsAndTheDialog) {
  SCOPED_TRACE(std::string(GetParam().language) + " at " + std::to_string(scale_));
  // The scale asked for is the one the page is drawn at (100 %, or 150 % under the ctest entry
  // that sets QT_SCALE_FACTOR).
  EXPECT_EQ(page("return devicePixelRatio;"),
            qEnvironmentVariable("QT_SCALE_FACTOR", QStringLiteral("1")).toDouble());
  EXPECT_EQ(problems("#view-messages"), json::array()) << "messages view";
  page("click(row(0).querySelector('.act.del')); return true;");
  waitPage("!document.getElementById('confirm-modal').hidden");
  EXPECT_EQ(problems("#confirm-modal"), json::array()) << "dialog";
  page("click($('#confirm-cancel')); click($('#to-settings')); return true;");
  // With its notes: a refused value, a failed start at login is not provoked here.
  page("type($('#duration'), '5000'); return true;");
  EXPECT_EQ(problems("#view-settings"), json::array()) << "settings view";
  page("type($('#duration'), '12'); return true;");
}

INSTANTIATE_TEST_SUITE_P(Languages, ControlFitTest,
                         ::testing::Values(Case{"fr"}, Case{"en"}, Case{"qps"}),
                         [](const ::testing::TestParamInfo<Case>& param) {
                           const std::string code = param.param.language;
                           return code == "qps" ? std::string("pseudo") : code;
                         });

// The checks see what they look for: a button's text far too long, and a row whose label pushes
// its control out of the window.
using ControlFitCheckTest = ControlTest;

TEST_F(ControlFitCheckTest, SeesATextThatDoesNotFit) {
  page(
      "click($('#to-settings'));"
      "$('#export-msgs').textContent = 'Exporter '.repeat(12);"
      "$('#autostart').closest('.row').querySelector('.row-text').style.minWidth = '480px';"
      "return true;");
  const std::string text = problems("#view-settings").dump();
  EXPECT_NE(text.find("#export-msgs"), std::string::npos) << text;
  EXPECT_NE(text.find("#autostart leaves the window"), std::string::npos) << text;
  load(std::nullopt);
}

}  // namespace
}  // namespace control_test
