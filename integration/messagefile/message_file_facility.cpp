#include "integration/messagefile/message_file_facility.h"

#include <QSaveFile>
#include <cstdio>

#include "integration/messagefile/message_file.h"
#include "pages/catalogue.h"
#include "platform/regular_file.h"
#include "platform/system_error.h"
#include "windowshell/data_folder.h"
#include "windowshell/file_dialog.h"

namespace messagefile {
namespace {

using nlohmann::json;
using platform::FileKind;
using platform::Links;
using windowshell::CommandError;
using windowshell::FileDialogRequest;
using windowshell::Invocation;
using windowshell::RunOn;

constexpr const char* kCopyName = "messages-copy.json";
// Far above what the page's cap lets it store; a larger file is not the page's copy.
constexpr std::size_t kMaxCopyBytes = 16 * 1024 * 1024;

// Why a file operation failed, as the key of its text: the page shows the text as it is.
const char* faultKey(const QFileDevice& file) {
  switch (file.error()) {
    case QFileDevice::ResourceError:
      return "file.why.diskFull";
    case QFileDevice::PermissionsError:
      return "file.why.denied";
    case QFileDevice::OpenError:
      return "file.why.notOpened";
    case QFileDevice::ReadError:
      return "file.why.readFailed";
    case QFileDevice::WriteError:
      return "file.why.writeFailed";
    case QFileDevice::RenameError:
      return "file.why.notReplaced";
    default:
      return "file.why.systemRefused";
  }
}

// Why a file that is not a regular file, or could not be opened, is refused.
const char* refusalKey(FileKind kind) {
  switch (kind) {
    case FileKind::Missing:
      return "file.why.missing";
    case FileKind::Link:
      return "file.why.link";
    case FileKind::Folder:
      return "file.why.folder";
    case FileKind::Special:
      return "file.why.special";
    case FileKind::Denied:
      return "file.why.denied";
    default:
      return "file.why.readFailed";
  }
}

// `pattern`'s text with {reason} the text of `reasonKey`, in the user's language.
CommandError failure(const Texts& text, const char* pattern, const char* reasonKey) {
  return CommandError(text(pattern, {{"reason", text(reasonKey, {})}}));
}

Texts referenceTexts() {
  auto reference = std::make_shared<const pages::Catalogue>(pages::kReferenceLanguage);
  return [reference](std::string_view key, const pages::TextParams& params) {
    return reference->text(key, params);
  };
}

// The same, for standard error.
std::string englishRefusal(const platform::FileRead& read) {
  switch (read.kind) {
    case FileKind::Link:
      return "it is a symbolic link";
    case FileKind::Folder:
      return "it is a folder";
    case FileKind::Special:
      return "it is not a regular file";
    default:
      return platform::systemMessage(read.error);
  }
}

// Only a regular file is read: a FIFO or a device could keep the command waiting for ever.
std::string userFileBytes(const Texts& text, const std::string& path, std::size_t limit) {
  platform::FileRead read = platform::readRegularFile(path, limit, Links::Follow);
  if (read.kind != FileKind::Regular) throw failure(text, "file.notRead", refusalKey(read.kind));
  return std::move(read.bytes);
}

// A folder or a device chosen in the dialog is no place for the export; a missing file is made.
void checkExportTarget(const Texts& text, const std::string& path) {
  const FileKind kind = platform::fileKind(path, Links::Follow).kind;
  if (kind == FileKind::Folder || kind == FileKind::Special) {
    throw failure(text, "file.notSaved", refusalKey(kind));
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

json exportMessages(const Texts& text, const Invocation& inv) {
  const auto texts = textsArg(inv);
  const auto path = windowshell::askUserForFile({FileDialogRequest::Kind::Save,
                                                 text("file.dialog.exportTitle", {}),
                                                 text("file.dialog.filter", {}), "messages.txt"});
  if (!path) return nullptr;
  checkExportTarget(text, *path);
  // Written beside the target and renamed over it: an interrupted export leaves the old file.
  QSaveFile file(QString::fromStdString(*path));
  const std::string content = exportedText(texts);
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(content.data(), static_cast<qint64>(content.size())) !=
          static_cast<qint64>(content.size()) ||
      !file.commit()) {
    throw failure(text, "file.notSaved", faultKey(file));
  }
  return {{"count", texts.size()}};
}

json importMessages(const Texts& text, const Invocation&) {
  const auto path = windowshell::askUserForFile({FileDialogRequest::Kind::Open,
                                                 text("file.dialog.importTitle", {}),
                                                 text("file.dialog.filter", {}), ""});
  if (!path) return nullptr;
  // One byte past the limit is enough to tell that the file is too large.
  const std::string bytes = userFileBytes(text, *path, kMaxImportBytes + 1);
  try {
    return importedTexts(bytes);
  } catch (const ImportError& error) {
    throw CommandError(text(error.key(), {}));
  }
}

// The page's copy of its stored list, written at each change: QSaveFile writes a file beside
// it, syncs it to the disk and renames it over the old one, so a crash leaves the old copy or
// the new one, never a part. QSaveFile would write where a link points, anywhere on the disk:
// what is at the copy's place must be the copy itself.
json keepCopy(const Texts& text, const std::string& path, const Invocation& inv) {
  const auto list = inv.args.find("list");
  const auto recent = inv.args.find("recent");
  if (list == inv.args.end() || !list->is_array() || recent == inv.args.end() ||
      !recent->is_array()) {
    throw CommandError("missing array arguments `list` and `recent`");
  }
  const FileKind kind = platform::fileKind(path, Links::Refuse).kind;
  if (kind == FileKind::Link || kind == FileKind::Folder || kind == FileKind::Special) {
    throw failure(text, "list.copyNotWrittenBecause", refusalKey(kind));
  }
  const std::string content = json{{"list", *list}, {"recent", *recent}}.dump();
  QSaveFile file(QString::fromStdString(path));
  if (!file.open(QIODevice::WriteOnly) ||
      file.write(content.data(), static_cast<qint64>(content.size())) !=
          static_cast<qint64>(content.size()) ||
      !file.commit()) {
    throw failure(text, "list.copyNotWrittenBecause", faultKey(file));
  }
  return nullptr;
}

// {list, recent} as the page wrote them, or null when there is none or it cannot be read: then the
// page keeps what its local storage holds.
json readCopy(const std::string& path) {
  // Not through a link: the copy is ours, a link's target may be anyone's.
  const platform::FileRead read = platform::readRegularFile(path, kMaxCopyBytes + 1, Links::Refuse);
  if (read.kind == FileKind::Missing) return nullptr;
  if (read.kind != FileKind::Regular || read.bytes.size() > kMaxCopyBytes) {
    const std::string why = read.kind == FileKind::Regular ? "too large" : englishRefusal(read);
    std::fprintf(stderr, "[quilmara] message list copy not read: %s\n", why.c_str());
    return nullptr;
  }
  auto copy = json::parse(read.bytes, nullptr, /*allow_exceptions=*/false);
  if (!copy.is_object() || !copy.contains("list") || !copy["list"].is_array() ||
      !copy.contains("recent") || !copy["recent"].is_array()) {
    std::fprintf(stderr, "[quilmara] message list copy not read: not a list copy\n");
    return nullptr;
  }
  return copy;
}

}  // namespace

windowshell::Facility messageFileFacility(const config::Configuration& config, Texts texts) {
  const std::string copyPath = windowshell::dataFolder(config) + "/" + kCopyName;
  const Texts text = texts ? std::move(texts) : referenceTexts();
  return {"messages", [copyPath, text](windowshell::CommandRegistry& registry) {
            registry.add("plugin:messages|export", RunOn::Dialog,
                         [text](const Invocation& inv) { return exportMessages(text, inv); });
            registry.add("plugin:messages|import", RunOn::Dialog,
                         [text](const Invocation& inv) { return importMessages(text, inv); });
            registry.add(
                "plugin:messages|keep_copy", RunOn::Worker,
                [copyPath, text](const Invocation& inv) { return keepCopy(text, copyPath, inv); });
            registry.add("plugin:messages|read_copy", RunOn::Worker,
                         [copyPath](const Invocation&) { return readCopy(copyPath); });
          }};
}

}  // namespace messagefile
