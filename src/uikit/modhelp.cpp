/*
 * Turns a help topic into a page and opens it. getHelpMapping looks the topic up in an XML index
 * among the resources, ignoring case and surrounding spaces. showHelp finds the page in the help
 * folder, which is the folder given to setHelpFolder (kept in program state) or else the
 * resources' help subfolder. It checks the page with safePagePath and hands it to the system
 * opener as a file URL.
 */
#include "uikit/modhelp.h"

#include "support/logfileutils.h"
#include "support/gui/resources.h"
#include "support/gui/systemopener.h"
#include "support/programstate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUrl>
#include <QXmlStreamReader>

namespace modHelp {
namespace {

// The help folder the program was told to use; empty for the one among
// the resources.
struct HelpPlace
{
    QString folder;
};

HelpPlace &helpPlace()
{
    return ProgramState::current().part<HelpPlace>();
}

const QString kFallbackPage = QStringLiteral("Index.html");

} // namespace

QString indexFile()
{
    const QString resources = Resources::ResourcesFolder();
    // Without a resources folder there is no index path.
    if (resources.isEmpty())
        return {};
    return QDir(resources).filePath(QStringLiteral("Help_Master.xml"));
}

QString helpFolder()
{
    if (!helpPlace().folder.isEmpty())
        return helpPlace().folder;
    const QString resources = Resources::ResourcesFolder();
    return resources.isEmpty() ? QString() : QDir(resources).filePath(QStringLiteral("help"));
}

void setHelpFolder(const QString &folder)
{
    helpPlace().folder = folder;
}

QString getHelpMapping(const QString &topic)
{
    const QString resources = Resources::ResourcesFolder();
    if (resources.isEmpty() || !QFileInfo(resources).isDir())
        return {};
    QFile file(indexFile());
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return {};

    const QString wanted = topic.trimmed().toUpper();
    QXmlStreamReader xml(&file);
    QString found;
    bool matched = false;
    int depth = 0;
    while (!xml.atEnd()) {
        const auto token = xml.readNext();
        if (token == QXmlStreamReader::StartElement) {
            ++depth;
            // Only children of the root element are compared; the first match wins, and the rest
            // of the file is still read.
            if (depth == 2 && !matched) {
                const auto attrs = xml.attributes();
                const QString name = attrs.value(QStringLiteral("Name")).toString().trimmed().toUpper();
                if (name == wanted) {
                    matched = true;
                    found = attrs.value(QStringLiteral("HelpFile")).toString().trimmed();
                }
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    // The whole index is read before a match counts: a damaged file is no
    // index at all, not one that happens to answer.
    if (xml.hasError()) {
        // One arg call: a marker such as %2 in the file's path stays text.
        LogFileUtils::LogAction(QStringLiteral("Help index %1 unreadable (line %2: %3); using %4")
                                    .arg(file.fileName(), QString::number(xml.lineNumber()), xml.errorString(),
                                         kFallbackPage));
        // An unreadable index still yields the fallback page.
        return kFallbackPage;
    }
    // No match, or a match without a HelpFile, gives Index.html.
    if (!matched || found.isEmpty())
        return kFallbackPage;
    return found;
}

QString safePagePath(const QString &folder, const QString &page)
{
    if (folder.isEmpty() || page.isEmpty())
        return {};
    // Absolute or rooted page names are refused.
    if (QDir::isAbsolutePath(page) || page.startsWith(QLatin1Char('/')) || page.startsWith(QLatin1Char('\\')))
        return {};
    const QStringList parts = page.split(QRegularExpression(QStringLiteral("[/\\\\]")));
    // Both separators split the name, so any ".." part is refused, for example "a/../b.html" or
    // "a\..\b.html".
    if (parts.contains(QStringLiteral("..")))
        return {};
    static const QStringList documents = {QStringLiteral("html"), QStringLiteral("htm"), QStringLiteral("pdf"),
                                          QStringLiteral("txt")};
    // The suffix check ignores case: "guide.HTML" passes and "setup.exe" is refused.
    if (!documents.contains(QFileInfo(page).suffix().toLower()))
        return {};
    const QString root = QFileInfo(folder).canonicalFilePath();
    const QString target = QFileInfo(QDir(folder).filePath(page)).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so a missing page is refused
    // here.
    if (root.isEmpty() || target.isEmpty())
        return {};
    // A link inside the folder may still point elsewhere.
    if (!target.startsWith(root + QLatin1Char('/')))
        return {};
    // A directory whose name ends like a document is refused.
    if (!QFileInfo(target).isFile())
        return {};
    return target;
}

void showHelp(const QString &topic)
{
    const QString page = getHelpMapping(topic.trimmed());
    // An empty mapping means the resources folder or its index could not be opened.
    if (page.isEmpty())
        return;
    const QString folder = helpFolder();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;
    // A relative page missing from the folder ends here without a log entry; an absolute one goes
    // on to safePagePath, which refuses it and logs.
    if (!QFileInfo::exists(QDir(folder).filePath(page)) && !QDir::isAbsolutePath(page))
        return;
    const QString path = safePagePath(folder, page);
    if (path.isEmpty()) {
        LogFileUtils::LogAction(QStringLiteral("Help page \"%1\" refused: not a document inside the help folder").arg(page));
        return;
    }
    // The registered SystemOpener opens the checked path.
    Seam<SystemOpener>::get().openUrl(QUrl::fromLocalFile(path));
}

} // namespace modHelp
