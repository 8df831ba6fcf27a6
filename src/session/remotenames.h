// The remotes of one session named once: every poll of a session keeps its
// records by a small number from one table of names shared by all its polls,
// so a record holds no text of its own, a session read from its file looks
// each remote up once per row instead of once per poll, and freeing a
// session frees a few arrays rather than a string per record.
#pragma once

#include "session/foldedkey.h"

#include <QString>
#include <QStringView>
#include <deque>

class RemoteNames
{
public:
    // One remote's name and its number in the table. Entries never move, so
    // records may point at them for the table's lifetime.
    struct Entry
    {
        QString text;
        qint32 index = -1;
    };

    // The entry of `remote` (letter case ignored), or nullptr.
    const Entry *find(QStringView remote, quint32 remoteHash) const;
    const Entry *find(QStringView remote) const { return find(remote, FoldedKey::hash(remote)); }
    // The entry of `remote`, added with this spelling when it has none.
    const Entry &add(const QString &remote, quint32 remoteHash);
    const Entry &add(const QString &remote) { return add(remote, FoldedKey::hash(remote)); }
    // An entry of the same number as `entry` under another spelling of the
    // same remote (another letter case): a poll whose first vote from the
    // remote was spelt so keeps that spelling. Not found by find().
    const Entry &spelling(const Entry &entry, const QString &text);

    // Remotes named so far (spellings not counted); numbers run from 0.
    qint32 size() const { return m_count; }

    // The entry that stands for no remote (an empty name, number -1).
    static const Entry &none() { return s_none; }

private:
    static const Entry s_none;
    std::deque<Entry> m_entries; // named remotes and spellings, in the order added
    FoldedKey::Index m_index;    // folded name -> the entry's place in m_entries
    qint32 m_count = 0;
};

// A record's remote: the text of its table entry, at the cost of a pointer.
// It reads as the QString it names.
class RemoteName
{
public:
    RemoteName()
        : m_entry(&RemoteNames::none())
    {
    }
    explicit RemoteName(const RemoteNames::Entry &entry)
        : m_entry(&entry)
    {
    }

    operator const QString &() const { return m_entry->text; }
    const QString &text() const { return m_entry->text; }
    // The remote's number in its session's table of names.
    qint32 index() const { return m_entry->index; }

    friend bool operator==(const RemoteName &a, const RemoteName &b) { return a.text() == b.text(); }
    friend bool operator==(const RemoteName &a, const QString &b) { return a.text() == b; }
    friend bool operator==(const QString &a, const RemoteName &b) { return a == b.text(); }

private:
    const RemoteNames::Entry *m_entry;
};
