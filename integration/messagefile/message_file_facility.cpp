#include "integration/messagefile/message_file_facility.h"

#include <QFile>
#include <QSaveFile>

#include "integration/messagefile/message_file.h"
#include "windowshell/file_dialog.h"

namespace messagefile {
namespace {

using nlohmann::json;
using windowshell::CommandError;
using windowshell::FileDialogRequest;
using windowshell::Invocation;
using windowshell::RunOn;

constexpr const char* kFilter = "Texte (*.txt);;Tous les fichiers (*)";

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
    throw CommandError("Le fichier n'a pas pu être enregistré : " +
                       file.errorString().toStdString());
  }
  return {{"count", texts.size()}};
}

json importMessages(const Invocation&) {
  const auto path = windowshell::askUserForFile(
      {FileDialogRequest::Kind::Open, "Importer des messages", kFilter, ""});
  if (!path) return nullptr;
  QFile file(QString::fromStdString(*path));
  if (!file.open(QIODevice::ReadOnly)) {
    throw CommandError("Le fichier n'a pas pu être lu : " + file.errorString().toStdString());
  }
  // One byte past the limit is enough to tell that the file is too large.
  const QByteArray bytes = file.read(static_cast<qint64>(kMaxImportBytes) + 1);
  if (file.error() != QFileDevice::NoError) {
    throw CommandError("Le fichier n'a pas pu être lu : " + file.errorString().toStdString());
  }
  try {
    return importedTexts(
        std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
  } catch (const ImportError& error) {
    throw CommandError(error.what());
  }
}

}  // namespace

windowshell::Facility messageFileFacility() {
  return {"messages", [](windowshell::CommandRegistry& registry) {
            registry.add("plugin:messages|export", RunOn::Worker, exportMessages);
            registry.add("plugin:messages|import", RunOn::Worker, importMessages);
          }};
}

}  // namespace messagefile
