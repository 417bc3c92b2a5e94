/*
 * Drives a browser page over the engine's remote debugging port with blocking socket calls, so no
 * event loop is needed. The constructor polls the HTTP target list until a matching page appears,
 * then upgrades a second connection to a WebSocket. Commands go out as JSON text frames, and
 * replies are reassembled from a buffer that outlives each call, since one read may end inside a
 * frame or hold several. A command's reply is recognised by its id, because page events arrive on
 * the same socket.
 */
#include "tests/app/page_debugger.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QThread>
#include <stdexcept>

namespace apptest {
namespace {

using Clock = std::chrono::steady_clock;

// The targets the engine lists, or an empty list while the port is not open yet. The engine's
// server answers HTTP/1.1 only, and keeps the connection open: the body is Content-Length long.
nlohmann::json listTargets(int port) {
  QTcpSocket http;
  http.connectToHost("127.0.0.1", static_cast<quint16>(port));
  if (!http.waitForConnected(2000)) return nlohmann::json::array();
  http.write("GET /json/list HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
  QByteArray reply;
  for (;;) {
    const qsizetype body = reply.indexOf("\r\n\r\n");
    if (body >= 0) {
      // Header names are case-insensitive, so the search runs on a lowered copy; lowering keeps
      // every position, so the offset also holds in the reply itself. The 15 is the length of
      // "content-length:".
      const qsizetype start = reply.toLower().indexOf("content-length:");
      const qsizetype size = start < 0
                                 ? -1
                                 : reply.mid(start + 15, reply.indexOf("\r\n", start) - start - 15)
                                       .trimmed()
                                       .toLongLong();
      // With the blank line found at 100 and a length of 50, parsing waits for 154 bytes: 100 of
      // headers, 4 of separator, 50 of body.
      if (size >= 0 && reply.size() - body - 4 >= size) {
        return nlohmann::json::parse(reply.mid(body + 4, size).toStdString(), nullptr, false);
      }
    }
    // The limit applies to each wait, not to the whole reply. A reply without a length header also
    // ends here, once nothing more arrives.
    if (!http.waitForReadyRead(2000)) return nlohmann::json::array();
    reply += http.readAll();
  }
}

}  // namespace

int PageDebugger::freePort() {
  QTcpServer probe;
  // Port 0 lets the system pick a free one. The probe closes on return, so that the program can
  // then listen there.
  if (!probe.listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("no free port");
  return probe.serverPort();
}

QString PageDebugger::environment(int port) {
  return "QTWEBENGINE_REMOTE_DEBUGGING=127.0.0.1:" + QString::number(port);
}

PageDebugger::PageDebugger(int port, const std::string& pageEnd,
                           std::chrono::milliseconds timeout) {
  std::string path;
  const auto deadline = Clock::now() + timeout;
  while (path.empty()) {
    for (const auto& target : listTargets(port)) {
      const std::string url = target.value("url", "");
      // The size check comes first because the subtraction below is unsigned and would wrap for an
      // address shorter than the ending.
      if (target.value("type", "") == "page" && url.size() >= pageEnd.size() &&
          url.compare(url.size() - pageEnd.size(), pageEnd.size(), pageEnd) == 0) {
        const std::string socketUrl = target.value("webSocketDebuggerUrl", "");
        path = socketUrl.substr(socketUrl.find('/', std::string("ws://").size()));
      }
    }
    if (path.empty()) {
      // Checked only after a listing, so even a zero timeout gets one attempt.
      if (Clock::now() > deadline) throw std::runtime_error("no page ending in " + pageEnd);
      QThread::msleep(100);
    }
  }
  socket_.connectToHost("127.0.0.1", static_cast<quint16>(port));
  if (!socket_.waitForConnected(5000)) throw std::runtime_error("debugging port refused");
  socket_.write(QByteArray::fromStdString(
      "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\n" +
      "Connection: Upgrade\r\nSec-WebSocket-Key: cXVpbG1hcmEtdGVzdHMtMQ==\r\n" +
      "Sec-WebSocket-Version: 13\r\n\r\n"));
  while (!buffer_.contains("\r\n\r\n")) {
    if (!socket_.waitForReadyRead(5000)) throw std::runtime_error("no websocket handshake");
    buffer_ += socket_.readAll();
  }
  if (!buffer_.startsWith("HTTP/1.1 101")) throw std::runtime_error("websocket refused");
  // Bytes behind the handshake headers already belong to the first frame and must stay in the
  // buffer.
  buffer_ = buffer_.mid(buffer_.indexOf("\r\n\r\n") + 4);
}

// A client frame must be masked; a mask of zeros leaves the payload as it is.
void PageDebugger::sendText(const std::string& text) {
  QByteArray frame;
  // Final-frame bit plus the text opcode: each message is sent as a single frame.
  frame.append(char(0x81));
  const auto size = static_cast<quint64>(text.size());
  // The length takes the shortest of three forms, high byte first. A text of 300 bytes is sent as
  // 0xFE, 0x01, 0x2C: the mask bit with 126, then 1 * 256 + 44.
  if (size < 126) {
    frame.append(char(0x80 | size));
  } else if (size < 65536) {
    frame.append(char(0x80 | 126));
    frame.append(char(size >> 8)).append(char(size & 0xff));
  } else {
    frame.append(char(0x80 | 127));
    for (int shift = 56; shift >= 0; shift -= 8) frame.append(char((size >> shift) & 0xff));
  }
  frame.append(QByteArray(4, '\0'));
  frame.append(text.data(), static_cast<qsizetype>(text.size()));
  socket_.write(frame);
  socket_.flush();
}

std::string PageDebugger::receiveText(std::chrono::milliseconds timeout) {
  const auto deadline = Clock::now() + timeout;
  std::string message;
  for (;;) {
    // One whole frame in the buffer: header, extended length, payload (servers do not mask).
    if (buffer_.size() >= 2) {
      const auto byte = [this](qsizetype i) { return static_cast<quint8>(buffer_[i]); };
      quint64 size = byte(1) & 0x7f;
      qsizetype header = 2;
      if (size == 126 && buffer_.size() >= 4) {
        size = (quint64{byte(2)} << 8) | byte(3);
        header = 4;
      } else if (size == 127 && buffer_.size() >= 10) {
        size = 0;
        for (int i = 2; i < 10; ++i) size = (size << 8) | byte(i);
        header = 10;
      }
      // False while the extended length is still incomplete: with a code of 126 and three bytes
      // buffered, header is still 2 and size is only the code, not a length.
      const bool lengthRead = (byte(1) & 0x7f) < 126 || header > 2;
      if (lengthRead && static_cast<quint64>(buffer_.size() - header) >= size) {
        const bool last = byte(0) & 0x80;
        message += buffer_.mid(header, static_cast<qsizetype>(size)).toStdString();
        // Only this frame is removed; whatever follows it is kept for the next pass or the next
        // call.
        buffer_ = buffer_.mid(header + static_cast<qsizetype>(size));
        if (last) return message;
        continue;
      }
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // Reached only when the buffer holds no whole frame, so a message that has already arrived is
    // returned even with no time left.
    if (left.count() <= 0 || !socket_.waitForReadyRead(static_cast<int>(left.count()))) {
      throw std::runtime_error("the page did not answer in time");
    }
    buffer_ += socket_.readAll();
  }
}

nlohmann::json PageDebugger::evaluate(const std::string& expression,
                                      std::chrono::milliseconds timeout) {
  const int id = nextId_++;
  sendText(nlohmann::json{
      {"id", id},
      {"method", "Runtime.evaluate"},
      {"params", {{"expression", expression}, {"returnByValue", true}, {"awaitPromise", true}}}}
               .dump());
  // One deadline covers all messages read below, so a stream of page events cannot extend the
  // wait.
  const auto deadline = Clock::now() + timeout;
  for (;;) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    const auto answer = nlohmann::json::parse(receiveText(left), nullptr, false);
    // Ids start at 1, so the default of 0 for a message without an id matches no request.
    if (!answer.is_object() || answer.value("id", 0) != id) continue;  // events of the page
    const auto& result = answer.at("result");
    if (result.contains("exceptionDetails")) {
      throw std::runtime_error("the page threw: " + result["exceptionDetails"].dump());
    }
    // An expression that yields undefined has no "value" in its result and comes back as JSON
    // null.
    return result.at("result").value("value", nlohmann::json());
  }
}

void PageDebugger::crashRenderer() {
  const int id = nextId_++;
  sendText(nlohmann::json{{"id", id}, {"method", "Page.crash"}}.dump());
  // The engine says the target crashed, or why it would not crash it.
  for (;;) {
    // The ten seconds start anew for each message received.
    const auto answer =
        nlohmann::json::parse(receiveText(std::chrono::seconds(10)), nullptr, false);
    if (!answer.is_object()) continue;
    if (answer.value("method", "") == "Inspector.targetCrashed") return;
    if (answer.value("id", 0) == id && answer.contains("error")) {
      throw std::runtime_error("the page's renderer did not crash: " + answer["error"].dump());
    }
  }
}

}  // namespace apptest
