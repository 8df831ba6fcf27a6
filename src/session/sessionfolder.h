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
// True when the folder holds an entry named `name` of any kind: a file, a
// folder, or a symbolic link, also one that points at nothing.
bool hasEntry(const QString &name);

// Removes the temporaries that a save interrupted by a crash or a kill left
// beside the session's own files ("L2603141005.csv.Ab3xYz" and the like),
// once per folder and run. Only regular files of that exact pattern and
// older than ten minutes go (a younger one may be another running program's
// save); nothing else is touched.
void removeStaleTemporaries();

} // namespace SessionFolder
