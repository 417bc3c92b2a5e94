// The page of one window. It shows what the window shell loads into it and nothing else: neither
// the page nor the user can navigate it, reload it or open other windows from it. Each document
// shown announces itself on the command channel, so that every message is judged by the document
// that sent it. A page whose renderer process ends (a crash, out of memory, killed) is loaded
// again.
#pragma once

#include <QElapsedTimer>
#include <QWebEnginePage>
#include <cstdint>
#include <memory>
#include <string>

#include "windowshell/bridge.h"
#include "windowshell/resources.h"

namespace windowshell {

class WebPage : public QWebEnginePage {
  Q_OBJECT

 public:
  WebPage(QWebEngineProfile& profile, std::string label, Bridge::Handlers handlers,
          QObject* parent);
  ~WebPage() override;

  const std::string& label() const { return label_; }
  const std::shared_ptr<ResourceTable>& resources() const { return resources_; }

  // The document now shown, as it announced itself; 0 before the first. Unique for the process.
  std::uint64_t documentId() const { return documentId_; }
  // Whether that document was loaded from the page origin.
  bool documentIsLocal() const { return documentLocal_; }
  // A new document announced itself and replaces the one before, whose calls and answers go
  // nowhere from now on. Returns the new document's id.
  std::uint64_t openDocument();

  // Hands one message to the page's call layer.
  void deliver(const QString& message);

 signals:
  void consoleMessage(int level, const QString& text);
  void documentClosed(std::uint64_t documentId);
  // The renderer of the page ended; its document is closed and the page is being loaded again.
  void rendererEnded();
  // The page, the user or the engine tried to take the window elsewhere.
  void navigationRefused(const QUrl& url);

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int line, const QString& source) override;
  QWebEnginePage* createWindow(WebWindowType type) override;
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;

 private:
  void keepToItsPage(const QUrl& url);
  void closeDocument();
  void comeBack(RenderProcessTerminationStatus status, int exitCode);
  void loadAgain(const QUrl& page);
  void checkCallLayer();
  void keepBackground();

  std::string label_;
  QUrl shellLoad_;  // what the shell last loaded itself
  QUrl ownPage_;    // the page of the page origin last shown
  std::uint64_t documentId_ = 0;
  bool documentLocal_ = false;
  // Renderer ends soon after the previous one, and since when the page has been back.
  int quickEnds_ = 0;
  QElapsedTimer backSince_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);  // false once destroyed
  std::shared_ptr<ResourceTable> resources_ = std::make_shared<ResourceTable>();
  Bridge* bridge_;
};

}  // namespace windowshell
