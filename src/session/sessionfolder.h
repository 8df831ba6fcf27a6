// Where the course's session files live: the "SessionData" folder in the
// application's folder. Session data files, their ".raw" backups, poll
// pictures and the remote translation table are kept there.
#pragma once

#include <QString>

namespace SessionFolder {

// The folder's path (it may not exist yet).
QString path();
// The path of `name` inside the folder.
QString filePath(const QString &name);

} // namespace SessionFolder
