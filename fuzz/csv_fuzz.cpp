// The CSV reader on any bytes: one line split plain and typed, the key/value
// table text, and a whole file of records, which must be those of the plain
// reading of the same bytes.
#include "fuzzsupport.h"
#include "support/csv.h"
#include "support/stringstuff.h"
#include "support/unicodestuff.h"
#include "support/programstate.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ProgramState state;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);

    const QStringList fields = CSV::CSVFields(text);
    if (fields.isEmpty())
        std::abort(); // a line always has at least one field
    const QVariantList typed = CSV::TypedCSVFields(text);
    if (typed.size() != fields.size())
        std::abort();

    Dictionary table;
    CSV::setCSVString(table, bytes);
    // What the table writes, it reads back to the same entries.
    const QString written = CSV::CSVString(table);
    Dictionary again;
    CSV::setCSVString(again, written);
    if (again.count() != table.count())
        std::abort();

    const QString path = Fuzz::folder().filePath(QStringLiteral("input.csv"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
        QStringList names{QStringLiteral("Question"), QStringLiteral("Answer")};
        const QList<Dictionary> records = CSV::LoadCSVFile(path, names);
        // The file read in pieces gives what the plain reading of it does:
        // decoded whole, split at line ends, each trimmed line split.
        QStringList plainNames{QStringLiteral("Question"), QStringLiteral("Answer")};
        QList<Dictionary> plain;
        for (const QString &line : StringStuff::splitAtLineEnds(UnicodeStuff::decodeText(bytes))) {
            const QString trimmed = line.trimmed();
            if (!trimmed.isEmpty())
                plain.append(CSV::FieldDictionary(CSV::CSVFields(trimmed), plainNames));
        }
        if (records != plain || names != plainNames)
            std::abort();
        for (qsizetype i = 0; i < records.size(); ++i) {
            if (records.at(i).keys() != plain.at(i).keys())
                std::abort();
        }
    }
    return 0;
}
