#include "windowshell/web_page.h"

#include <QColor>
#include <QTimer>
#include <QUrl>
#include <QWebChannel>
#include <QWebEngineScriptCollection>
#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>

#include "pages/serve.h"
#include "platform/process_end.h"
#include "windowshell/call_layer.h"

namespace windowshell {
namespace {

std::uint64_t nextDocumentId() {
  static std::uint64_t next = 1;  // main thread only
  return next++;
}

bool isPageOrigin(const QUrl& url) {
  static const QUrl origin(QString::fromUtf8(pages::kPageOrigin.data(),
                                             static_cast<qsizetype>(pages::kPageOrigin.size())));
  return url.scheme() == origin.scheme() && url.host() == origin.host() &&
         url.port() == origin.port();
}

const char* endedText(QWebEnginePage::RenderProcessTerminationStatus status) {
  switch (status) {
    case QWebEnginePage::NormalTerminationStatus:
      return "ended";
    case QWebEnginePage::AbnormalTerminationStatus:
      return "ended abnormally";
    case QWebEnginePage::CrashedTerminationStatus:
      return "crashed";
    case QWebEnginePage::KilledTerminationStatus:
      return "was killed";
  }
  return "ended";
}

// A page whose renderer ends again within this time after it came back waits before the next
// load, twice as long each time up to the last step: a page that cannot live must not keep a
// core busy starting renderers.
constexpr qint64 kQuickEndMs = 60'000;
constexpr int kFirstWaitMs = 1000;
constexpr int kLongestWaitMs = 60'000;

int waitBeforeLoad(int quickEnds) {
  if (quickEnds == 0) return 0;
  return std::min(kFirstWaitMs << std::min(quickEnds - 1, 6), kLongestWaitMs);
}

}  // namespace

WebPage::WebPage(QWebEngineProfile& profile, std::string label, Bridge::Handlers handlers,
                 QObject* parent)
    : QWebEnginePage(&profile, parent),
      label_(std::move(label)),
      bridge_(new Bridge(*this, std::move(handlers))) {
  auto* channel = new QWebChannel(this);
  channel->registerObject(QStringLiteral("bridge"), bridge_);
  setWebChannel(channel);
  // The page's own script, not the profile's: the engine hands a profile's scripts to a renderer
  // process once, when the process first starts, and not to the one that replaces it after it
  // ended, whose documents would then find no call layer.
  scripts().insert(callLayerScript());
  connect(this, &QWebEnginePage::urlChanged, this, &WebPage::keepToItsPage);
  connect(this, &QWebEnginePage::renderProcessTerminated, this, &WebPage::comeBack);
}

// Whatever the page held goes with it, even where a worker still shares the table.
WebPage::~WebPage() {
  *alive_ = false;  // the engine may still answer a script of ours
  // The engine's end of the page is no renderer ending, and this object's part is gone by then.
  disconnect(this, &QWebEnginePage::renderProcessTerminated, this, &WebPage::comeBack);
  resources_->clear();
  if (documentId_) emit documentClosed(documentId_);
}

std::uint64_t WebPage::openDocument() {
  closeDocument();
  documentId_ = nextDocumentId();
  documentLocal_ = isPageOrigin(url());
  return documentId_;
}

// A worker of the closed document may still add to its table; the next document starts empty.
void WebPage::closeDocument() {
  resources_->clear();
  resources_ = std::make_shared<ResourceTable>();
  documentLocal_ = false;
  if (const std::uint64_t previous = std::exchange(documentId_, 0)) emit documentClosed(previous);
}

// The document died with its renderer: nothing may be delivered to it any more, and the page is
// loaded again as the shell last loaded it, which starts a new renderer.
void WebPage::comeBack(RenderProcessTerminationStatus status, int exitCode) {
  const bool quick = backSince_.isValid() && backSince_.elapsed() < kQuickEndMs;
  quickEnds_ = quick ? quickEnds_ + 1 : 0;
  const int wait = waitBeforeLoad(quickEnds_);
  const std::string when = wait > 0 ? " in " + std::to_string(wait / 1000) + " s" : "";
  std::fprintf(stderr,
               "[quilmara] the renderer of the %s window %s (code %d); loading its page again%s\n",
               label_.c_str(), endedText(status), exitCode, when.c_str());
  closeDocument();
  emit rendererEnded();
  const QUrl page = shellLoad_.isValid() ? shellLoad_ : url();
  // Not from inside the engine's notice of the end.
  QTimer::singleShot(wait, this, [this, page] { loadAgain(page); });
}

void WebPage::loadAgain(const QUrl& page) {
  backSince_.start();
  setUrl(page);
  keepBackground();
  if (!isPageOrigin(page)) return;
  connect(
      this, &QWebEnginePage::loadFinished, this, [this](bool) { checkCallLayer(); },
      Qt::SingleShotConnection);
}

// When the renderers of two pages end together, the engine at times loads the second page into a
// renderer that never runs the page's injected script in its documents, however often the
// page is loaded again: no document there can ever call the shell. That renderer is
// ended, and the page comes back in a new one, with the back-off of any end that follows closely.
void WebPage::checkCallLayer() {
  runJavaScript(QStringLiteral("typeof window.__quilmara"), QWebEngineScript::MainWorld,
                [this, alive = alive_](const QVariant& type) {
                  if (!*alive || type.toString() == QStringLiteral("object")) return;
                  std::fprintf(stderr,
                               "[quilmara] the %s window came back without its call layer; "
                               "ending its renderer\n",
                               label_.c_str());
                  platform::endProcess(renderProcessPid());
                });
}

// The view of the renderer that the load started comes with the engine's opaque white
// background: a transparent window would cover the screen with white. The engine ignores a colour
// it already has, so another one goes first.
void WebPage::keepBackground() {
  const QColor background = backgroundColor();
  setBackgroundColor(background == QColor(Qt::white) ? QColor(Qt::black) : QColor(Qt::white));
  setBackgroundColor(background);
}

void WebPage::deliver(const QString& message) {
  emit bridge_->deliver(message);
}

void WebPage::javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                       int, const QString&) {
  // Standard output is reserved for the start-up line; the pages' console goes to stderr.
  static const char* const kLevels[] = {"log", "warning", "error"};
  std::fprintf(stderr, "[%s console %s] %s\n", label_.c_str(), kLevels[level],
               message.toUtf8().constData());
  emit consoleMessage(static_cast<int>(level), message);
}

QWebEnginePage* WebPage::createWindow(WebWindowType) {
  return nullptr;
}

// The window shell's own loads are the only "typed" navigations. Everything else that would
// replace the document (links, script, forms, refresh, history, reload, drops, keys) is refused,
// also towards the page origin: the window keeps showing its page. Frames inside it may navigate.
bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
  if (!isMainFrame) return true;
  if (type == NavigationTypeTyped) {
    shellLoad_ = url;
    return true;
  }
  std::fprintf(stderr, "[quilmara] the %s window stays on its page: refused to navigate to %s\n",
               label_.c_str(), url.toDisplayString().left(200).toUtf8().constData());
  emit navigationRefused(url);
  return false;
}

}  // namespace windowshell

namespace windowshell {

// The engine commits "about:blank" from a page's script without asking acceptNavigationRequest.
// Unless the shell loaded such a document itself, the window goes back to its page.
void WebPage::keepToItsPage(const QUrl& url) {
  if (isPageOrigin(url)) {
    ownPage_ = url;
  } else if (url.scheme() == QStringLiteral("about") && ownPage_.isValid() &&
             shellLoad_.scheme() != QStringLiteral("about") &&
             shellLoad_.scheme() != QStringLiteral("data")) {
    // Not from inside the engine's commit: a load started there is not carried out.
    QMetaObject::invokeMethod(
        this, [this] { setUrl(ownPage_); }, Qt::QueuedConnection);
  }
}

}  // namespace windowshell
