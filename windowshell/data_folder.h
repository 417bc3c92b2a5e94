// The per-user folder that holds the web profile. Without a folder it can write, the engine keeps
// local storage in memory only and the message list would be lost at quit without a word.
#pragma once

#include <QString>
#include <stdexcept>
#include <string>

#include "config/config.h"

namespace windowshell {

// %LOCALAPPDATA%\<identifier> on Windows, $XDG_DATA_HOME/<identifier> (~/.local/share) elsewhere,
// in UTF-8. Throws std::runtime_error when the system names no folder for the user's data.
std::string dataFolder(const config::Configuration& config);

// The folder cannot hold the profile; what() names the folder and the system's error, in English
// for the log; the parts let the user be told in their language.
class DataFolderError : public std::runtime_error {
 public:
  enum class Failure { NotCreated, NotWritten };
  DataFolderError(std::string folder, Failure failure, std::string reason);

  const std::string& folder() const { return folder_; }
  Failure failure() const { return failure_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string folder_;
  Failure failure_;
  std::string reason_;
};

// Creates `folder` if it is missing, then writes and removes a probe file in it. Throws
// DataFolderError when either fails; nothing else in the folder is touched.
void ensureWritableDataFolder(const QString& folder);

}  // namespace windowshell
