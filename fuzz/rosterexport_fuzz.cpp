// The course systems' roster exports on any bytes. The first byte picks the
// system (every type, General to Desire2Learn), the second how the rest is
// written to the export file: as it stands (UTF-8, or Windows-1252 when it is
// not valid UTF-8), or decoded as UTF-8 and written as UTF-16 LE or BE or
// UTF-8, each behind its byte-order mark. The file is read as the roster
// reads it and parsed; a marked file must give the students of its text.
#include "fuzzsupport.h"
#include "roster/rosterexports.h"
#include "roster/studentroster.h"
#include "support/stringstuff.h"
#include "support/programstate.h"

#include <QFile>
#include <QStringEncoder>

#include <cstdint>
#include <cstdlib>

namespace {

void check(const QList<RosterExports::Student> &students, const QString &text)
{
    // At most one student per line, and no line end or quote in what is kept.
    if (students.size() > StringStuff::lines(text).size())
        std::abort();
    for (const RosterExports::Student &s : students) {
        for (const QString *part : {&s.id, &s.name}) {
            if (part->contains(QLatin1Char('\n')) || part->contains(QLatin1Char('\r'))
                || part->contains(QLatin1Char('"')))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ProgramState state;
    if (size < 2)
        return 0;
    const qint32 type = qint32(data[0] % (StudentRoster::TypeD2L + 1));
    const int encoding = data[1] % 4;
    const QByteArray rest(reinterpret_cast<const char *>(data + 2), qsizetype(size - 2));

    QByteArray bytes;
    QString text; // what a marked file holds
    switch (encoding) {
    case 0:
        bytes = rest;
        break;
    case 1:
    case 2: {
        text = QString::fromUtf8(rest);
        QStringEncoder encoder(encoding == 1 ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE,
                               QStringEncoder::Flag::WriteBom);
        bytes = encoder.encode(text);
        break;
    }
    default:
        text = QString::fromUtf8(rest);
        bytes = QByteArray("\xEF\xBB\xBF") + text.toUtf8();
        break;
    }

    const QString path = Fuzz::folder().filePath(QStringLiteral("export.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return 0;
    file.write(bytes);
    file.close();

    const QString read = RosterExports::readExport(type, path);
    const QList<RosterExports::Student> students = RosterExports::parse(type, read);
    check(students, read);
    // Desire2Learn's export is taken as its bytes stand, so only the others
    // must read a marked file as its text.
    if (encoding != 0 && type != StudentRoster::TypeD2L) {
        if (students != RosterExports::parse(type, text))
            std::abort();
    }
    return 0;
}
