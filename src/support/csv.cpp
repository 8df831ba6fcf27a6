#include "support/csv.h"

#include "support/folderitemextensions.h"
#include "support/dateutils.h"
#include "support/stringstuff.h"
#include "support/variantconv.h"

#include <QDateTime>
#include <QLocale>

#include <cmath>
#include <limits>

namespace CSV {

namespace {

// The one walk behind both splitters. `finish` gets each finished field and
// whether a double quote opened a quoted stretch in it.
template<typename Finish>
void splitLine(const QString &line, Finish finish)
{
    QString field;
    bool inQuotes = false;
    bool afterQuote = false;
    bool quoted = false;
    for (const QChar c : line) {
        if (c == u'"') {
            afterQuote = inQuotes;
            inQuotes = !inQuotes;
            if (inQuotes)
                quoted = true;
        } else if (c == u',' && !inQuotes) {
            finish(field, quoted);
            field.clear();
            afterQuote = false;
            quoted = false;
        } else if (!afterQuote) {
            field += c;
        }
    }
    finish(field, quoted);
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// An optional sign, digits with an optional point and fraction, an optional
// exponent.
bool looksNumeric(const QString &t)
{
    qsizetype i = 0;
    const qsizetype n = t.size();
    if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
        ++i;
    bool digits = false;
    while (i < n && isAsciiDigit(t.at(i))) {
        ++i;
        digits = true;
    }
    if (i < n && t.at(i) == u'.') {
        ++i;
        while (i < n && isAsciiDigit(t.at(i))) {
            ++i;
            digits = true;
        }
    }
    if (!digits)
        return false;
    if (i < n && (t.at(i) == u'e' || t.at(i) == u'E')) {
        ++i;
        if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
            ++i;
        bool expDigits = false;
        while (i < n && isAsciiDigit(t.at(i))) {
            ++i;
            expDigits = true;
        }
        if (!expDigits)
            return false;
    }
    return i == n;
}

QString valueText(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString:
        return u'"' + value.toString() + u'"';
    case QMetaType::UnknownType:
        return QStringLiteral("NULL");
    case QMetaType::Int:
        return QString::number(value.toInt());
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    case QMetaType::Double:
    case QMetaType::Float:
        // The shortest text that reads back as the same real.
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return VariantConv::toText(value);
    }
}

} // namespace

QStringList CSVFields(const QString &line)
{
    QStringList fields;
    splitLine(line, [&](const QString &field, bool) { fields.append(field); });
    return fields;
}

QVariantList TypedCSVFields(const QString &line)
{
    QVariantList values;
    splitLine(line, [&](const QString &field, bool quoted) { values.append(TypedFieldValue(field, quoted)); });
    return values;
}

bool isSQLDateTime(const QString &text)
{
    return text.size() == 19 && text.count(u'-') == 2 && text.count(u':') == 2;
}

QVariant TypedFieldValue(const QString &field, bool quoted)
{
    if (quoted)
        return field;
    const QString t = field.trimmed();
    if (looksNumeric(t)) {
        bool ok = false;
        const double v = t.toDouble(&ok);
        if (ok && std::isfinite(v)) {
            if (v == std::trunc(v) && v >= double(std::numeric_limits<qint32>::min())
                && v <= double(std::numeric_limits<qint32>::max()))
                return qint32(v);
            return v;
        }
        // Beyond the range of a real: kept as its text.
    }
    if (t.compare(QStringLiteral("NULL"), Qt::CaseInsensitive) == 0)
        return QVariant();
    if (isSQLDateTime(t)) {
        // Read by position, as "YYYY-MM-DD HH:MM:SS" lays the fields out; a
        // field that is not a number reads as 0.
        const auto field = [&t](int from, int length) {
            return qint64(VariantConv::realToInt32(VariantConv::leadingNumber(t.mid(from, length))));
        };
        return DateUtils::dateTimeFromFields(field(0, 4), field(5, 2), field(8, 2), field(11, 2), field(14, 2),
                                             field(17, 2));
    }
    return t;
}

Dictionary FieldDictionary(const QStringList &values, QStringList &names)
{
    while (names.size() < values.size())
        names.append(QString::number(names.size() - 2));
    Dictionary record;
    for (qsizetype k = 0; k < values.size(); ++k)
        record.setValue(names.at(k), values.at(k));
    return record;
}

QList<Dictionary> LoadCSVFile(const QString &path, QStringList &names)
{
    QList<Dictionary> records;
    const QString text = QString::fromUtf8(FolderItemExtensions::stringData(path));
    if (text.isEmpty())
        return records;
    for (const QString &line : StringStuff::splitAtLineEnds(text)) {
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty())
            continue;
        records.append(FieldDictionary(CSVFields(trimmed), names));
    }
    return records;
}

QString CSVString(const Dictionary &table)
{
    QString text;
    for (const Dictionary::Entry &e : table.entries()) {
        text += u'"' + e.key + QStringLiteral("\",") + valueText(e.value) + QStringLiteral("\r\n");
    }
    return text;
}

void setCSVString(Dictionary &table, const QString &text)
{
    table.clear();
    for (const QString &line : StringStuff::splitAtLineEnds(text)) {
        const QVariantList fields = TypedCSVFields(line);
        if (fields.size() < 2)
            continue;
        table.setValue(VariantConv::toText(fields.at(0)), fields.at(1));
    }
}

void setCSVString(Dictionary &table, const QByteArray &bytes)
{
    setCSVString(table, QString::fromUtf8(bytes));
}

} // namespace CSV
