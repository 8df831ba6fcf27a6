#include "support/dictionary.h"

bool Dictionary::hasKey(const QString &key) const
{
    return m_index.contains(fold(key));
}

QVariant Dictionary::value(const QString &key, const QVariant &fallback) const
{
    const auto it = m_index.constFind(fold(key));
    return it == m_index.constEnd() ? fallback : m_entries.at(*it).value;
}

void Dictionary::setValue(const QString &key, const QVariant &value)
{
    const QString folded = fold(key);
    const auto it = m_index.constFind(folded);
    if (it != m_index.constEnd()) {
        m_entries[*it].value = value;
        return;
    }
    m_index.insert(folded, m_entries.size());
    m_entries.append({key, value});
}

bool Dictionary::remove(const QString &key)
{
    const auto it = m_index.constFind(fold(key));
    if (it == m_index.constEnd())
        return false;
    m_entries.removeAt(*it);
    reindex();
    return true;
}

void Dictionary::clear()
{
    m_entries.clear();
    m_index.clear();
}

QStringList Dictionary::keys() const
{
    QStringList result;
    result.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        result.append(e.key);
    return result;
}

bool Dictionary::operator==(const Dictionary &other) const
{
    if (count() != other.count())
        return false;
    for (const Entry &e : m_entries) {
        if (!other.hasKey(e.key) || other.value(e.key) != e.value)
            return false;
    }
    return true;
}

void Dictionary::reindex()
{
    m_index.clear();
    for (qsizetype i = 0; i < m_entries.size(); ++i)
        m_index.insert(fold(m_entries.at(i).key), i);
}
