/*
 * Picks the language at start, keeps the user's choice on disk and switches the texts while the
 * program runs. A kept language wins, then the system's, then the reference. A change goes through
 * choose(), which saves first, then swaps the catalogue, reloads Qt's translation and calls the
 * followers. The mutex guards only the catalogue pointer, so text() may run on other threads while
 * the rest stays on the event loop.
 */
#include "app/language.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QLocale>
#include <QSaveFile>
#include <algorithm>
#include <cstdio>

#include "app/control_window.h"

namespace app {
namespace {

constexpr const char* kPreferenceName = "preferences.json";

bool hasCatalogue(const std::string& code) {
  const std::vector<std::string> codes = pages::catalogueLanguages();
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}

// The language kept in the preference file, or "" when there is none that can be used.
std::string keptLanguage(const std::string& file) {
  QFile in(QString::fromStdString(file));
  if (!in.open(QIODevice::ReadOnly)) return "";
  const QByteArray bytes = in.read(64 * 1024);
  // The final false turns exceptions off: broken JSON, or a file cut at 64 KiB, gives a discarded
  // value, which is not an object and so ends in the branch below.
  const auto preferences = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (!preferences.is_object() || !preferences.contains("language") ||
      !preferences["language"].is_string()) {
    std::fprintf(stderr, "[quilmara] %s not read: no language in it\n", file.c_str());
    return "";
  }
  return preferences["language"].get<std::string>();
}

std::string preferenceFileIn(const std::string& dataFolder) {
  return dataFolder + "/" + kPreferenceName;
}

}  // namespace

std::string systemLanguage() {
  const QStringList languages = QLocale::system().uiLanguages();
  const QString first = languages.isEmpty() ? QLocale::system().name() : languages.first();
  // Only the part before the first hyphen or underscore counts: "en-GB" and "en_GB" both become
  // "en".
  return first.section(QLatin1Char('-'), 0, 0)
      .section(QLatin1Char('_'), 0, 0)
      .toLower()
      .toStdString();
}

std::string startLanguage(const std::string& dataFolder) {
  const std::string kept = keptLanguage(preferenceFileIn(dataFolder));
  if (!kept.empty() && hasCatalogue(kept)) return kept;
  const std::string system = systemLanguage();
  return hasCatalogue(system) ? system : std::string(pages::kReferenceLanguage);
}

Language::Language(std::string dataFolder, bool pseudoAllowed)
    : preferenceFile_(preferenceFileIn(dataFolder)), pseudoAllowed_(pseudoAllowed) {
  const std::string kept = keptLanguage(preferenceFile_);
  // A kept language that cannot be used counts as no choice, and startLanguage() then falls back
  // to the system's or the reference.
  chosen_ =
      !kept.empty() && (hasCatalogue(kept) || (pseudoAllowed_ && kept == pages::kPseudoLanguage));
  useCatalogue(chosen_ ? kept : startLanguage(dataFolder));
}

Language::~Language() {
  // main() creates this object before the QApplication, so it is destroyed after it, when there is
  // no application left to remove the translator from.
  if (qtTranslator_ && QCoreApplication::instance()) {
    QCoreApplication::removeTranslator(qtTranslator_.get());
  }
}

std::string Language::code() const {
  std::lock_guard lock(mutex_);
  return catalogue_->language();
}

std::string Language::locale() const {
  const std::string language = code();
  if (language == pages::kPseudoLanguage) return std::string(pages::kReferenceLanguage);
  const QLocale system = QLocale::system();
  const std::string systemName = system.bcp47Name().toStdString();
  // On an "en-GB" system, "en" gives "en-GB" and "fr" stays "fr". The name is tested too because
  // the interface language and the regional formats may differ.
  return systemLanguage() == language && systemName.starts_with(language) ? systemName : language;
}

std::string Language::text(std::string_view key, const pages::TextParams& params) const {
  std::shared_ptr<const pages::Catalogue> catalogue;
  {
    std::lock_guard lock(mutex_);
    // The copied pointer keeps this catalogue alive if another thread swaps it during the lookup,
    // which runs without the lock.
    catalogue = catalogue_;
  }
  return catalogue->text(key, params);
}

void Language::useCatalogue(const std::string& code) {
  // Built before the lock is taken, so readers do not wait for it, and if building throws the old
  // catalogue stays in use.
  auto catalogue = std::make_shared<const pages::Catalogue>(code);
  std::lock_guard lock(mutex_);
  catalogue_ = std::move(catalogue);
}

bool Language::choose(const std::string& code) {
  if (!hasCatalogue(code) && !(pseudoAllowed_ && code == pages::kPseudoLanguage)) return false;
  // QSaveFile writes to a temporary file that replaces the old one only at commit(), so a failure
  // before that leaves the earlier preference whole.
  QSaveFile file(QString::fromStdString(preferenceFile_));
  const std::string content = nlohmann::json{{"language", code}}.dump() + "\n";
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(content.data(), static_cast<qint64>(content.size())) !=
          static_cast<qint64>(content.size()) ||
      !file.commit()) {
    std::fprintf(stderr, "[quilmara] language not kept: %s\n",
                 file.errorString().toLocal8Bit().constData());
    return false;
  }
  // Set even when the language stays the same: picking the one already shown turns a followed
  // system language into a choice.
  chosen_ = true;
  // Compared before useCatalogue(), after which code() would already give the new language.
  const bool changed = code != this->code();
  useCatalogue(code);
  if (!changed) return true;
  if (qtTranslator_) translateQt();
  // Runs last, so followers read the new texts. A follower must not add a new name through
  // follow() here, as that could move the vector being walked.
  for (const auto& [name, follower] : followers_) follower();
  return true;
}

void Language::follow(const std::string& name, std::function<void()> follower) {
  for (auto& [known, existing] : followers_) {
    if (known == name) {
      existing = std::move(follower);
      return;
    }
  }
  followers_.emplace_back(name, std::move(follower));
}

// Qt's translations lie where Qt was installed (Debian: qt6-translations-l10n) or, for a program
// deployed with windeployqt, in translations/ beside it.
void Language::translateQt() {
  // Taken out of the application before the next line destroys it. The new translator stays even
  // when nothing is loaded into it, as for English: choose() reads a non-null pointer as a sign to
  // call this again.
  if (qtTranslator_) QCoreApplication::removeTranslator(qtTranslator_.get());
  qtTranslator_ = std::make_unique<QTranslator>();
  const std::string language = code();
  if (language == "en" || language == pages::kPseudoLanguage) return;  // Qt's own texts are English
  const QString name = QStringLiteral("qtbase_") + QString::fromStdString(language);
  const QStringList folders = {
      QLibraryInfo::path(QLibraryInfo::TranslationsPath),
      QCoreApplication::applicationDirPath() + QStringLiteral("/translations")};
  for (const QString& folder : folders) {
    if (qtTranslator_->load(name, folder)) {
      QCoreApplication::installTranslator(qtTranslator_.get());
      return;
    }
  }
  std::fprintf(stderr, "[quilmara] Qt's own texts stay in English: no %s.qm\n",
               name.toLocal8Bit().constData());
}

void followLanguage(windowshell::AppHandle app, Language& language) {
  const auto editingMenu = [&language] {
    return windowshell::EditingMenuTexts{.cut = language.text("fieldMenu.cut"),
                                         .copy = language.text("fieldMenu.copy"),
                                         .paste = language.text("fieldMenu.paste"),
                                         .selectAll = language.text("fieldMenu.selectAll")};
  };
  app.setEditingMenu(editingMenu());
  // Followers run only on a change, hence the direct call above for the first texts. The lambdas
  // hold `language` by reference, so it must outlive the shell's use of them.
  language.follow("pages", [app, &language, editingMenu] {
    app.setEditingMenu(editingMenu());
    app.emitTo(kControlLabel, "qmr-language",
               {{"language", language.code()}, {"locale", language.locale()}});
  });
}

windowshell::Facility languageFacility(Language& language) {
  using windowshell::CommandError;
  using windowshell::Invocation;
  using windowshell::RunOn;
  const auto answer = [&language] {
    return nlohmann::ordered_json{{"language", language.code()}, {"locale", language.locale()}};
  };
  return {"language", [&language, answer](windowshell::CommandRegistry& registry) {
            registry.add("plugin:language|get", RunOn::EventLoop,
                         [answer](const Invocation&) { return answer(); });
            // On the event loop because choose() changes the followers, the translator and chosen_
            // without the mutex.
            registry.add("plugin:language|set", RunOn::EventLoop,
                         [&language, answer](const Invocation& inv) {
                           const auto code = inv.args.find("language");
                           if (code == inv.args.end() || !code->is_string()) {
                             throw CommandError("missing string argument `language`");
                           }
                           if (!language.choose(code->get<std::string>())) {
                             throw CommandError("no such language: " + code->get<std::string>());
                           }
                           // Built after the switch, so the page receives the new language and its
                           // locale.
                           return answer();
                         });
          }};
}

}  // namespace app
