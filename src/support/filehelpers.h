// File helpers the rest of the program calls instead of QFile directly (whole
// reads and writes, appends, folder creation, colour files) and the program's
// reading of "YYYY-MM-DD HH:MM:SS" date-time texts.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QLocale>
#include <QString>

#include <memory>

class QFile;

// An RGB colour with 8 bits per channel; core code holds no QColor.
struct RgbColour
{
    qint32 red = 0;
    qint32 green = 0;
    qint32 blue = 0;

    // Red in bits 16-23, green in 8-15, blue in 0-7.
    quint32 packed() const { return (quint32(red) << 16) | (quint32(green) << 8) | quint32(blue); }
    bool operator==(const RgbColour &) const = default;
};

namespace FolderItemExtensions {

// The whole file as raw bytes; empty when the path is empty, the file is
// missing or cannot be opened.
QByteArray stringData(const QString &path);

// Replaces the file with exactly `bytes` (written whole to a temporary file
// and renamed over the old one), creating missing folders. Returns false when
// nothing could be written; an empty path does nothing.
bool setStringData(const QString &path, const QByteArray &bytes);
bool setStringData(const QString &path, const QString &text); // as UTF-8

// Creates every missing folder on the path to the file, outermost first.
// Returns whether the parent folder exists afterwards.
bool createParent(const QString &path);

// A new, empty file (an existing one is replaced) open for writing, or null
// when it cannot be created. With `createFolders` the path is made first.
std::unique_ptr<QFile> createTextFile(const QString &path, bool createFolders);

// Adds the bytes at the end of the file (created when missing), no line end
// added. Returns false when the file could not be opened or written.
bool appendText(const QString &path, const QByteArray &bytes);
bool appendText(const QString &path, const QString &text); // as UTF-8

// The colour on line `index` (from 1) of a colour file, or of the whole
// trimmed file for an index of 0 or less or beyond the last line: "R,G,B" in
// decimal or "RRGGBB" in hexadecimal. A missing file gives black. Components
// are clamped to 0..255.
RgbColour openAsColor(const QString &path, qint32 index);

} // namespace FolderItemExtensions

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
