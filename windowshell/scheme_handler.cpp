#include "windowshell/scheme_handler.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>
#include <QWebEngineUrlScheme>

#include "pages/serve.h"

namespace windowshell {

namespace {
constexpr char kScheme[] = "quilmara";
}

void SchemeHandler::registerScheme() {
  QWebEngineUrlScheme scheme(kScheme);
  scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
  // Secure so that pages get a secure context (random UUIDs); CORS so module scripts load.
  scheme.setFlags(QWebEngineUrlScheme::SecureScheme | QWebEngineUrlScheme::CorsEnabled);
  QWebEngineUrlScheme::registerScheme(scheme);
}

void SchemeHandler::requestStarted(QWebEngineUrlRequestJob* job) {
  // The encoded form keeps percent-escapes for the serving step to decode.
  const QByteArray url = job->requestUrl().toEncoded();
  pages::Response response = pages::serve(std::string_view(url.constData(), url.size()));
  if (response.status != 200) {
    job->fail(QWebEngineUrlRequestJob::UrlNotFound);
    return;
  }
  // Qt 6.4 cannot set response headers here; the scheme's CORS flag stands in for
  // Access-Control-Allow-Origin.
  auto* body = new QBuffer(job);
  body->setData(QByteArray::fromStdString(response.body));
  job->reply(QByteArray::fromStdString(response.mimeType), body);
}

}  // namespace windowshell
