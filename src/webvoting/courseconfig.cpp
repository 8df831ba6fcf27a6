#include "webvoting/courseconfig.h"

#include "session/atomicwrite.h"
#include "support/csv.h"
#include "support/logfileutils.h"
#include "support/stringstuff.h"
#include "support/unicodestuff.h"

#include <QFileInfo>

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

QStringList fileLines(const QString &path)
{
    return StringStuff::lines(QString::fromUtf8(UnicodeStuff::unicodeStringData(path)));
}

} // namespace

QString switchLine(bool on)
{
    return on ? QStringLiteral("\"EnableWebVoting\",\"True\"") : QStringLiteral("\"EnableWebVoting\",\"False\"");
}

bool CheckConfigFile(const QString &path)
{
    if (!readable(path))
        return false;
    for (const QString &line : fileLines(path)) {
        const QStringList fields = CSV::CSVFields(line);
        // A later switch line can still switch on.
        if (isSwitchLine(fields) && cleanCell(fields, 1) == QLatin1String("TRUE"))
            return true;
    }
    return false;
}

bool SetWebVoting(const QString &path, bool on)
{
    if (!readable(path))
        return false;
    QStringList lines = fileLines(path);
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
    QString error;
    if (!AtomicWrite::writeFile(path, text.toUtf8(), &error)) {
        LogFileUtils::LogAction(QStringLiteral("Couldn't write %1: %2").arg(path, error));
        return false;
    }
    return true;
}

} // namespace modGeneralFunctions
