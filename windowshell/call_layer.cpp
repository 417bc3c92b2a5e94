#include "windowshell/call_layer.h"

#include <QFile>
#include <stdexcept>

#include "pages/serve.h"

// Resources of a static library must be pulled in by name, outside any namespace.
static void loadCallLayerResource() {
  Q_INIT_RESOURCE(call_layer);
}

namespace windowshell {
namespace {

QString readResource(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("missing resource " + path.toStdString());
  return QString::fromUtf8(file.readAll());
}

}  // namespace

// The web channel's client and our call layer, as one script so that their order is certain.
// The key is not in it: the shell hands it only to documents of the page origin.
QWebEngineScript callLayerScript() {
  loadCallLayerResource();
  QString source = readResource(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
  source += QStringLiteral("\n");
  source += readResource(QStringLiteral(":/quilmara/call_layer.js"))
                .replace(QStringLiteral("@PAGE_ORIGIN@"),
                         QString::fromUtf8(pages::kPageOrigin.data(),
                                           static_cast<qsizetype>(pages::kPageOrigin.size())));
  QWebEngineScript script;
  script.setName(QStringLiteral("quilmara-call-layer"));
  script.setSourceCode(source);
  script.setInjectionPoint(QWebEngineScript::DocumentCreation);
  script.setWorldId(QWebEngineScript::MainWorld);
  script.setRunsOnSubFrames(false);
  return script;
}

}  // namespace windowshell
