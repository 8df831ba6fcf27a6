// Facts about the running program that core code needs without reaching the
// application object: its folder, its executable and its version. The shell
// fills them in at start-up.
#pragma once

#include <QString>

namespace AppInfo {

// The folder that holds the course's files (question list, session data,
// roster exports, scripts). Set once at start-up.
QString rootFolder();
void setRootFolder(const QString &folder);
// The course folder as set (`named`), and where it really lay then, every
// link resolved (`real`, empty when it did not exist then): a write through
// its real path is a write into it too, also once a link to it leads
// nowhere. Makes nothing in the program state, so any thread may ask; false
// while none was set.
bool rootFolderAsSet(QString *named, QString *real);

// The program's executable file (absolute path); empty until set.
QString executableFile();
void setExecutableFile(const QString &path);

int versionMajor();
int versionMinor();
int versionBugfix();
int versionNonRelease();
// "major.minor.bugfix"
QString versionText();
// The build's date and time, "YYYY-MM-DD HH:MM:SS".
QString buildDateTime();

} // namespace AppInfo
