#include "webvoting/courseconfig.h"

#include "session/atomicwrite.h"
#include "support/csv.h"
#include "support/folderitemextensions.h"
#include "support/logfileutils.h"
#include "support/stringstuff.h"
#include "support/unicodestuff.h"

#include <QFileInfo>
#include <QStringDecoder>

namespace modGeneralFunctions {
namespace {

QString cleanCell(const QStringList &fields, qsizetype index)
{
    // A line without the cell reads as if the cell were empty.
    return index < fields.size() ? QString(fields.at(index)).remove(QLatin1Char('"')).trimmed().toUpper() : QString();
}

bool isSwitchLine(const QStringList &fields)
{
    return cleanCell(fields, 0) == QLatin1String("ENABLEWEBVOTING");
}

bool readable(const QString &path)
{
    const QFileInfo info(path);
    return !path.isEmpty() && info.isFile() && info.isReadable();
}

// The file's lines; false (and the reason logged) when it cannot be read as
// a file of the course: a pipe or device, a link that leads out of its
// folder, whose target would otherwise be copied into the course, or a file
// too large to be one.
bool fileLines(const QString &path, QStringList &lines)
{
    QString why;
    const QByteArray text = UnicodeStuff::unicodeStringData(path, FolderItemExtensions::Links::InsideFolder, &why,
                                                            kMaxConfigFileBytes);
    // A byte-order mark counts at the file's first byte only, where the
    // file's reading took it: one after it is a character of the first
    // line (which fromUtf8 would drop, making it a mark).
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    lines = StringStuff::lines(utf8.decode(text));
    if (why.isEmpty())
        return true;
    LogFileUtils::LogAction(QStringLiteral("Couldn't read %1: %2").arg(path, why));
    return false;
}

} // namespace

QString switchLine(bool on)
{
    return on ? QStringLiteral("\"EnableWebVoting\",\"True\"") : QStringLiteral("\"EnableWebVoting\",\"False\"");
}

bool CheckConfigFile(const QString &path)
{
    QStringList lines;
    if (!readable(path) || !fileLines(path, lines))
        return false;
    for (const QString &line : std::as_const(lines)) {
        const QStringList fields = CSV::CSVFields(line);
        // A later switch line can still switch on.
        if (isSwitchLine(fields) && cleanCell(fields, 1) == QLatin1String("TRUE"))
            return true;
    }
    return false;
}

bool SetWebVoting(const QString &path, bool on)
{
    QStringList lines;
    if (!readable(path) || !fileLines(path, lines))
        return false;
    bool replaced = false;
    for (QString &line : lines) {
        // Every switch line: a later "True" would otherwise keep the
        // course switched on.
        if (isSwitchLine(CSV::CSVFields(line))) {
            line = switchLine(on);
            replaced = true;
        }
    }
    if (!replaced)
        lines.append(switchLine(on));
    QString text;
    for (const QString &line : std::as_const(lines))
        text += line + QStringLiteral("\r\n");
    QByteArray bytes = text.toUtf8();
    // The blank lines that went may have stood before a line that begins
    // with U+FEFF: written first, it would read as the file's byte-order
    // mark, and the line, no switch line where it stood, would become one.
    // A mark before it keeps it a character.
    if (text.startsWith(QChar(0xFEFF)))
        bytes.prepend(UnicodeStuff::utf8());
    QString error;
    if (!AtomicWrite::writeFile(path, bytes, &error)) {
        LogFileUtils::LogAction(QStringLiteral("Couldn't write %1: %2").arg(path, error));
        return false;
    }
    return true;
}

} // namespace modGeneralFunctions
