// The course's student roster: student IDs and display names read once from
// the grade-book export of the course's course management system, kept sorted
// by name for the rest of the run. Also which system the course uses, where
// its export lies, which exports the course folder holds, the check that warns
// about a missing export, and three small text tests.
#pragma once

#include <QString>
#include <QStringList>

namespace StudentRoster {

// The course management systems, by the number the setting "CMS" selects.
enum SystemType : qint32 {
    TypeGeneral = 0,
    TypeWebCTVista = 1,
    TypeBlackboard6 = 2, // versions 6 to 7.3
    TypeAngel = 3,
    TypeMoodle = 4,
    TypeWebCT4 = 5, // Campus Edition 4.1
    TypeWebCT6 = 6, // Campus Edition 6.1
    TypeBlackboard73 = 7,
    TypeBlackboard8 = 8, // 8 and above
    TypeSakai = 9,
    TypeD2L = 10,
};

// --- The roster ---------------------------------------------------------------
// Every accessor reads the export first while the roster is empty and the
// export has changed since it was last read (another file, system, size or
// change time, or a file that came or went), so an export that yields no
// student is read again once it changes; once a student is in, the roster
// stays as loaded for the run.
qint32 studentCount();
// The ID at a position (from 0); the empty text outside the roster.
QString studentID(qint32 position);
const QStringList &studentIDs();
const QStringList &studentNames();
// The first position whose ID equals `id` (letter case ignored); -1 if none.
qint32 indexOfStudent(const QString &id);
// The stored display name ("family given", blanks inside a part as "_"); the
// empty text for an ID not in the roster.
QString studentName(const QString &id);
// The display name's first word (the family name).
QString studentFirstName(const QString &id);
// The rest of the display name (the given name); for a one-word name, that
// word again.
QString studentLastName(const QString &id);
// The same two parts of a stored display name.
QString firstWordOf(const QString &name);
QString restOf(const QString &name);

// Why roll call has no student to call (the export is missing, unreadable,
// too large, or gives no student with an ID), naming the export, in a
// sentence for the instructor; empty while the roster holds a student with
// an ID. Reads the export as the accessors do.
QString noStudentToCall();

// Reads the export of the current system and appends its students, then
// sorts the roster by name; what it left out for its size is said in the
// action log. The accessors call it; it never clears.
void loadStudentRoster();

// --- The course's system and its export ---------------------------------------
// The system the setting "CMS" names, read afresh at every call.
qint32 type();
// The current system's export in the course folder (it need not exist); the
// empty text while no course folder is known.
QString rosterFile();
// The labels (values of "CMS") of the exports found in the course folder,
// "General" first whenever the folder exists.
QStringList rostersPresent();

// Tells the instructor once per chosen system that its export is missing
// from the course folder and how to put it there (the framework's plain
// message box), then remembers the system in "SystemSettings.txt".
void CheckCMSRoster();
// The system's name as the missing-export message shows it; empty for
// General.
QString systemLabel(qint32 type);
// The two texts CheckCMSRoster may show, for a label and an export file name.
QString wizardMessage(const QString &label);
QString downloadMessage(const QString &label, const QString &fileName);

// --- Text tests (letter case ignored) ------------------------------------------
// True when the first prefix.size() characters of `text` equal `prefix`. The
// empty prefix always matches.
bool startsWith(const QString &text, const QString &prefix);
// The same for the last characters.
bool endsWith(const QString &text, const QString &suffix);
// True when `part` occurs anywhere in `text`.
bool contains(const QString &text, const QString &part);

} // namespace StudentRoster
