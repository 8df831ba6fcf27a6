// The interface's colours and pictures by name. A built-in palette answers
// the colour names first; anything else comes from the theme folders on disk
// and is cached for the rest of the run, misses included.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QVariant>

namespace Resources {

// The theme used when a caller passes the empty theme ("Default").
QString currentTheme();

// The folder that holds "Themes". Found from the executable: the first
// "share/tallix" in the executable's folder or up to three folders above it
// (installed: <prefix>/bin/tallix -> <prefix>/share/tallix; the build tree
// links <build>/share/tallix to the source's resources folder).
QString ResourcesFolder();
// Tests point the lookup at a folder of their own; empty restores the search.
void setResourcesFolder(const QString &folder);

QString ThemesFolder();
// The kind's folder of a theme ("Colors", "Pictures", "Plists", ...); it may
// not exist.
QString ThemeResourceFolder(const QString &theme, const QString &kind);
// The visible, readable entry of `folder` whose name before its first "."
// equals `name` (any case), symbolic links resolved; empty when none.
QString FileForName(const QString &name, const QString &folder);
// The file serving `name` in the theme, falling back to the theme "default".
QString ThemeResourceFile(const QString &theme, const QString &kind, const QString &name);

// The general lookup. Colours are QColor, pictures QPixmap, strings QString,
// numbers double (int 0 when missing), plists what PlistUtils decodes; none
// is an invalid QVariant.
QVariant ThemeResource(const QString &theme, const QString &kind, const QString &name);

QColor ThemeColour(const QString &theme, const QString &name);
// A null pixmap when the theme has no picture of that name.
QPixmap ThemePicture(const QString &theme, const QString &name);

// A fresh cache holding only the built-in palette.
void buildThemeCache();
// Drops the cache; the next lookup builds it again (for tests).
void resetThemeCache();
// Number of folder searches made so far (for tests of the cache).
int fileSearchCount();

} // namespace Resources
