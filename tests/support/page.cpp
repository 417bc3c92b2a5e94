#include "tests/support/page.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <stdexcept>

#include "tests/support/poll.h"

namespace testsupport {

nlohmann::json evaluate(QWebEnginePage& page, const std::string& expression,
                        std::chrono::milliseconds timeout) {
  // The engine calls back even after we gave up waiting (with an empty value when the page
  // goes): the answer must outlive this call.
  auto answer = std::make_shared<std::optional<QString>>();
  page.runJavaScript(QString::fromStdString("JSON.stringify(" + expression + ")"),
                     [answer](const QVariant& v) { *answer = v.toString(); });
  if (!pollUntil([&] { return answer->has_value(); }, timeout)) {
    throw std::runtime_error("no answer from the page for " + expression);
  }
  const QString& text = **answer;
  return text.isEmpty() ? nlohmann::json() : nlohmann::json::parse(text.toStdString());
}

nlohmann::json runInPage(QWebEnginePage& page, const std::string& asyncBody,
                         std::chrono::milliseconds timeout) {
  static int nextId = 1;
  // Each run leaves its outcome in a slot of its own, which the test polls.
  const std::string id = std::to_string(nextId++);
  const std::string slot = "window.__harness[" + id + "]";
  const std::string body = "window.__harness = window.__harness || {};(async () => {" + asyncBody +
                           "\n})().then(v => { " + slot +
                           " = {ok: true, value: JSON.stringify(v === undefined ? null : v)}; }, "
                           "e => { " +
                           slot +
                           " = {ok: false, error: String(e && e.message !== undefined ? "
                           "e.message : e)}; });";
  page.runJavaScript(QString::fromStdString(
      "(() => { const s = document.createElement('script'); s.type = 'module'; s.textContent = " +
      nlohmann::json(body).dump() + "; document.head.append(s); s.remove(); })()"));
  // The page may be too busy with the body to answer a probe at once: each probe may take what
  // is left of the whole deadline.
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const auto left = [&] {
    return std::max(std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now()),
                    std::chrono::milliseconds(1));
  };
  nlohmann::json result;
  const bool done = pollUntil(
      [&] {
        result = evaluate(page, "(window.__harness || {})[" + id + "] ?? null", left());
        return !result.is_null();
      },
      timeout);
  if (!done) throw std::runtime_error("timed out evaluating in the page: " + asyncBody);
  if (!result.at("ok").get<bool>()) throw std::runtime_error(result.at("error").get<std::string>());
  return nlohmann::json::parse(result.at("value").get<std::string>());
}

}  // namespace testsupport
