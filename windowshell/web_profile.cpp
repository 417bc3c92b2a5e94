/*
 * Builds the profile on disk: the folder is checked before anything is created, so a failure
 * leaves no half-made profile, and storage, cache and scheme handler are set before it is
 * returned.
 */
#include "windowshell/web_profile.h"

#include <QWebEngineProfile>

#include "windowshell/data_folder.h"
#include "windowshell/scheme_handler.h"

namespace windowshell {

QWebEngineProfile* createWebProfile(const QString& folder, QObject* parent) {
  ensureWritableDataFolder(folder);
  auto* profile = new QWebEngineProfile(QStringLiteral("quilmara"), parent);
  profile->setPersistentStoragePath(folder);
  profile->setCachePath(folder + QStringLiteral("/cache"));
  profile->installUrlSchemeHandler("quilmara", new SchemeHandler(profile));
  return profile;
}

}  // namespace windowshell
