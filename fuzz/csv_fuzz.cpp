// The CSV reader on any bytes: one line split plain and typed, the key/value
// table text, and a whole file of records.
#include "support/csv.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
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

    const QString path = dir.filePath(QStringLiteral("input.csv"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
        QStringList names{QStringLiteral("Question"), QStringLiteral("Answer")};
        CSV::LoadCSVFile(path, names);
    }
    return 0;
}
