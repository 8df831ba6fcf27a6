// The program's key/value table: keys compare without regard to letter case,
// values are variants, and entries keep the order in which they were first
// added so that listings (error reports, saved files) are stable.
//
// A table can also be a row of texts laid out by a shape shared with other
// rows (the records of a CSV file): the texts are kept as one block of UTF-8
// and each value is made when it is read, so a file of a million records
// costs little more than its own bytes. Such a table turns into an ordinary
// one, invisibly, as soon as it is changed or its entries are listed.
#pragma once

#include <QByteArray>
#include <QExplicitlySharedDataPointer>
#include <QHash>
#include <QList>
#include <QSharedData>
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

    // The keys of a row: field k is named names[k]; a later name equal to an
    // earlier one (without regard to case) takes its place, as setValue does.
    class RowShape : public QSharedData
    {
    public:
        explicit RowShape(const QStringList &names);
        qsizetype fieldCount() const { return m_fieldCount; }

    private:
        friend class Dictionary;
        struct Key
        {
            QString key;      // as first written
            qsizetype field;  // the field whose text is its value
        };
        qsizetype m_fieldCount = 0;
        QList<Key> m_keys;              // in the order of first appearance
        QHash<QString, qsizetype> m_index; // folded key -> m_keys index
    };
    using RowShapePtr = QExplicitlySharedDataPointer<const RowShape>;

    Dictionary() = default;
    // A row of `shape->fieldCount()` texts: `utf8` holds them one after the
    // other and `ends[k]` is the offset in `utf8` where text k ends.
    static Dictionary fromRow(const RowShapePtr &shape, const quint32 *ends, QByteArrayView utf8);

    bool hasKey(const QString &key) const;
    // The stored value, or `fallback` when the key is absent. Never stores.
    QVariant value(const QString &key, const QVariant &fallback = {}) const;
    // Adds the key or replaces its value; an existing entry keeps the spelling
    // of its key as first written.
    void setValue(const QString &key, const QVariant &value);
    bool remove(const QString &key);
    void clear();

    qsizetype count() const;
    bool isEmpty() const { return count() == 0; }
    QStringList keys() const;
    const QList<Entry> &entries() const;

    bool operator==(const Dictionary &other) const;

private:
    static QString fold(const QString &key) { return key.toCaseFolded(); }
    void reindex();
    bool isRow() const { return m_shape; }
    QString rowText(qsizetype field) const;
    // Turns a row into ordinary entries; the row is dropped.
    void unpack() const;

    mutable QList<Entry> m_entries;
    mutable QHash<QString, qsizetype> m_index;
    // Set for a row: its shape, and the end offsets (quint32 each) followed
    // by the UTF-8 texts, in one block.
    mutable RowShapePtr m_shape;
    mutable QByteArray m_row;
};
