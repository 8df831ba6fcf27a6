// The help index: "Help_Master.xml" in the program's resources folder maps a
// topic to a page in the help folder, which the system's handler opens. The
// index is read afresh on every request, so an edited index counts at once.
#pragma once

#include <QString>
#include <functional>

namespace modHelp {

// The file name of the topic's page: the first entry whose "Name" matches
// (blanks and letter case ignored); "Index.html" when the index lists the
// topic without a page, does not list it, or cannot be read as XML; empty
// when there is no index file.
QString getHelpMapping(const QString &topic);

// Opens the topic's page with the system's handler. Does nothing (and shows
// nothing) without an index, a help folder or the page; a page that lies
// outside the help folder or is not a document (html, htm, pdf, txt) is
// refused and logged, since the system's handler would run a program.
void showHelp(const QString &topic);

// The index file's path ("Help_Master.xml" in the resources folder).
QString indexFile();

// The folder of the help pages (App.helpFolder). Until the program sets it,
// the "help" folder beside the index.
QString helpFolder();
void setHelpFolder(const QString &folder);

// The page's path when `page` names a document inside `folder`; empty when
// it is absolute, climbs out of the folder (also through a link) or is of a
// kind the system might run.
QString safePagePath(const QString &folder, const QString &page);

} // namespace modHelp
