// The page of one window: reports console lines, never opens windows of its own.
#pragma once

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
  WebPage(QWebEngineProfile& profile, std::string label, Bridge::Handler onCall, QObject* parent);
  ~WebPage() override;

  const std::string& label() const { return label_; }
  std::uint64_t id() const { return id_; }
  const std::shared_ptr<ResourceTable>& resources() const { return resources_; }

  // Whether the page now shown was loaded from the page origin.
  bool isLocalOrigin() const;

  // Hands one message to the page's call layer.
  void deliver(const QString& message);

 signals:
  void consoleMessage(int level, const QString& text);

 protected:
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int line, const QString& source) override;
  QWebEnginePage* createWindow(WebWindowType type) override;

 private:
  std::string label_;
  std::uint64_t id_;
  std::shared_ptr<ResourceTable> resources_ = std::make_shared<ResourceTable>();
  Bridge* bridge_;
};

}  // namespace windowshell
