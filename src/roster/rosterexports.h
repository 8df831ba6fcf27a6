// The course systems' roster exports: where each system's file lies and how
// its lines become students (an ID and a display name). Parsing is pure, so
// tests and benchmarks read texts without touching the roster itself.
//
// A line that is shorter than a column its header named reads that column's
// cell as empty: every position below is checked against the line it reads.
#pragma once

#include "support/dictionary.h"

#include <QList>
#include <QString>

namespace RosterExports {

struct Student
{
    QString id;
    QString name;
    bool operator==(const Student &) const = default;
};

// Bounds far above any real class (thousands of students, names of a few
// hundred characters) and below what would cost the program seconds or
// hundreds of megabytes: an export larger than kMaxExportBytes is not read,
// a line longer than kMaxLineLength characters or a student whose ID or
// display name is longer than kMaxTextLength is left out, and an export of
// more than kMaxStudents students gives none.
inline constexpr qint64 kMaxExportBytes = qint64(16) << 20;
inline constexpr qsizetype kMaxLineLength = 100000;
inline constexpr qsizetype kMaxTextLength = 1000;
inline constexpr qsizetype kMaxStudents = 20000;

// What an export's text gave.
struct Parsed
{
    QList<Student> students; // in file order
    // Lines left out for their size: how many, and the first one's number
    // in the file (from 1) and why, as "is longer than ... characters".
    qsizetype refusedLines = 0;
    qsizetype firstRefusedLine = 0;
    QString firstRefusedWhy;
    // Why the export gives nobody at all although it has rows (too many
    // students, headings too long to read); `students` is then empty.
    QString refused;
};

// The students of an export's text as a system of `type`
// (StudentRoster::SystemType) writes them, within the bounds above.
Parsed parseExport(qint32 type, const QString &text);
// parseExport's students.
QList<Student> parse(qint32 type, const QString &text);

// The text of an export file: byte-order mark detected, and a file that is
// not UTF-8 taken one character per byte (Windows-1252), as older systems
// wrote them. The Desire2Learn export is taken as its bytes stand, without
// looking for a mark (see ReadD2LRoster). Empty, with `why` (when given)
// saying why, when the file is missing, no regular file, a link out of the
// course folder or larger than kMaxExportBytes; an export that is there but
// could not be read is also said in the action log.
QString readExport(qint32 type, const QString &path, QString *why = nullptr);

// A cell trimmed, with every blank inside it written "_".
QString namePart(const QString &cell);

} // namespace RosterExports

namespace StudentRoster {

// The WebCT column map of a header line: "First", "Last" and "User" always,
// "Email" when a heading named it.
Dictionary fieldPositions(const QString &header);
// The Desire2Learn export's whole text, trimmed; no byte-order-mark
// detection. Empty when the file is missing, unreadable, larger than
// RosterExports::kMaxExportBytes or blank (`why` as readExport's).
QString ReadD2LRoster(const QString &path, QString *why = nullptr);

} // namespace StudentRoster

// Each system's export file in the course folder, whether or not it exists.
namespace Angel {
QString RosterFile();
}
namespace Moodle {
QString RosterFile();
}
namespace Sakai {
QString RosterFile();
}
namespace D2L {
QString RosterFile();
}
namespace WebCT_V {
QString RosterFile();
}
namespace WebCT_4 {
QString RosterFile();
}
namespace WebCT_6 {
QString RosterFile();
}
namespace BlackBoard {
QString RosterFile();
// The user name in parentheses in a name cell ("Smith, Anne (asmith)" gives
// "asmith"); empty without a non-empty pair of parentheses.
QString UserName(const QString &cell);
// The display name of a name cell "family,given (user)".
QString FullName(const QString &cell);
} // namespace BlackBoard
