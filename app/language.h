// The language of the program's texts: a preference of the program, kept in the data folder
// (preferences.json) whatever "Mémoriser les réglages" says, and never sent with the settings. The
// first start follows the system's language where a catalogue exists for it, else French. A
// change applies at once: the pages are told ("qmr-language"), the tray, the field menu and
// Qt's own dialogs follow.
#pragma once

#include <QTranslator>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "pages/catalogue.h"
#include "windowshell/commands.h"
#include "windowshell/window_shell.h"

namespace app {

class Language {
 public:
  // Reads the preference kept in `dataFolder`; without one, the system's language.
  // `pseudoAllowed`: whether the pseudo-language may be chosen (tests only).
  explicit Language(std::string dataFolder, bool pseudoAllowed = false);
  ~Language();

  std::string code() const;
  // The conventions numbers and times follow: the system's own locale when the system speaks the
  // chosen language ("en-GB"), else the language itself.
  std::string locale() const;
  // The text of `key` in the chosen language; callable from any thread.
  std::string text(std::string_view key, const pages::TextParams& params = {}) const;
  // Makes `code` the language and keeps it; false, and nothing changed, when there is no such
  // language or it cannot be kept.
  bool choose(const std::string& code);
  // Whether the user has chosen (false: the system's language is followed).
  bool chosen() const { return chosen_; }
  // `follower()` runs on the event loop after each change; it replaces an earlier follower of the
  // same name (a shell started again follows anew).
  void follow(const std::string& name, std::function<void()> follower);
  // Qt's own texts (the file dialogs' buttons, the boxes' buttons) in the chosen language, once
  // the application object exists.
  void translateQt();

 private:
  void useCatalogue(const std::string& code);

  std::string preferenceFile_;
  bool pseudoAllowed_;
  bool chosen_ = false;
  mutable std::mutex mutex_;
  std::shared_ptr<const pages::Catalogue> catalogue_;
  std::vector<std::pair<std::string, std::function<void()>>> followers_;
  std::unique_ptr<QTranslator> qtTranslator_;
};

// The language code of the system's first user interface language, as Qt reads it ("en", "de").
std::string systemLanguage();

// The language a start would show: the one kept in `dataFolder`, else the system's where it has
// a catalogue, else the reference. Needs no application object (the --help text uses it).
std::string startLanguage(const std::string& dataFolder);

// Tells the control page, and the field menus, of each change.
void followLanguage(windowshell::AppHandle app, Language& language);

// "plugin:language|get" -> {language, locale}; "plugin:language|set" {language} -> the same.
windowshell::Facility languageFacility(Language& language);

}  // namespace app
