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

// The students of an export's text, in file order, as a system of `type`
// (StudentRoster::SystemType) writes them.
QList<Student> parse(qint32 type, const QString &text);

// The text of an export file: byte-order mark detected, and a file that is
// not UTF-8 taken one character per byte (Windows-1252), as older systems
// wrote them. The Desire2Learn export is taken as its bytes stand, without
// looking for a mark (see ReadD2LRoster).
QString readExport(qint32 type, const QString &path);

// A cell trimmed, with every blank inside it written "_".
QString namePart(const QString &cell);

} // namespace RosterExports

namespace StudentRoster {

// The WebCT column map of a header line: "First", "Last" and "User" always,
// "Email" when a heading named it.
Dictionary fieldPositions(const QString &header);
// The Desire2Learn export's whole text, trimmed; no byte-order-mark
// detection. Empty when the file is missing, unreadable or blank.
QString ReadD2LRoster(const QString &path);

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
