// The rules of roll call, apart from its window: roster students without a
// remote pass through three lanes (name; first letter; second letter), a
// student binds a remote by pressing the two letters in turn, and a bound
// remote is freed by two presses of D. The roll-call window owns one of these,
// drives its advance from the lane drawing and hands it every press.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

class RollCall
{
public:
    // Rows drawn per lane (each list also keeps an unused entry 0).
    static constexpr int kLaneOneRows = 9;
    static constexpr int kLaneTwoRows = 5;
    static constexpr int kLaneThreeRows = 5;
    // A D confirmation lasts this many ticks; its second D counts after the
    // first 30.
    static constexpr qint64 kConfirmTicks = 300;
    static constexpr qint64 kConfirmGapTicks = 30;

    // Remote -> student of an accepted first press. A student's remote is the
    // first of the remotes pre-registered to them, in the order they were.
    class Preregistrations
    {
    public:
        QString value(const QString &remote) const;
        bool contains(const QString &remote) const;
        void setValue(const QString &remote, const QString &student);
        void remove(const QString &remote);
        void clear();
        qsizetype count() const { return m_byRemote.size(); }
        // The first remote pre-registered to the student, or the empty text.
        QString remoteFor(const QString &student) const;

    private:
        struct Entry
        {
            QString remote;
            QString student;
        };
        QHash<QString, Entry> m_byRemote;        // folded remote
        QHash<QString, QStringList> m_byStudent; // folded student -> remotes
    };

    RollCall();

    // The lanes. A row is the student ID, the stored name and, in lanes two
    // and three, the first and second letter, joined by NUL characters; a
    // blank row is empty. Entry 0 is never used; entry 1 is a lane's bottom.
    QStringList listOne;   // 10 entries
    QStringList listTwo;   // 6 entries
    QStringList listThree; // 6 entries
    // Roster position of the student last fed into lane one; counts on over
    // the blank rows after the last student; -1 starts the roster again.
    qint32 studentIndex = -1;
    // Rows that moved into lane two, and into lane three plus 1: their
    // letters.
    qint32 keyOneIter = 0;
    qint32 keyTwoIter = 1;
    Preregistrations preregister;
    // The running D confirmation: its remote and the tick it ends.
    QString clearID;
    qint64 clearTimeout = 0;
    // Students whose display text collides with another's.
    QStringList dupeList;

    // Field n (from 1) of a row; the empty text past its last field.
    static QString rowField(const QString &row, int n);

    // Advances every lane by one row: the bottom row of each lane moves to
    // the top of the next and takes its letter; the next student without a
    // remote enters lane one.
    void moveDownOne();
    // How a student is shown, by the setting "CLASSREGISTRATION".
    // `withoutSuffix` leaves out the ID that tells colliding names apart.
    QString listDisplayStr(const QString &id, bool withoutSuffix) const;
    // Fills dupeList from the roster with the setting now in force.
    void findDuplicateDisplayNames();

    // One press of a remote (button 1..5 for A..E). Returns the text the
    // window's clear label is to show when the press changes it.
    std::optional<QString> processVote(qint32 button, const QString &remoteID);
    bool needsSecondVote(const QString &studentID) const;
    QString studentIDForFirstVote(const QString &letter) const;
    QString secondVoteForStudentID(const QString &studentID) const;
    QString preregisteredRemoteID(const QString &studentID) const;

    // The text shown when a student's second remote is refused.
    static QString alreadyRegisteredText(const QString &studentID);

private:
    QSet<QString> m_dupes; // folded IDs of dupeList
};
