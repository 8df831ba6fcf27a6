/*
 * Implements the shared table of remote names: entries live in a deque so their addresses stay
 * fixed, and a folded-name index maps names to their places in it.
 */
#include "session/remotenames.h"

const RemoteNames::Entry *RemoteNames::find(QStringView remote, quint32 remoteHash) const
{
    const qsizetype at = m_index.find(remote, remoteHash, [this](qsizetype i) { return QStringView(m_entries[size_t(i)].text); });
    return at < 0 ? nullptr : &m_entries[size_t(at)];
}

const RemoteNames::Entry &RemoteNames::add(const QString &remote, quint32 remoteHash)
{
    if (const Entry *known = find(remote, remoteHash))
        return *known;
    m_index.insert(remoteHash, qsizetype(m_entries.size()));
    // m_count grows only here, so spellings added by spelling() share a number without raising
    // size().
    m_entries.push_back(Entry{remote, m_count++});
    return m_entries.back();
}

const RemoteNames::Entry &RemoteNames::spelling(const Entry &entry, const QString &text)
{
    m_entries.push_back(Entry{text, entry.index});
    return m_entries.back();
}

constinit const RemoteNames::Entry RemoteNames::s_none{};
