// Pictures of the two views and of the confirmation dialog as the window shows them under X11.
// The pictures go to $QUILMARA_SCREENSHOT_DIR when set (scripts/control_screenshots.sh points it
// at docs/screenshots), else next to the test.
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "control_fixture.h"

namespace control_test {
namespace {

class ControlScreenshotTest : public ControlTest {
 protected:
  void SetUp() override {
    if (QGuiApplication::platformName() != "xcb") GTEST_SKIP() << "needs an X display";
    const char* dir = std::getenv("QUILMARA_SCREENSHOT_DIR");
    dir_ = dir ? dir : "screenshots";
    std::filesystem::create_directories(dir_);
  }

  // Once every animation and transition has ended and the page has painted.
  static QImage shoot(const std::string& name) {
    waitPage("document.getAnimations().length === 0");
    page(
        "await document.fonts.ready;"
        "await new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r)));"
        "return true;");
    QImage image = shell().window("main").grab().toImage();
    image.save(QString::fromStdString((dir_ / (name + ".png")).string()));
    return image;
  }

  static inline std::filesystem::path dir_;
};

// A spot under the last row, where nothing but the page's background shows.
QRgb background(const QImage& image) {
  return image.pixel(250, 700);
}

TEST_F(ControlScreenshotTest, BothViewsAndTheDialog) {
  load(std::nullopt);
  page("row(1).querySelector('.act.edit').focus(); return true;");  // its actions show
  const QImage messages = shoot("messages");
  EXPECT_EQ(background(messages), qRgb(0x0d, 0x0c, 0x0a));

  page("click(row(1).querySelector('.act.del')); return true;");
  const QImage dialog = shoot("dialog");
  const QRgb dimmed = background(dialog);
  EXPECT_LT(qRed(dimmed), 0x0d);
  EXPECT_LT(qGreen(dimmed), 0x0c);
  page("click($('#confirm-cancel')); click($('#to-settings')); return true;");

  const QImage settings = shoot("settings");
  EXPECT_TRUE(settings != messages);
  EXPECT_EQ(settings.size(), messages.size());

  // The same view in English, for the README.
  shell().language().choose("en");
  waitPage("document.documentElement.dataset.texts === 'en'");
  const QImage english = shoot("settings-en");
  shell().language().choose("fr");
  waitPage("document.documentElement.dataset.texts === 'fr'");
  EXPECT_TRUE(english != settings);
  EXPECT_EQ(english.size(), settings.size());
}

}  // namespace
}  // namespace control_test
