#include "support/csv.h"

#include "support/dateutils.h"
#include "support/folderitemextensions.h"
#include "support/logfileutils.h"
#include "support/stringstuff.h"
#include "support/unicodestuff.h"
#include "support/variantconv.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QStringDecoder>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

namespace CSV {

namespace {

// The quote rule, the one walk behind every splitter, over characters of any
// width: `keep(c)` gets each character kept in the current field, and
// `finish(quoted)` ends each field, telling whether a double quote opened a
// quoted stretch in it. Only '"' and ',' mean anything, so UTF-8 bytes walk
// exactly as the characters they encode.
template<typename Char, typename Keep, typename Finish>
void walkLine(const Char *p, const Char *end, Keep keep, Finish finish)
{
    bool inQuotes = false;
    bool afterQuote = false;
    bool quoted = false;
    for (; p != end; ++p) {
        const Char c = *p;
        if (c == Char('"')) {
            afterQuote = inQuotes;
            inQuotes = !inQuotes;
            if (inQuotes)
                quoted = true;
        } else if (c == Char(',') && !inQuotes) {
            finish(quoted);
            afterQuote = false;
            quoted = false;
        } else if (!afterQuote) {
            keep(c);
        }
    }
    finish(quoted);
}

template<typename Finish>
void splitLine(const QString &line, Finish finish)
{
    QString field;
    const auto *begin = reinterpret_cast<const char16_t *>(line.constData());
    walkLine(
        begin, begin + line.size(), [&field](char16_t c) { field += QChar(c); },
        [&](bool quoted) {
            finish(field, quoted);
            field.clear();
        });
}

// Names the positions past the end of `names`: the k-th field is named k - 2.
void extendNames(QStringList &names, qsizetype fieldCount)
{
    while (names.size() < fieldCount)
        names.append(QString::number(names.size() - 2));
}

// QString::trimmed's white space among single bytes; the other white space
// characters are not ASCII.
bool isAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Turns the lines of a CSV file into records, one line at a time, keeping
// each record's texts as one UTF-8 row (see Dictionary::fromRow).
class RecordBuilder
{
public:
    RecordBuilder(QStringList &names, QList<Dictionary> &records, bool windows1252)
        : m_names(names)
        , m_records(records)
        , m_windows1252(windows1252)
    {
    }

    // One line of the file's bytes, without its line end.
    void addLine(const char *begin, const char *end)
    {
        if (m_windows1252) {
            addDecoded(UnicodeStuff::fromWindows1252(QByteArrayView(begin, end)));
            return;
        }
        // A UTF-8 mark opens the file, not its first record.
        if (m_atStart && end - begin >= 3 && std::memcmp(begin, "\xEF\xBB\xBF", 3) == 0)
            begin += 3;
        m_atStart = false;
        while (begin != end && isAsciiSpace(*begin))
            ++begin;
        while (end != begin && isAsciiSpace(end[-1]))
            --end;
        if (begin == end)
            return;
        // White space beyond ASCII at either end: trimmed on the decoded text.
        if ((static_cast<unsigned char>(*begin) & 0x80) || (static_cast<unsigned char>(end[-1]) & 0x80)) {
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless
                                                          | QStringDecoder::Flag::ConvertInitialBom);
            addDecoded(utf8.decode(QByteArrayView(begin, end)));
            return;
        }
        addTrimmed(begin, end);
    }

private:
    void addDecoded(const QString &line)
    {
        const QByteArray utf8 = line.trimmed().toUtf8();
        if (!utf8.isEmpty())
            addTrimmed(utf8.constData(), utf8.constData() + utf8.size());
    }

    void addTrimmed(const char *begin, const char *end)
    {
        // The fields' texts are never longer than the line.
        if (m_text.size() < size_t(end - begin))
            m_text.resize(size_t(end - begin));
        char *out = m_text.data();
        char *const start = out;
        m_ends.clear();
        walkLine(
            begin, end, [&out](char c) { *out++ = c; },
            [&](bool) { m_ends.push_back(quint32(out - start)); });
        const qsizetype fields = qsizetype(m_ends.size());
        extendNames(m_names, fields);
        m_records.append(Dictionary::fromRow(shape(fields), m_ends.data(), QByteArrayView(start, out - start)));
    }

    // One shape per number of fields: the names never change once given.
    const Dictionary::RowShapePtr &shape(qsizetype fields)
    {
        if (m_shapes.size() <= size_t(fields))
            m_shapes.resize(size_t(fields) + 1);
        Dictionary::RowShapePtr &s = m_shapes[size_t(fields)];
        if (!s)
            s = Dictionary::RowShapePtr(new Dictionary::RowShape(m_names.first(fields)));
        return s;
    }

    QStringList &m_names;
    QList<Dictionary> &m_records;
    const bool m_windows1252;
    bool m_atStart = true;
    std::vector<char> m_text;
    std::vector<quint32> m_ends;
    std::vector<Dictionary::RowShapePtr> m_shapes;
};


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
    extendNames(names, values.size());
    Dictionary record;
    for (qsizetype k = 0; k < values.size(); ++k)
        record.setValue(names.at(k), values.at(k));
    return record;
}

QList<Dictionary> LoadCSVFile(const QString &path, QStringList &names, qint64 pieceSize)
{
    return LoadCSVFile(path, names, Limits{}, nullptr, pieceSize);
}

QList<Dictionary> LoadCSVFile(const QString &path, QStringList &names, const Limits &limits, Refusals *refusals,
                              qint64 pieceSize)
{
    // Read in pieces, never whole: a first pass decides the decoding rule and
    // counts the lines, a second makes the records.
    Refusals met;
    const auto done = [&](QList<Dictionary> records) {
        const QLocale english(QLocale::English);
        if (!met.refused.isEmpty())
            FolderItemExtensions::logUnreadable(path, met.refused, QStringLiteral("CSV: cannot read"));
        if (met.longLines > 0) {
            const QString longer = QStringLiteral("is longer than %1 bytes").arg(english.toString(limits.maxLineBytes));
            LogFileUtils::LogAction(QStringLiteral("CSV: ") + path + QStringLiteral(": ")
                                    + (met.longLines == 1 ? QStringLiteral("line %1 was left out as it %2")
                                                                .arg(met.firstLongLine)
                                                                .arg(longer)
                                                          : QStringLiteral("%1 lines were left out, the first (line "
                                                                           "%2) as it %3")
                                                                .arg(met.longLines)
                                                                .arg(met.firstLongLine)
                                                                .arg(longer)));
        }
        if (refusals)
            *refusals = met;
        return records;
    };
    if (path.isEmpty())
        return {};
    QFile file;
    if (!FolderItemExtensions::openFile(file, path, FolderItemExtensions::Access::Read,
                                        FolderItemExtensions::Links::InsideFolder, &met.refused))
        return done({});
    const auto tooLarge = [&] {
        met.refused = QStringLiteral("it is larger than ") + FolderItemExtensions::sizeText(limits.maxBytes);
        return done({});
    };
    if (limits.maxBytes >= 0 && file.size() > limits.maxBytes)
        return tooLarge();
    QByteArray chunk(std::max<qint64>(1, pieceSize), Qt::Uninitialized);
    UnicodeStuff::Utf8Check check;
    qint64 lineEnds = 0;
    qint64 total = 0;
    bool afterCr = false;
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0) {
            met.refused = file.errorString();
            return done({});
        }
        if (n == 0)
            break;
        // A file that grew past its bound since it was measured.
        total += n;
        if (limits.maxBytes >= 0 && total > limits.maxBytes)
            return tooLarge();
        check.feed(QByteArrayView(chunk.constData(), n));
        for (qint64 i = 0; i < n; ++i) {
            const char c = chunk.at(i);
            if (c == '\n')
                lineEnds += afterCr ? 0 : 1;
            else if (c == '\r')
                ++lineEnds;
            afterCr = c == '\r';
        }
    }
    const bool windows1252 = !check.finish();
    QList<Dictionary> records;
    records.reserve(limits.maxRecords >= 0 ? std::min<qint64>(lineEnds + 1, limits.maxRecords + 1) : lineEnds + 1);
    RecordBuilder builder(names, records, windows1252);

    file.seek(0);
    // Only the bytes the first pass judged are read again.
    qint64 left = total;
    qsizetype lineNumber = 1;
    // The line being read is longer than its bound: its bytes are dropped
    // as they come, up to its end.
    bool overLong = false;
    afterCr = false;
    // Ends the line [line, p); false once the file holds too many records.
    const auto endLine = [&](const char *line, const char *p) {
        if (overLong || (limits.maxLineBytes >= 0 && p - line > limits.maxLineBytes)) {
            if (met.longLines++ == 0)
                met.firstLongLine = lineNumber;
        } else {
            builder.addLine(line, p);
        }
        overLong = false;
        if (limits.maxRecords >= 0 && records.size() > limits.maxRecords) {
            met.refused = QStringLiteral("it holds more than %1 rows").arg(QLocale(QLocale::English).toString(limits.maxRecords));
            return false;
        }
        return true;
    };
    // Bytes of a line that runs on into the next piece wait at its start.
    qint64 carried = 0;
    for (;;) {
        if (carried == chunk.size())
            chunk.resize(chunk.size() * 2);
        const qint64 n = file.read(chunk.data() + carried, std::min<qint64>(chunk.size() - carried, left));
        if (n < 0) {
            met.refused = file.errorString();
            return done({});
        }
        left -= n;
        const char *const begin = chunk.constData();
        const char *const end = begin + carried + n;
        const char *line = begin;
        for (const char *p = begin + carried; p != end; ++p) {
            if (*p == '\n' || *p == '\r') {
                // CR LF ends one line; the empty one between them is none.
                if (*p == '\r' || !afterCr) {
                    if (!endLine(line, p))
                        return done({});
                    ++lineNumber;
                }
                afterCr = *p == '\r';
                line = p + 1;
            } else {
                afterCr = false;
            }
        }
        if (n == 0) {
            if (!endLine(line, end))
                return done({});
            break;
        }
        carried = end - line;
        if (limits.maxLineBytes >= 0 && carried > limits.maxLineBytes) {
            overLong = true;
            carried = 0;
        }
        std::memmove(chunk.data(), line, size_t(carried));
    }
    return done(std::move(records));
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
    // Only a line's first two fields are kept, and nothing is held for the
    // others: a line of many commas costs its length, not a value for each.
    StringStuff::LineWalk lines(text);
    QStringView line;
    QString buffer;
    while (lines.next(line)) {
        // A line without a comma has one field only.
        if (!line.contains(u','))
            continue;
        QVariantList fields;
        buffer = line.toString();
        splitLine(buffer, [&fields](const QString &field, bool quoted) {
            if (fields.size() < 2)
                fields.append(TypedFieldValue(field, quoted));
        });
        if (fields.size() < 2)
            continue;
        table.setValue(VariantConv::toText(fields.at(0)), fields.at(1));
    }
}

void setCSVString(Dictionary &table, const QByteArray &bytes)
{
    setCSVString(table, UnicodeStuff::decodeText(bytes));
}

} // namespace CSV
