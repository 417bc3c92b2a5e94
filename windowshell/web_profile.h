// The one persistent web profile that both windows share. Its storage (the message list among
// it) lives in the data folder; it serves the page origin.
#pragma once

#include <QString>

class QObject;
class QWebEngineProfile;

namespace windowshell {

// Throws DataFolderError when `folder` cannot hold the profile: without it the engine would keep
// local storage in memory only.
QWebEngineProfile* createWebProfile(const QString& folder, QObject* parent);

}  // namespace windowshell
