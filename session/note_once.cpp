/*
 * Writes prefixed lines to standard error; a NoteOnce lets its first text through and drops later
 * ones, even different ones.
 */
#include "session/note_once.h"

#include <cstdio>

namespace session {

void note(const std::string& text) {
  std::fprintf(stderr, "[quilmara] %s\n", text.c_str());
  std::fflush(stderr);
}

void NoteOnce::operator()(const std::string& text) {
  if (noted_) return;
  noted_ = true;
  note(text);
}

}  // namespace session
