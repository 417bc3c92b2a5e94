#include "integration/messagefile/message_file_facility.h"

#include <QFile>
#include <QSaveFile>
#include <cstdio>

#include "integration/messagefile/message_file.h"
#include "windowshell/data_folder.h"
#include "windowshell/file_dialog.h"

namespace messagefile {
namespace {

using nlohmann::json;
using windowshell::CommandError;
using windowshell::FileDialogRequest;
using windowshell::Invocation;
using windowshell::RunOn;

constexpr const char* kFilter = "Texte (*.txt);;Tous les fichiers (*)";
constexpr const char* kCopyName = "messages-copy.json";
// Far above what the page's cap lets it store; a larger file is not the page's copy.
constexpr qint64 kMaxCopyBytes = 16 * 1024 * 1024;

// Why a file operation failed, in French: the page shows it as it is.
std::string frenchFault(const QFileDevice& file) {
  switch (file.error()) {
    case QFileDevice::ResourceError:
      return "le disque est plein.";
    case QFileDevice::PermissionsError:
      return "l'accès est refusé.";
    case QFileDevice::OpenError:
      return "il n'a pas pu être ouvert (dossier absent, protégé ou en lecture seule).";
    case QFileDevice::ReadError:
      return "la lecture a échoué.";
    case QFileDevice::WriteError:
      return "l'écriture a échoué.";
    case QFileDevice::RenameError:
      return "il n'a pas pu remplacer l'ancien fichier.";
    default:
      return "le système a refusé l'opération.";
  }
}

std::vector<std::string> textsArg(const Invocation& inv) {
  const auto it = inv.args.find("texts");
  if (it == inv.args.end() || !it->is_array()) throw CommandError("missing array argument `texts`");
  std::vector<std::string> texts;
  for (const auto& text : *it) {
    if (!text.is_string()) throw CommandError("`texts` must hold strings only");
    texts.push_back(text.get<std::string>());
  }
  return texts;
}

json exportMessages(const Invocation& inv) {
  const auto texts = textsArg(inv);
  const auto path = windowshell::askUserForFile(
      {FileDialogRequest::Kind::Save, "Exporter les messages", kFilter, "messages.txt"});
  if (!path) return nullptr;
  // Written beside the target and renamed over it: an interrupted export leaves the old file.
  QSaveFile file(QString::fromStdString(*path));
  const std::string content = exportedText(texts);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(content.data(), static_cast<qint64>(content.size())) !=
          static_cast<qint64>(content.size()) ||
      !file.commit()) {
    throw CommandError("Le fichier n'a pas pu être enregistré : " + frenchFault(file));
  }
  return {{"count", texts.size()}};
}

json importMessages(const Invocation&) {
  const auto path = windowshell::askUserForFile(
      {FileDialogRequest::Kind::Open, "Importer des messages", kFilter, ""});
  if (!path) return nullptr;
  QFile file(QString::fromStdString(*path));
  if (!file.open(QIODevice::ReadOnly)) {
    throw CommandError("Le fichier n'a pas pu être lu : " + frenchFault(file));
  }
  // One byte past the limit is enough to tell that the file is too large.
  const QByteArray bytes = file.read(static_cast<qint64>(kMaxImportBytes) + 1);
  if (file.error() != QFileDevice::NoError) {
    throw CommandError("Le fichier n'a pas pu être lu : " + frenchFault(file));
  }
  try {
    return importedTexts(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  } catch (const ImportError& error) {
    throw CommandError(error.what());
  }
}

// The page's copy of its stored list, written at each change: QSaveFile writes a file beside
// it, syncs it to the disk and renames it over the old one, so a crash leaves the old copy or
// the new one, never a part.
json keepCopy(const QString& path, const Invocation& inv) {
  const auto list = inv.args.find("list");
  const auto recent = inv.args.find("recent");
  if (list == inv.args.end() || !list->is_array() || recent == inv.args.end() ||
      !recent->is_array()) {
    throw CommandError("missing array arguments `list` and `recent`");
  }
  const std::string content = json{{"list", *list}, {"recent", *recent}}.dump();
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(content.data(), static_cast<qint64>(content.size())) !=
          static_cast<qint64>(content.size()) ||
      !file.commit()) {
    throw CommandError("la copie de secours n'a pas pu être écrite : " + frenchFault(file));
  }
  return nullptr;
}

// {list, recent} as the page wrote them, or null when there is none or it cannot be read: then the
// page keeps what its local storage holds.
json readCopy(const QString& path) {
  QFile file(path);
  if (!file.exists()) return nullptr;
  if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxCopyBytes) {
    std::fprintf(stderr, "[quilmara] message list copy not read: %s\n",
                 file.errorString().toLocal8Bit().constData());
    return nullptr;
  }
  const QByteArray bytes = file.readAll();
  auto copy = json::parse(bytes.constData(), bytes.constData() + bytes.size(), nullptr,
                          /*allow_exceptions=*/false);
  if (!copy.is_object() || !copy.contains("list") || !copy["list"].is_array() ||
      !copy.contains("recent") || !copy["recent"].is_array()) {
    std::fprintf(stderr, "[quilmara] message list copy not read: not a list copy\n");
    return nullptr;
  }
  return copy;
}

}  // namespace

windowshell::Facility messageFileFacility(const config::Configuration& config) {
  const QString copyPath =
      QString::fromStdString(windowshell::dataFolder(config)) + "/" + kCopyName;
  return {"messages", [copyPath](windowshell::CommandRegistry& registry) {
            registry.add("plugin:messages|export", RunOn::Worker, exportMessages);
            registry.add("plugin:messages|import", RunOn::Worker, importMessages);
            registry.add("plugin:messages|keep_copy", RunOn::Worker,
                         [copyPath](const Invocation& inv) { return keepCopy(copyPath, inv); });
            registry.add("plugin:messages|read_copy", RunOn::Worker,
                         [copyPath](const Invocation&) { return readCopy(copyPath); });
          }};
}

}  // namespace messagefile
