// The program's key/value table: keys compare without regard to letter case,
// values are variants, and entries keep the order in which they were first
// added so that listings (error reports, saved files) are stable.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class Dictionary
{
public:
    struct Entry
    {
        QString key;
        QVariant value;
    };

    bool hasKey(const QString &key) const;
    // The stored value, or `fallback` when the key is absent. Never stores.
    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    // Adds the key or replaces its value; an existing entry keeps the spelling
    // of its key as first written.
    void setValue(const QString &key, const QVariant &value);
    bool remove(const QString &key);
    void clear();

    qsizetype count() const { return m_entries.size(); }
    bool isEmpty() const { return m_entries.isEmpty(); }
    QStringList keys() const;
    const QList<Entry> &entries() const { return m_entries; }

    bool operator==(const Dictionary &other) const;

private:
    static QString fold(const QString &key) { return key.toCaseFolded(); }
    void reindex();

    QList<Entry> m_entries;
    QHash<QString, qsizetype> m_index;
};
