// A window keeps showing its page: every road away from it is tried in the real engine, and the
// document, the zoom and the requests made are checked afterwards.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QMimeData>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QTcpServer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "tests/engine/harness.h"
#include "windowshell/web_page.h"

namespace {

using namespace std::chrono_literals;
using nlohmann::json;

harness::Shell& shell() {
  return harness::Shell::start();
}

// Every request the engine makes for the shell's profile.
class RequestLog : public QWebEngineUrlRequestInterceptor {
 public:
  void interceptRequest(QWebEngineUrlRequestInfo& info) override {
    if (info.requestUrl().scheme() != "quilmara") foreign.push_back(info.requestUrl().toString());
  }
  std::vector<QString> foreign;
};

// What would show that the control window left its page: a load, a foreign request, a
// connection to the loopback server the roads point at, a new document.
class PageWatch {
 public:
  PageWatch() : page_(shell().window("main").page()) {
    EXPECT_TRUE(server_.listen(QHostAddress::LocalHost));
    QObject::connect(&server_, &QTcpServer::newConnection, [this] { ++connections_; });
    page_.profile()->setUrlRequestInterceptor(&requests_);
    QObject::connect(&page_, &windowshell::WebPage::navigationRefused, &server_,
                     [this](const QUrl& url) { refused_.push_back(url.toString()); });
    shell().eval("main", "window.__stay = 'still here';");
    href_ = shell().eval("main", "return location.href;");
    document_ = page_.documentId();
  }
  ~PageWatch() { page_.profile()->setUrlRequestInterceptor(nullptr); }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(server_.serverPort()) + path;
  }
  // Waits until a navigation to `path` was refused: the roads tried before it were handled.
  void waitForRefusal(const std::string& path) {
    const QString wanted = QString::fromStdString(url(path));
    ASSERT_TRUE(testsupport::pollUntil(
        [&] {
          return std::any_of(refused_.begin(), refused_.end(),
                             [&](const QString& refused) { return refused.startsWith(wanted); });
        },
        20s))
        << path;
  }
  // A road the lock refuses, as a mark after roads that may do nothing at all.
  void sentinel(const std::string& name) {
    shell().eval("main", "location.href = " + json(url("/" + name)).dump() + ";");
    waitForRefusal("/" + name);
  }
  void expectUnchanged() {
    EXPECT_EQ(page_.documentId(), document_);
    EXPECT_EQ(connections_, 0);
    EXPECT_TRUE(requests_.foreign.empty()) << requests_.foreign.front().toStdString();
    EXPECT_EQ(shell().eval("main", "return window.__stay;"), "still here");
    EXPECT_EQ(shell().eval("main", "return location.href;"), href_);
  }

 private:
  windowshell::WebPage& page_;
  QTcpServer server_;
  RequestLog requests_;
  int connections_ = 0;
  std::uint64_t document_ = 0;
  std::vector<QString> refused_;
  json href_;
};

// Gives the window a history to go back in: two loads of the shell's own.
void loadTwice() {
  auto& page = shell().window("main").page();
  for (const char* url : {"quilmara://localhost/index.html?before", "quilmara://localhost/"}) {
    page.setUrl(QUrl(url));
    shell().waitFor("main", std::string("location.href === '") + url +
                                "' && document.readyState === 'complete' && window.__quilmara");
  }
}

TEST(PageLock, NoScriptRoadLeavesThePage) {
  loadTwice();
  PageWatch watch;
  const struct {
    std::string path, script;
  } roads[] = {
      {"/href", "location.href = TARGET;"},
      {"/assign", "location.assign(TARGET);"},
      {"/replace", "location.replace(TARGET);"},
      {"/open-self", "window.open(TARGET, '_self');"},
      {"/form",
       "const f = Object.assign(document.createElement('form'), {action: TARGET, method: 'get'});"
       "document.body.append(f); f.submit();"},
      {"/refresh",
       "const m = Object.assign(document.createElement('meta'), {httpEquiv: 'refresh', "
       "content: '0;url=' + TARGET}); document.head.append(m);"},
  };
  for (const auto& road : roads) {
    SCOPED_TRACE(road.path);
    shell().eval("main", "const TARGET = " + json(watch.url(road.path)).dump() + ";" + road.script);
    watch.waitForRefusal(road.path);
  }
  // Roads that stay inside the page origin, or lead to a document of no origin, are refused too.
  for (const std::string script :
       {"location.href = 'quilmara://localhost/overlay.html';", "history.back();",
        "history.go(-1);", "location.reload();", "history.go(0);"}) {
    SCOPED_TRACE(script);
    shell().eval("main", script);
    watch.sentinel("after-history");
  }
  watch.expectUnchanged();
}

// The engine replaces a document by an empty one of no origin without asking the page whether
// it may: the shell then loads the window's page again.
// The engine commits an empty document without asking; the shell then loads the page again. Each
// road starts from a page that was loaded once, in a process of its own.
class EmptyDocument : public testing::TestWithParam<const char*> {};

TEST_P(EmptyDocument, GivesWayToThePageAgain) {
  auto& page = shell().window("main").page();
  const json href = shell().eval("main", "return location.href;");
  std::vector<QUrl> shown;
  const auto watch = QObject::connect(&page, &QWebEnginePage::urlChanged,
                                      [&](const QUrl& url) { shown.push_back(url); });
  // Fire and forget: the document that would answer is gone at once.
  page.runJavaScript(QString::fromUtf8(GetParam()));
  ASSERT_TRUE(testsupport::pollUntil(
      [&] { return shown.size() >= 2 && shown.back().scheme() == "quilmara"; }, 20s))
      << (shown.empty() ? "nothing shown" : shown.back().toString().toStdString());
  EXPECT_EQ(shown.front().scheme(), "about");
  shell().waitFor("main", "document.readyState === 'complete' && window.__quilmara");
  EXPECT_EQ(shell().eval("main", "return location.href;"), href);
  QObject::disconnect(watch);
}

INSTANTIATE_TEST_SUITE_P(PageLock, EmptyDocument,
                         testing::Values("location.href = 'about:blank';",
                                         "window.open('about:blank#x', '_self');"),
                         [](const testing::TestParamInfo<const char*>& road) {
                           return road.index == 0 ? std::string("ByLocation")
                                                  : std::string("ByWindowOpen");
                         });

TEST(PageLock, NoKeyOrMouseButtonGoesBackForwardOrReloads) {
  loadTwice();
  PageWatch watch;
  auto& view = shell().window("main").view();
  QWidget* input = view.focusProxy();
  ASSERT_NE(input, nullptr);
  const struct {
    int key;
    Qt::KeyboardModifiers modifiers;
  } keys[] = {{Qt::Key_Left, Qt::AltModifier},   {Qt::Key_Right, Qt::AltModifier},
              {Qt::Key_F5, Qt::NoModifier},      {Qt::Key_R, Qt::ControlModifier},
              {Qt::Key_F5, Qt::ControlModifier}, {Qt::Key_Back, Qt::NoModifier},
              {Qt::Key_Forward, Qt::NoModifier}, {Qt::Key_Refresh, Qt::NoModifier},
              {Qt::Key_Reload, Qt::NoModifier},  {Qt::Key_Backspace, Qt::NoModifier}};
  for (const auto& k : keys) {
    QKeyEvent press(QEvent::KeyPress, k.key, k.modifiers);
    QKeyEvent release(QEvent::KeyRelease, k.key, k.modifiers);
    QApplication::sendEvent(input, &press);
    QApplication::sendEvent(input, &release);
  }
  for (const Qt::MouseButton button : {Qt::BackButton, Qt::ForwardButton}) {
    const QPointF at(20, 20);
    QMouseEvent press(QEvent::MouseButtonPress, at, view.mapToGlobal(at), button, button,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, view.mapToGlobal(at), button, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(input, &press);
    QApplication::sendEvent(input, &release);
  }
  watch.sentinel("after-keys");
  watch.expectUnchanged();
}

// Drags `mime` over the control window and drops it, through the web view's own handlers.
void drop(QMimeData& mime) {
  QWidget& view = shell().window("main").view();
  const QPoint at(view.width() / 2, view.height() / 2);
  QDragEnterEvent enter(at, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &enter);
  QDragMoveEvent move(at, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &move);
  QDropEvent dropped(at, Qt::CopyAction | Qt::LinkAction, &mime, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&view, &dropped);
}

TEST(PageLock, DroppedFilesAndLinksAreTheShellsAndTextNavigatesNowhere) {
  PageWatch watch;
  // The page would take any drop it is offered; it counts those it gets.
  shell().eval("main",
               "window.__drops = [];"
               "document.addEventListener('dragover', e => e.preventDefault());"
               "document.addEventListener('drop', e => { e.preventDefault(); "
               "window.__drops.push(e.dataTransfer.getData('text/plain')); });");
  QMimeData file, link, text;
  file.setUrls({QUrl::fromLocalFile(QString::fromStdString(shell().dataHome() + "/page.html"))});
  link.setUrls({QUrl(QString::fromStdString(watch.url("/dropped-link")))});
  text.setText(QString::fromStdString(watch.url("/dropped-text")));
  drop(file);
  drop(link);
  drop(text);
  // The text reached the page, after the file and the link, which did not.
  shell().waitFor("main", "window.__drops.length > 0");
  EXPECT_EQ(shell().eval("main", "return window.__drops;"),
            json::array({watch.url("/dropped-text")}));
  watch.sentinel("after-drops");
  watch.expectUnchanged();
}

TEST(PageLock, AClickedWebLinkReachesTheOpener) {
  PageWatch watch;
  const std::size_t before = shell().openedUrls().size();
  shell().eval("main", "const a = Object.assign(document.createElement('a'), {href: " +
                           json(watch.url("/clicked")).dump() +
                           "}); document.body.append(a); a.click(); a.remove();");
  ASSERT_TRUE(
      testsupport::pollUntil([&] { return shell().openedUrls().size() == before + 1; }, 10s));
  EXPECT_EQ(shell().openedUrls().back(), watch.url("/clicked"));
  watch.sentinel("after-click");
  watch.expectUnchanged();
}

std::vector<QMenu*> openMenus() {
  std::vector<QMenu*> menus;
  for (QWidget* widget : QApplication::topLevelWidgets()) {
    if (auto* menu = qobject_cast<QMenu*>(widget); menu && menu->isVisible()) {
      menus.push_back(menu);
    }
  }
  return menus;
}

void rightClick(const QPoint& at) {
  QWidget* input = shell().window("main").view().focusProxy();
  const QPointF point(at);
  QMouseEvent press(QEvent::MouseButtonPress, point, input->mapToGlobal(point), Qt::RightButton,
                    Qt::RightButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, point, input->mapToGlobal(point), Qt::RightButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(input, &press);
  QApplication::sendEvent(input, &release);
}

QPoint centreOf(const std::string& selector) {
  const json box = shell().eval(
      "main", "const r = document.querySelector(" + json(selector).dump() +
                  ").getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2];");
  return QPoint(box[0].get<int>(), box[1].get<int>());
}

TEST(PageLock, OnlyEditableFieldsHaveAContextMenuWithEditingEntries) {
  shell().eval("main",
               "const field = Object.assign(document.createElement('input'), "
               "{id: 'menu-probe', value: 'texte'});"
               "field.style = 'position: fixed; left: 10px; top: 10px; width: 200px; z-index: 9';"
               "document.body.append(field);");
  rightClick(QPoint(250, 400));
  rightClick(centreOf("#menu-probe"));
  ASSERT_TRUE(testsupport::pollUntil([] { return !openMenus().empty(); }, 20s));
  const auto menus = openMenus();
  ASSERT_EQ(menus.size(), 1u);
  std::vector<std::string> texts;
  for (const QAction* action : menus[0]->actions()) {
    if (!action->isSeparator()) texts.push_back(action->text().toStdString());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Couper", "Copier", "Coller", "Tout sélectionner"}));
  menus[0]->close();
  shell().eval("main", "document.getElementById('menu-probe').remove();");
}

TEST(PageLock, NeitherPageZooms) {
  for (const std::string label : {"main", "overlay"}) {
    SCOPED_TRACE(label);
    auto& window = shell().window(label);
    QWidget* input = window.view().focusProxy();
    ASSERT_NE(input, nullptr);
    const json before = shell().eval(label, "return [devicePixelRatio, visualViewport.scale];");
    const QPointF at(30, 30);
    for (const int delta : {120, 120, -120}) {
      QWheelEvent wheel(at, window.view().mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                        Qt::ControlModifier, Qt::NoScrollPhase, false);
      QApplication::sendEvent(input, &wheel);
    }
    for (const int key : {Qt::Key_Plus, Qt::Key_Equal, Qt::Key_Minus, Qt::Key_0}) {
      QKeyEvent press(QEvent::KeyPress, key, Qt::ControlModifier);
      QKeyEvent release(QEvent::KeyRelease, key, Qt::ControlModifier);
      QApplication::sendEvent(input, &press);
      QApplication::sendEvent(input, &release);
    }
    QNativeGestureEvent pinch(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2,
                              at, at, window.view().mapToGlobal(at), 0.5, QPointF(), 0);
    QApplication::sendEvent(input, &pinch);
    // A click afterwards: once the page has seen it, the events before it were handled.
    shell().eval(label, "window.__clicks = 0; addEventListener('mousedown', () => ++__clicks);");
    QMouseEvent press(QEvent::MouseButtonPress, at, window.view().mapToGlobal(at), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, at, window.view().mapToGlobal(at),
                        Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(input, &press);
    QApplication::sendEvent(input, &release);
    shell().waitFor(label, "window.__clicks > 0");
    EXPECT_EQ(window.page().zoomFactor(), 1.0);
    EXPECT_EQ(shell().eval(label, "return [devicePixelRatio, visualViewport.scale];"), before);
  }
}

}  // namespace
