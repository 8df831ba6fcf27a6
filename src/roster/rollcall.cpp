/*
 * Keeps roll call's three lanes and the pairing of remotes with students. Each row is one text
 * whose fields are joined by a null character: a row in lane one is ID and name, lane two adds a
 * first letter and lane three a second one. moveDownOne shifts every lane up one row and feeds
 * lane one the next roster student without a remote. processVote reads a press against those
 * lanes: a first letter preregisters the remote, the matching second letter binds it, and D
 * pressed twice on a bound remote frees it. Each lane's index 0 is never read or removed, so rows
 * run from index 1.
 */
#include "roster/rollcall.h"

#include "roster/studentroster.h"
#include "session/foldedkey.h"
#include "session/remotetranslation.h"
#include "support/preferences.h"
#include "support/ticks.h"

namespace {

const QChar kSeparator(QChar::Null);

QString letterFor(qint32 counter)
{
    // Wraps any counter, negative too, onto A to E: 7 gives C and -1 gives E.
    return QString(QChar(u'A' + ((counter % 5) + 5) % 5));
}

bool sameText(const QString &a, const QString &b)
{
    return FoldedKey::equal(a, b);
}

qint32 classRegistration()
{
    return Preferences::PrefsInt(QStringLiteral("CLASSREGISTRATION"), 2);
}

} // namespace

// --- Pre-registrations -----------------------------------------------------------

QString RollCall::Preregistrations::value(const QString &remote) const
{
    // Remotes are looked up by their folded form, so two spellings that fold alike are the same
    // remote.
    const auto it = m_byRemote.constFind(FoldedKey::folded(remote));
    return it == m_byRemote.constEnd() ? QString() : it->student;
}

bool RollCall::Preregistrations::contains(const QString &remote) const
{
    return m_byRemote.contains(FoldedKey::folded(remote));
}

// Removing first keeps one student per remote, while one student may collect several remotes;
// remoteFor returns the earliest that is still listed.
void RollCall::Preregistrations::setValue(const QString &remote, const QString &student)
{
    remove(remote);
    m_byRemote.insert(FoldedKey::folded(remote), {remote, student});
    m_byStudent[FoldedKey::folded(student)].append(remote);
}

void RollCall::Preregistrations::remove(const QString &remote)
{
    const auto it = m_byRemote.find(FoldedKey::folded(remote));
    if (it == m_byRemote.end())
        return;
    // The student's list holds remotes as they were first given, so the stored spelling is what
    // removeOne must match; an emptied list is dropped.
    const QString student = FoldedKey::folded(it->student);
    const QString stored = it->remote;
    m_byRemote.erase(it);
    const auto list = m_byStudent.find(student);
    if (list != m_byStudent.end()) {
        list->removeOne(stored);
        if (list->isEmpty())
            m_byStudent.erase(list);
    }
}

void RollCall::Preregistrations::clear()
{
    m_byRemote.clear();
    m_byStudent.clear();
}

QString RollCall::Preregistrations::remoteFor(const QString &student) const
{
    const auto it = m_byStudent.constFind(FoldedKey::folded(student));
    return it == m_byStudent.constEnd() || it->isEmpty() ? QString() : it->constFirst();
}

// --- Lanes ----------------------------------------------------------------------------

RollCall::RollCall()
    : listOne(kLaneOneRows + 1)
    , listTwo(kLaneTwoRows + 1)
    , listThree(kLaneThreeRows + 1)
{
}

// Fields count from 1: for "S1", "Ann", "B" joined by the separator, field 3 is "B" and field 4 is
// empty.
QString RollCall::rowField(const QString &row, int n)
{
    qsizetype start = 0;
    for (int field = 1; field < n; ++field) {
        const qsizetype end = row.indexOf(kSeparator, start);
        if (end < 0)
            return {};
        start = end + 1;
    }
    const qsizetype end = row.indexOf(kSeparator, start);
    return row.mid(start, end < 0 ? -1 : end - start);
}

void RollCall::moveDownOne()
{
    // A student leaving lane one takes the next first letter; empty rows take none, so letters run
    // on only over named rows.
    if (!listOne.at(1).isEmpty()) {
        listTwo.append(listOne.at(1) + kSeparator + letterFor(keyOneIter));
        ++keyOneIter;
    } else {
        listTwo.append(QString());
    }
    listOne.removeAt(1);

    if (!listTwo.at(1).isEmpty()) {
        listThree.append(listTwo.at(1) + kSeparator + letterFor(keyTwoIter));
        ++keyTwoIter;
    } else {
        listThree.append(QString());
    }
    listTwo.removeAt(1);
    // Lane three gains one row and loses its top one, so its length stays the same.
    listThree.removeAt(1);

    // Students who have a remote are passed over.
    const qint32 count = StudentRoster::studentCount();
    ++studentIndex;
    while (studentIndex < count
           && !RemoteTranslation::remoteForStudent(StudentRoster::studentID(studentIndex)).isEmpty())
        ++studentIndex;

    // Past the roster's end, empty rows go on feeding lane one until the last student has crossed
    // all three lanes. Only then does the index go back to -1, so the next step starts again at
    // student 0 and every earlier preregistration is dropped.
    if (studentIndex < count) {
        const QString id = StudentRoster::studentID(studentIndex);
        listOne.append(id + kSeparator + StudentRoster::studentName(id));
        return;
    }
    listOne.append(QString());
    // The last student has left the column before the roster starts again:
    // a new cycle, whose letters belong to new first presses.
    if (count + kLaneOneRows + kLaneTwoRows + kLaneThreeRows < studentIndex) {
        studentIndex = -1;
        preregister.clear();
    }
}

QString RollCall::listDisplayStr(const QString &id, bool withoutSuffix) const
{
    if (id.isEmpty())
        return {};
    const QString family = StudentRoster::studentFirstName(id);
    const QString given = StudentRoster::studentLastName(id);
    // The setting defaults to 2. Case 0 gives "first, last" with ". ID" added only for colliding
    // names. Case 2 gives "first, X. ID", where X is the trimmed last name's first character, or
    // "first, ID" when that is blank. Any other value shows the ID alone.
    switch (classRegistration()) {
    case 0: {
        QString text = family + QStringLiteral(", ") + given;
        if (!withoutSuffix && m_dupes.contains(FoldedKey::folded(id)))
            text += QStringLiteral(". ") + id;
        return text;
    }
    case 2: {
        const QString trimmed = given.trimmed();
        if (!trimmed.isEmpty())
            return family + QStringLiteral(", ") + trimmed.at(0) + QStringLiteral(". ") + id;
        return family + QStringLiteral(", ") + id;
    }
    default:
        return id;
    }
}

// Texts are compared without the ID suffix, so two students who show the same name both land in
// dupeList. The first of them is added once, when the second turns up, and students with an empty
// ID are skipped.
void RollCall::findDuplicateDisplayNames()
{
    dupeList.clear();
    m_dupes.clear();
    QHash<QString, QString> firstWithText; // folded display text -> ID
    const qint32 count = StudentRoster::studentCount();
    for (qint32 i = 0; i < count; ++i) {
        const QString id = StudentRoster::studentID(i);
        if (id.isEmpty())
            continue;
        const QString text = FoldedKey::folded(listDisplayStr(id, true));
        const auto seen = firstWithText.constFind(text);
        if (seen == firstWithText.constEnd()) {
            firstWithText.insert(text, id);
            continue;
        }
        // dupeList is searched as a list would be, letter case ignored.
        if (!m_dupes.contains(FoldedKey::folded(*seen))) {
            dupeList.append(*seen);
            m_dupes.insert(FoldedKey::folded(*seen));
        }
        dupeList.append(id);
        m_dupes.insert(FoldedKey::folded(id));
    }
}

// --- Presses ----------------------------------------------------------------------------

bool RollCall::needsSecondVote(const QString &studentID) const
{
    // A student still in lane three can give their second letter; once the row leaves lane three,
    // the same press counts as a first letter again.
    for (qsizetype i = 1; i < listThree.size(); ++i) {
        if (sameText(rowField(listThree.at(i), 1), studentID))
            return true;
    }
    return false;
}

QString RollCall::studentIDForFirstVote(const QString &letter) const
{
    for (qsizetype i = 1; i < listTwo.size(); ++i) {
        if (sameText(rowField(listTwo.at(i), 3), letter))
            return rowField(listTwo.at(i), 1);
    }
    return {};
}

QString RollCall::secondVoteForStudentID(const QString &studentID) const
{
    for (qsizetype i = 1; i < listThree.size(); ++i) {
        if (sameText(rowField(listThree.at(i), 1), studentID))
            return rowField(listThree.at(i), 4);
    }
    return {};
}

QString RollCall::preregisteredRemoteID(const QString &studentID) const
{
    return preregister.remoteFor(studentID);
}

QString RollCall::alreadyRegisteredText(const QString &studentID)
{
    return studentID + QStringLiteral(" already registered!");
}

std::optional<QString> RollCall::processVote(qint32 button, const QString &remoteID)
{
    const QString student = RemoteTranslation::studentForRemote(remoteID);
    // Buttons 1 to 5 give letters A to E, so button 4 is D.
    const QString letter(QChar(char16_t(64 + button)));

    if (student.isEmpty()) {
        const QString first = preregister.value(remoteID);
        // The first press stays stored until the student leaves lane three, another first press
        // replaces it or a cycle ends.
        if (!first.isEmpty() && needsSecondVote(first)) {
            if (!sameText(letter, secondVoteForStudentID(first)))
                return std::nullopt; // the first press stays accepted
            // Two remotes voting as one student would count that student
            // twice: a student who has a remote keeps it until it is freed.
            if (!RemoteTranslation::remoteForStudent(first).isEmpty()) {
                preregister.remove(remoteID);
                const qint64 now = Ticks::now();
                // Setting clearTimeout times the shown text without starting a D confirmation; a
                // live pending D keeps its own time.
                if (clearID.isEmpty() || clearTimeout < now) {
                    clearID.clear();
                    clearTimeout = now + kConfirmTicks;
                }
                return alreadyRegisteredText(first);
            }
            RemoteTranslation::updateRemote(remoteID, first);
            return std::nullopt;
        }
        const QString chosen = studentIDForFirstVote(letter);
        // A letter that no row in lane two shows is ignored.
        if (!chosen.isEmpty())
            preregister.setValue(remoteID, chosen);
        return std::nullopt;
    }

    if (letter != QLatin1String("D"))
        return std::nullopt;
    const qint64 now = Ticks::now();
    // With nothing pending, or the pending D expired, this press starts a confirmation and returns
    // the name to be shown.
    if (clearID.isEmpty() || clearTimeout < now) {
        clearID = remoteID;
        clearTimeout = now + kConfirmTicks;
        return student;
    }
    // The first D came at clearTimeout minus kConfirmTicks, so for a first press at 1000 the
    // second must come after 1000 plus kConfirmGapTicks and before the timeout. A press that is
    // too soon, or from another remote while one is pending, changes nothing.
    if (sameText(clearID, remoteID) && clearTimeout - kConfirmTicks < now - kConfirmGapTicks) {
        clearID.clear();
        RemoteTranslation::freeRemote(remoteID);
        preregister.remove(remoteID);
        return student + QStringLiteral(" cleared!");
    }
    return std::nullopt;
}
