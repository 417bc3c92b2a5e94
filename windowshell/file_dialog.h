// The system's file dialog for facility commands: the page never names a path, the user picks
// the file and native code reads or writes it.
#pragma once

#include <optional>
#include <string>

namespace windowshell {

struct FileDialogRequest {
  enum class Kind { Save, Open } kind;
  std::string title;
  std::string nameFilter;     // e.g. "Texte (*.txt)"
  std::string suggestedName;  // for Save
};

// Shows the dialog over the active window and waits for the user's answer: the chosen path
// (UTF-8), or nothing when they cancel. Call from a worker thread: the dialog runs on the event
// loop, which goes on meanwhile.
std::optional<std::string> askUserForFile(const FileDialogRequest& request);

}  // namespace windowshell
