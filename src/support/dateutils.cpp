#include "support/dateutils.h"

#include "support/variantconv.h"

#include <QStringList>

#include <algorithm>

namespace DateUtils {

namespace {

qint32 fieldValue(const QStringList &fields, int i)
{
    return i < fields.size() ? VariantConv::realToInt32(VariantConv::leadingNumber(fields.at(i))) : 0;
}

// The date of year/month/day with months and days beyond their range rolled
// over into the next unit (month 13 is January of the next year, day 0 the
// last day of the month before). Year 0 is the year before year 1.
QDate rolledDate(qint64 year, qint64 month, qint64 day)
{
    year = std::clamp<qint64>(year, -9999, 9999);
    month = std::clamp<qint64>(month, -120000, 120000);
    day = std::clamp<qint64>(day, -3650000, 3650000);
    const int qtYear = year <= 0 ? int(year) - 1 : int(year); // QDate has no year 0
    return QDate(qtYear, 1, 1).addMonths(int(month - 1)).addDays(day - 1);
}

} // namespace

QDateTime zeroPoint()
{
    return QDateTime(QDate(1904, 1, 1), QTime(0, 0));
}

bool ParseStdDateTime(const QString &text, QDateTime *date)
{
    QString t = text.trimmed();
    for (QChar &c : t) {
        if (c == u'\t' || c == u'\n' || c == u'\r' || c == u',')
            c = u' ';
    }
    while (t.contains(QStringLiteral("  ")))
        t.replace(QStringLiteral("  "), QStringLiteral(" "));
    t = t.trimmed();

    const QStringList words = t.split(u' ');
    const QString datePart = words.first().trimmed();
    const QString timePart = words.last().trimmed();
    const bool dateValid = datePart.size() == 10 && datePart.count(u'-') == 2;
    const qsizetype colons = timePart.count(u':');
    const bool timeValid = timePart.size() >= 2 && timePart.size() <= 8 && (colons == 1 || colons == 2);

    const QDateTime zero = zeroPoint();
    qint64 year = zero.date().year(), month = zero.date().month(), day = zero.date().day();
    qint64 hour = 0, minute = 0, second = 0;
    if (dateValid) {
        const QStringList f = datePart.split(u'-');
        year = fieldValue(f, 0);
        month = fieldValue(f, 1);
        day = fieldValue(f, 2);
    }
    if (timeValid) {
        const QStringList f = timePart.split(u':');
        hour = fieldValue(f, 0);
        minute = fieldValue(f, 1);
        second = fieldValue(f, 2);
    }

    if (date)
        *date = dateTimeFromFields(year, month, day, hour, minute, second);
    return dateValid || timeValid;
}

QDateTime dateTimeFromFields(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second)
{
    hour = std::clamp<qint64>(hour, -100000000, 100000000);
    minute = std::clamp<qint64>(minute, -100000000, 100000000);
    second = std::clamp<qint64>(second, -100000000, 100000000);
    const qint64 seconds = hour * 3600 + minute * 60 + second;
    qint64 extraDays = seconds / 86400;
    qint64 rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --extraDays;
    }
    const QDate d = rolledDate(year, month, day + extraDays);
    QDateTime result(d, QTime(0, 0).addSecs(int(rest)));
    // A wall-clock time that a change to daylight saving skips (02:30 when
    // the clock goes from 02:00 to 03:00) is read with the offset in force
    // before the change, as if the clock had not been put forward yet: it
    // moves forward by the length of the gap (03:30), never back.
    if (!result.isValid()) {
        const qint64 wall = QDateTime(d, QTime(0, 0).addSecs(int(rest)), Qt::UTC).toSecsSinceEpoch();
        const int offsetBefore = QDateTime::fromSecsSinceEpoch(wall - 86400).offsetFromUtc();
        result = QDateTime::fromSecsSinceEpoch(wall - offsetBefore);
    }
    return result;
}

QDateTime DateForString(const QString &text)
{
    QDateTime result;
    return ParseStdDateTime(text, &result) ? result : QDateTime();
}

QString shortenYear(const QString &shortDate, int year)
{
    const QString full = QString::number(year);
    const qsizetype at = shortDate.indexOf(full);
    if (at < 0)
        return shortDate;
    QString result = shortDate;
    result.replace(at, full.size(), full.right(2));
    return result;
}

QString veryShortDate(const QDateTime &date, const QLocale &locale)
{
    return shortenYear(locale.toString(date.date(), QLocale::ShortFormat), date.date().year());
}

} // namespace DateUtils
