// The program's dates: the "YYYY-MM-DD HH:MM:SS" date-time texts it reads, the
// fields that roll over, and the short dates it shows.
#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

namespace DateUtils {

// The date a value without a date part falls on: 1904-01-01 00:00:00, local
// time.
QDateTime zeroPoint();

// Reads "YYYY-MM-DD HH:MM:SS" and its shorter forms (date alone, time alone,
// HH:MM; commas, tabs and runs of blanks as separators; only the first and
// last words count). `date` (when given) is reset to the zero point and then
// set from the text. True when a date part or a time part was found. Fields
// are not range-checked: out-of-range values roll over into the next unit.
bool ParseStdDateTime(const QString &text, QDateTime *date);

// The local date-time of the fields, none range-checked: a field beyond its
// range rolls over into the next unit (month 13 is January of the next year,
// day 0 the last day of the month before); year 0 is the year before year 1.
// A time that a change to daylight saving skips moves forward by the gap.
QDateTime dateTimeFromFields(qint64 year, qint64 month, qint64 day, qint64 hour, qint64 minute, qint64 second);

// The date of the text, or an invalid QDateTime when ParseStdDateTime finds
// neither a date nor a time.
QDateTime DateForString(const QString &text);

// The locale's short date with its four-digit year, when it has one, cut to
// two digits ("10/28/2009" gives "10/28/09").
QString veryShortDate(const QDateTime &date, const QLocale &locale = QLocale::system());
// The same on a short date text already made.
QString shortenYear(const QString &shortDate, int year);

} // namespace DateUtils
