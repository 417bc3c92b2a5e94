// Where the running program listens: a local socket, a named pipe on Windows.
#pragma once

#include <QLocalServer>
#include <QString>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "pages/catalogue.h"

namespace app {

// A text of the catalogue in the user's language: (key, params) -> text.
using TextOf = std::function<std::string(std::string_view key, const pages::TextParams& params)>;

// The folder the socket needs is not a place only this user can reach. what() says why for the
// log; userText() says it in the user's language, for a user who sees no log.
class SocketFolderError : public std::runtime_error {
 public:
  SocketFolderError(const std::string& log, std::function<std::string(const TextOf&)> userText)
      : std::runtime_error(log), userText_(std::move(userText)) {}
  std::string userText(const TextOf& text) const { return userText_(text); }
  // In the reference language (French).
  std::string userText() const;

 private:
  std::function<std::string(const TextOf&)> userText_;
};

// A place only this user can reach, one per data folder. Throws SocketFolderError when the
// folder it needs is not this user's own.
QString instanceServerName(const QString& dataFolder);
// Who else may open it, as far as the name's place does not already keep them out.
QLocalServer::SocketOptions instanceServerOptions();

// The data folder as a short, fixed-length text fit for a socket or pipe name.
QString folderTag(const QString& dataFolder);

}  // namespace app
