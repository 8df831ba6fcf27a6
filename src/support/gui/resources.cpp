/*
 * Looks up theme resources (colours, pictures, strings, numbers and property lists) by kind and
 * name, and keeps every answer in a cache held in the current program state. ThemeResource builds
 * the built-in colour table on first use and answers from it when it can. Otherwise it searches
 * the named theme's folder, then the default theme's folder, for a file whose name before its
 * first dot matches. It reads that file according to its kind and caches the result, even an empty
 * one. The folders come from setResourcesFolder's override or from the build tree or install
 * prefix. resetThemeCache empties the cache, so the next lookup rebuilds the built-in colours.
 */
#include "support/gui/resources.h"

#include "support/logfileutils.h"
#include "support/appinfo.h"
#include "support/dictionary.h"
#include "support/folderitemextensions.h"
#include "support/gui/colourextensions.h"
#include "support/plistutils.h"
#include "support/unicodestuff.h"
#include "support/variantconv.h"
#include "support/programstate.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QSvgRenderer>

#include <optional>

namespace Resources {
namespace {

// Stored as a part of the current ProgramState. themeCache stays empty until the first lookup or
// buildThemeCache; searches counts lookups that missed the cache.
struct State
{
    std::optional<Dictionary> themeCache;
    QString folderOverride;
    int searches = 0;
};

// Nothing is kept in a static, so each program state has its own cache, override and count.
State &state()
{
    return ProgramState::current().part<State>();
}

// The kinds as their folders are spelled; "Object" and "Dictionary" share
// the property-list folder and cache entries.
QString canonicalKind(const QString &kind)
{
    // "COLOR" becomes "Color" and "dictionary" becomes "Plist". An unknown kind passes through
    // unchanged, so its folder name and cache key keep the caller's spelling.
    static const QLatin1StringView known[] = {
        QLatin1StringView("Color"), QLatin1StringView("Picture"), QLatin1StringView("String"),
        QLatin1StringView("Number"), QLatin1StringView("Plist"),
    };
    if (kind.compare(QLatin1StringView("Object"), Qt::CaseInsensitive) == 0
        || kind.compare(QLatin1StringView("Dictionary"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Plist");
    for (QLatin1StringView k : known) {
        if (kind.compare(k, Qt::CaseInsensitive) == 0)
            return k.toString();
    }
    return kind;
}

QPixmap readPicture(const QString &path)
{
    // An SVG without a size renders at 32×32, and an unreadable one gives a null pixmap. Other
    // formats rely on QPixmap, which is also null when the file cannot be read.
    if (path.endsWith(QLatin1StringView(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer svg(path);
        if (!svg.isValid())
            return {};
        const QSize size = svg.defaultSize().isEmpty() ? QSize(32, 32) : svg.defaultSize();
        QPixmap pix(size);
        pix.fill(Qt::transparent);
        QPainter p(&pix);
        svg.render(&p);
        return pix;
    }
    return QPixmap(path);
}

// An empty path means nothing was found, and each kind answers that differently: Color gives
// black, String an empty string, Number 0, and Picture, Plist or an unknown kind an invalid
// QVariant. Only Color uses lineIndex.
QVariant valueFor(const QString &kind, const QString &path, int lineIndex)
{
    const bool found = !path.isEmpty();
    if (kind == QLatin1StringView("Picture")) {
        if (!found)
            return {};
        const QPixmap pix = readPicture(path);
        return pix.isNull() ? QVariant() : QVariant(pix);
    }
    if (kind == QLatin1StringView("Color")) {
        if (!found)
            return QColor(0, 0, 0);
        const RgbColour c = FolderItemExtensions::openAsColor(path, lineIndex);
        return QColor(c.red, c.green, c.blue);
    }
    if (kind == QLatin1StringView("String"))
        return found ? UnicodeStuff::decodeText(FolderItemExtensions::stringData(path)) : QString(QLatin1StringView(""));
    if (kind == QLatin1StringView("Number")) {
        if (!found)
            return 0;
        return VariantConv::leadingNumber(UnicodeStuff::decodeText(FolderItemExtensions::stringData(path)));
    }
    if (kind == QLatin1StringView("Plist")) {
        QVariant item;
        // The program's own files, which an installation may link anywhere.
        if (found && PlistUtils::readItemFromFile(path, item, FolderItemExtensions::Links::Follow))
            return item;
        return {};
    }
    return {};
}

void addColour(Dictionary &cache, const char *name, QRgb rgb)
{
    cache.setValue(QStringLiteral("Color:") + QLatin1StringView(name), QColor::fromRgb(rgb));
}

// Entries are numbered from 1 in list order, so {a, b} gives "Color:Button.1" and
// "Color:Button.2".
void addFamily(Dictionary &cache, const char *family, std::initializer_list<QRgb> colours)
{
    int n = 1;
    for (QRgb rgb : colours)
        addColour(cache, (QByteArray(family) + '.' + QByteArray::number(n++)).constData(), rgb);
}

} // namespace

QString currentTheme()
{
    return QStringLiteral("Default");
}

QString ResourcesFolder()
{
    if (!state().folderOverride.isEmpty())
        return state().folderOverride;
    // Only two places are trusted: the build tree's share/tallix for a
    // program run from its build tree, else the install prefix's. Looking in
    // the folders above the program would let anyone who can write to a
    // parent folder (/tmp for a program in /tmp/a/b) supply its pictures and
    // help pages.
    QString exe = AppInfo::executableFile();
    // An empty answer from AppInfo falls back to Qt's own idea of the program's path.
    if (exe.isEmpty())
        exe = QCoreApplication::applicationFilePath();
    const QString program = QFileInfo(exe).canonicalFilePath();
    const QString buildTree = QFileInfo(QStringLiteral(TALLIX_BUILD_TREE)).canonicalFilePath();
    // Both paths are canonical, so links are resolved before they are compared. The trailing slash
    // keeps a sibling folder such as "<build>-old" from counting as inside the build tree.
    if (!program.isEmpty() && !buildTree.isEmpty() && program.startsWith(buildTree + u'/'))
        return buildTree + QStringLiteral("/share/tallix");
    return QDir::cleanPath(QStringLiteral(TALLIX_INSTALL_PREFIX "/share/tallix"));
}

void setResourcesFolder(const QString &folder)
{
    state().folderOverride = folder;
}

QString ThemesFolder()
{
    return ResourcesFolder() + QStringLiteral("/Themes");
}

QString ThemeResourceFolder(const QString &theme, const QString &kind)
{
    QString folder = canonicalKind(kind);
    // "picture" becomes "Pictures" and "Plist" becomes "Plists", while a kind that already ends in
    // s is left as it is.
    if (!folder.endsWith(QLatin1Char('s'), Qt::CaseInsensitive))
        folder += QLatin1Char('s');
    return ThemesFolder() + QLatin1Char('/') + theme + QLatin1Char('/') + folder;
}

QString FileForName(const QString &name, const QString &folder)
{
    // Sorted by name so that the first match is the same on every system.
    const QFileInfoList entries = QDir(folder).entryInfoList(
        QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Readable | QDir::System, QDir::Name);
    for (const QFileInfo &entry : entries) {
        if (entry.isHidden() || !entry.isReadable())
            continue;
        // Only the part before the first dot is compared, ignoring case. "Logo.png" and
        // "logo.large.svg" both match "logo", and the one that comes first by name wins.
        if (entry.fileName().section(QLatin1Char('.'), 0, 0).compare(name, Qt::CaseInsensitive) != 0)
            continue;
        // Empty for a link to nothing: such an entry serves no file.
        const QString resolved = entry.canonicalFilePath();
        if (!resolved.isEmpty())
            return resolved;
    }
    return {};
}

QString ThemeResourceFile(const QString &theme, const QString &kind, const QString &name)
{
    const QString t = theme.isEmpty() ? currentTheme() : theme;
    // A theme named default, in any case, is searched once. The fallback always looks in the
    // folder named "default" in lower case.
    if (t.compare(QLatin1StringView("default"), Qt::CaseInsensitive) != 0) {
        const QString file = FileForName(name, ThemeResourceFolder(t, kind));
        if (!file.isEmpty())
            return file;
    }
    return FileForName(name, ThemeResourceFolder(QStringLiteral("default"), kind));
}

QVariant ThemeResource(const QString &theme, const QString &kind, const QString &name)
{
    const QString k = canonicalKind(kind);
    const QString key = k + QLatin1Char(':') + name;
    State &s = state();
    // The built-in colours must be in place before any lookup, or a file could shadow them.
    if (!s.themeCache)
        buildThemeCache();
    // A hit also covers earlier misses, which were stored as their empty values.
    if (s.themeCache->hasKey(key))
        return s.themeCache->value(key);

    QString base = name;
    int lineIndex = 0;
    // For "Grid.7", the key "Color:Grid.7" is not built in, so the search looks for the file
    // "Grid", and line index 7 is passed to the colour reader.
    if (name.contains(QLatin1Char('.'))) {
        base = name.section(QLatin1Char('.'), 0, 0);
        lineIndex = VariantConv::realToInt32(VariantConv::leadingNumber(name.section(QLatin1Char('.'), 1, 1)));
    }
    // Counted only when the cache missed, which lets tests see how many disk searches ran.
    ++s.searches;
    const QString file = ThemeResourceFile(theme, k, base);
    if (!file.isEmpty())
        LogFileUtils::LogToFile(QStringLiteral("Resources"), k + QLatin1Char(':') + QFileInfo(file).fileName(), false);
    const QVariant value = valueFor(k, file, lineIndex);
    // The key holds no theme name. A value found while looking up one theme therefore answers
    // later lookups of the same kind and name for any theme, until the cache is reset.
    s.themeCache->setValue(key, value);
    return value;
}

QColor ThemeColour(const QString &theme, const QString &name)
{
    const QVariant v = ThemeResource(theme, QStringLiteral("Color"), name);
    // An invalid value, such as a picture kind cached under a colour name, falls back to black.
    return v.canConvert<QColor>() ? v.value<QColor>() : QColor(0, 0, 0);
}

QPixmap ThemePicture(const QString &theme, const QString &name)
{
    const QVariant v = ThemeResource(theme, QStringLiteral("Picture"), name);
    // Only a stored QPixmap passes this check; any other variant gives a null pixmap.
    return v.metaType() == QMetaType::fromType<QPixmap>() ? v.value<QPixmap>() : QPixmap();
}

void buildThemeCache()
{
    Dictionary cache;
    addFamily(cache, "Button", {0x5A5A58, 0x6CC54F, 0x6CAA4F, 0x999999});
    // Each DarkButton is its Button colour halved, so Button.2 (#6CC54F) gives DarkButton.2
    // (#366227).
    for (int n = 1; n <= 4; ++n) {
        const QColor button = cache.value(QStringLiteral("Color:Button.%1").arg(n)).value<QColor>();
        cache.setValue(QStringLiteral("Color:DarkButton.%1").arg(n), ColourExtensions::halfBright(button));
    }
    addFamily(cache, "CenterButton", {0x6CC54F, 0xFFFFFF, 0x6CC54F, 0x6CC54F});
    addColour(cache, "ControlBorder", 0xDADADA);
    addFamily(cache, "Grid", {0xB3D7FF, 0xCBF1C2, 0xFFFDA6, 0xDDD8E9, 0xFFCC66});
    addFamily(cache, "H1Button", {0x6CC44E, 0x6CC44E, 0x6CC44E, 0x6CC44E});
    addFamily(cache, "H2Button", {0x5A5A58, 0x5A5A58, 0x5A5A58, 0x5A5A58});
    addFamily(cache, "Histogram", {0x8FD6FC, 0xAFFB88, 0xFFFF00, 0xA590FA, 0xFFAA1E});
    addFamily(cache, "LabelButton", {0x3A91A6, 0x3A91A6, 0x3A91A6, 0x3A91A6});
    addColour(cache, "LabelText", 0x3A91A6);
    addFamily(cache, "LogoButton", {0x81AFC7, 0x81AFC7, 0x81AFC7, 0x81AFC7});
    addFamily(cache, "WelcomeBlueButton", {0x81AFC7, 0x33A2A5, 0x3AB3B5});
    addFamily(cache, "TabButton", {0xDDDDDD, 0xDDDDDD, 0x6CC44E});
    addFamily(cache, "WelcomeButton", {0xC4D271, 0x6CC54F, 0x7DD65F, 0xE2F08F});
    addColour(cache, "WindowBackDrop", 0xFFFFFF);
    addColour(cache, "WindowBorder", 0xDADADA);
    // Replaces the whole cache, so any file results cached earlier are dropped.
    state().themeCache = std::move(cache);
}

void resetThemeCache()
{
    // Resetting the count with the cache makes fileSearchCount measure only lookups made since the
    // reset.
    state().themeCache.reset();
    state().searches = 0;
}

int fileSearchCount()
{
    // The number of cache misses since the last reset.
    return state().searches;
}

} // namespace Resources
