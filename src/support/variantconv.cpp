#include "support/variantconv.h"

#include <QDateTime>
#include <cmath>
#include <limits>

namespace VariantConv {

qint32 realToInt32(double value)
{
    // NaN has no integer value and gives 0. The range checks come before trunc, so the cast only
    // ever sees values in range: 3e9 gives 2147483647 and -2.7 gives -2.
    if (std::isnan(value))
        return 0;
    if (value >= double(std::numeric_limits<qint32>::max()))
        return std::numeric_limits<qint32>::max();
    if (value <= double(std::numeric_limits<qint32>::min()))
        return std::numeric_limits<qint32>::min();
    return qint32(std::trunc(value));
}

double leadingNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && text.at(i).isSpace())
        ++i;
    const qsizetype start = i;
    if (i < n && (text.at(i) == u'+' || text.at(i) == u'-'))
        ++i;
    bool digits = false;
    while (i < n && text.at(i).isDigit()) {
        ++i;
        digits = true;
    }
    if (i < n && text.at(i) == u'.') {
        ++i;
        while (i < n && text.at(i).isDigit()) {
            ++i;
            digits = true;
        }
    }
    // A lone sign or point, such as "-" or ".", has no digits and gives 0.
    if (!digits)
        return 0;
    // An exponent only counts when digits follow it.
    if (i < n && (text.at(i) == u'e' || text.at(i) == u'E')) {
        qsizetype j = i + 1;
        if (j < n && (text.at(j) == u'+' || text.at(j) == u'-'))
            ++j;
        // "12e" and "12e+" stop at 12, while "12e3" takes the exponent and gives 12000.
        if (j < n && text.at(j).isDigit()) {
            while (j < n && text.at(j).isDigit())
                ++j;
            i = j;
        }
    }
    bool ok = false;
    const double v = text.mid(start, i - start).toDouble(&ok);
    return ok ? v : 0;
}

QString toText(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return {};
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits in 'g' form, so 0.1 is written as 0.1 rather than its full
        // binary expansion.
        return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return v.toString();
    }
}

double toDouble(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return 0;
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        // The comparison comes after trimming and ignores case, so " true " gives 1.
        if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
            return 1;
        if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0)
            return 0;
        return leadingNumber(t);
    }
    default:
        return v.toDouble();
    }
}

qint32 toInt32(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::Int:
        return v.toInt();
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        // These types go through double so that values past the Int32 range clamp instead of
        // wrapping: the UInt 4000000000 gives 2147483647.
        return realToInt32(double(v.toLongLong()));
    default:
        return realToInt32(toDouble(v));
    }
}

bool toBool(const QVariant &v)
{
    switch (v.typeId()) {
    case QMetaType::UnknownType:
        return false;
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString: {
        const QString t = v.toString().trimmed();
        if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0)
            return true;
        // An empty string is false. Otherwise the leading number decides: "0.0" is false and
        // "2abc" is true.
        if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0 || t.isEmpty())
            return false;
        return leadingNumber(t) != 0;
    }
    default:
        return toDouble(v) != 0;
    }
}

} // namespace VariantConv
