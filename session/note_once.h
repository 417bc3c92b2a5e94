// What the program could not read about the session is said once on standard error, never
// shown to the user: the flash goes on as if nothing held it.
#pragma once

#include <string>

namespace session {

void note(const std::string& text);

class NoteOnce {
 public:
  void operator()(const std::string& text);

 private:
  bool noted_ = false;
};

}  // namespace session
