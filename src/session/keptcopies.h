// Files kept outside the course folder: a save the course folder refused
// (read-only, full, gone) writes the session there instead, in the user's
// own data folder (SessionFolder::fallbackPath) or, when that refuses too,
// in a folder of this user's alone in the system's temporary folder
// (SessionFolder::lastResortPath), with a note naming the course folder it
// belongs to. A kept session takes the chart pictures the course folder
// refused with it, and roll call's remote translation table is kept the
// same way. Tallix brings such a copy back into the course folder by
// itself: the session's next save that reaches the course folder holds it
// all, and the next Start or Resume copies back a kept copy that holds all
// the course's file holds and more, also when the course folder has been
// renamed or moved on its own disk since (the copy is then found by what
// tells the folder from any other, which its note records, or, where the
// note cannot tell, by its session). A kept copy that holds something the course's file
// lacks but lacks some of what it holds is never copied over it, nor is
// either file ever replaced by a copy holding less: both stay, and the
// instructor is told; the pictures beside it of polls the course's file
// holds come back all the same. A copy that holds nothing the course's file
// lacks goes once those pictures are back. Votes kept for a course folder
// that is gone, which no course folder claims, are shown to any other
// course opened (a copy made of that folder too, or that folder moved to
// another disk), with the roll-call bindings kept for it, and go back by
// themselves only into their own; taking them in elsewhere is the
// instructor's deliberate choice, never the default. Bindings kept for such
// a folder with no votes waiting are only named.
// Kept places and files are this user's alone (SessionFolder::
// keptPlaceProblem): nothing is taken from any other.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class Lecture;

namespace KeptCopies {

// Where kept bytes went.
struct Kept
{
    // Empty when nowhere took them: they are only in the program's memory.
    QString path;
    // In the system's temporary folder: the user's data folder refused them.
    bool temporary = false;
    // Each place that refused them, with why: "<folder> (<why>)".
    QStringList refusals;
};

// Keeps `bytes`, the course folder's file `name` ("L2603141005.csv",
// "RemoteTranslation.csv") that the course folder refused, and notes the
// course folder it belongs to, with `noteLine` below it when given. `own` is
// the copy this run kept before (or read): it is replaced, or, when the
// bytes now go to another place, removed after them with its pictures
// following; any other kept copy of the same name is never replaced, and
// the bytes take the next free name ("L2603141005-2.csv"). The user's data
// folder is tried first, the temporary folder last.
Kept keep(const QString &name, const QByteArray &bytes, const QString &own, const QString &noteLine = {});

// Where files the course folder refuses would be kept now: the folder (in
// `path`) that takes them, or none, with why each place refuses them.
Kept placeForKeeping();
// "in <folder>" of a place that takes kept files, with why the user's data
// folder does not and that a restart may empty it when it is the temporary
// folder.
QString where(const Kept &place);

// What the instructor is told of `kept`: where `what` ("the session's
// votes") went and that Tallix puts it back `puttingBack` ("with this
// session's next save, or at the next Start or Resume"); or, when nowhere
// took it, that it is only in memory.
QString told(const Kept &kept, const QString &what, const QString &puttingBack);

// Keeps the picture `jpeg`, which the course folder refused as
// `pictureName` ("L2603141005_C2.jpg"), beside the session's kept copy
// `copy`. Where it went; empty, with `error` telling why, when nowhere.
QString keepPicture(const QString &copy, const QString &pictureName, const QByteArray &jpeg, QString *error = nullptr);
// Removes the picture kept beside `copy` for `pictureName`, if any.
void forgetPicture(const QString &copy, const QString &pictureName);

// The course's file now holds all that the kept copy `path` held: its
// pictures go into the course's SessionData folder, then the copy and its
// note are removed. False, with the copy and the pictures not yet back left
// where they are, when a picture could not go back.
bool drop(const QString &path);

// A kept copy of the course's remote translation table, and the
// fingerprint (KeptCopies::fingerprint) of the course's table the kept one
// was made from.
struct KeptTable
{
    QString path;
    QByteArray base;
};
// The fingerprint of a table file's bytes that a kept table's note records
// ("none" for no file).
QByteArray fingerprint(const QByteArray *bytes);
// The kept copies of this course's remote translation table: those whose
// note names this course folder, or was written for it under another name;
// and, where the note cannot tell which folder it was written for, those
// whose course folder is gone and that were made from the table the course
// folder holds now (`courseBase`), or while a session was open of which the
// course folder holds a file: the same course, moved or renamed. Oldest
// first.
QList<KeptTable> keptTables(const QByteArray &courseBase);

// Marks the course folder's file `name` as held by the program's memory
// alone (its last save was refused everywhere), or no longer.
void setOnlyInMemory(const QString &name, bool only);
// What the files whose last save nothing took hold, in words ("the votes
// of session L2603141005"): it is lost when the program ends.
QStringList onlyInMemory();

// What Start and Resume found among the kept copies of this course's
// sessions.
struct Settled
{
    // What the instructor is told; empty when there is nothing to tell.
    QString message;
    // Sessions whose kept copy holds all the course's file holds and more,
    // but could not go back (the course folder cannot be written): session
    // ID -> that copy. Resume goes on from it.
    QHash<QString, QString> waiting;
};

// Brings back every kept copy of this course's sessions that holds all its
// course's file holds and more (the course's file and its backup then hold
// the copy's bytes, its pictures follow, and the copy goes), and tells of
// every kept copy that holds something the course's file lacks but could
// not come back; so too for the remote translation table. Roll-call
// bindings kept for a course folder that is gone, which no course folder
// claims and for which no votes wait (those are offered with the votes,
// unclaimed()), are named with where they wait and for which folder; they
// stay there. The current session in memory is left to its own saves.
// Nothing is done while another copy of the program holds the course
// folder.
Settled settle();

// Kept votes no course folder claims: their note names a course folder that
// is gone (moved away, renamed or deleted, or its disk not there), which is
// not this one under another name, so settle() leaves them where they are.
// A course folder that holds a file of their session does not claim them
// when the note tells the folder they were kept for and this is another one
// (a copy made of it, or that folder moved to another disk or restored
// elsewhere, which no disk tells from a copy); only a note that cannot tell
// lets such a file claim them. Votes the course's file held when they were
// kept are not among them: they wait for their own course. Start and Resume
// show them to the course being opened, one offer for each course folder
// they were kept for, with the roll-call bindings kept for that folder that
// no course folder claims either; leaving them is the default.
struct Offer
{
    // What the instructor is asked: where the votes and bindings wait, of
    // which sessions, and for which course folder.
    QString message;
    // That course folder.
    QString keptFor;
    // The kept copies offered, and "session <ID> in <copy>" for each.
    QStringList copies;
    QStringList sessions;
    // The kept roll-call tables offered with them.
    QStringList tables;
};
QList<Offer> unclaimed();
// Takes the kept copies and tables of `offer` in as this course's: their
// notes name this course folder from now on, so that settle() brings them
// back (the bindings joining the course's as kept bindings of its own do),
// or Resume goes on from them while the folder refuses. False, with `why`,
// when a note could not be written; every note is then as it was.
bool takeIn(const Offer &offer, QString *why = nullptr);
// Where the votes and bindings of `offers`, left where they are, wait, for
// the instructor: "session L2603141005 in <copy> and the roll-call bindings
// (2 bindings in <table>), kept for <course folder>", one for each offer.
QString stillWaiting(const QList<Offer> &offers);

// The session Resume goes on with: the most recent one, of the course folder
// or of `settled.waiting`, read from the kept copy when it is waiting there;
// nullptr when there is none.
std::shared_ptr<Lecture> mostRecentLecture(const Settled &settled);

} // namespace KeptCopies
