/*
 * Keeps a table either as ordinary entries with a hash from folded key to entry position, or as a
 * row: a shared RowShape plus one byte block holding the field end offsets followed by the UTF-8
 * texts. Reads in row form go through the shape's index and decode one field at a time with
 * rowText. Any change, and any call to entries(), first runs unpack, which turns the row into
 * ordinary entries and drops the shape and the block for good. After that, every call takes the
 * entry path.
 */
#include "support/dictionary.h"

#include <QStringDecoder>

#include <cstring>

// m_fieldCount counts every name, duplicates included, because the row always stores that many end
// offsets. Only m_keys shrinks when names repeat.
Dictionary::RowShape::RowShape(const QStringList &names)
    : m_fieldCount(names.size())
{
    for (qsizetype k = 0; k < names.size(); ++k) {
        const QString folded = names.at(k).toCaseFolded();
        const auto it = m_index.constFind(folded);
        if (it != m_index.constEnd()) {
            // A repeated name keeps the first key's spelling and position but points it at the
            // later field. For names "Name", "Age", "name", the key "Name" reads field 2, and the
            // row has 2 keys over 3 fields.
            m_keys[*it].field = k;
            continue;
        }
        m_index.insert(folded, m_keys.size());
        m_keys.append({names.at(k), k});
    }
}

Dictionary Dictionary::fromRow(const RowShapePtr &shape, const quint32 *ends, QByteArrayView utf8)
{
    Dictionary d;
    const qsizetype n = shape->fieldCount();
    // The head is one quint32 per field. With 3 fields it takes 12 bytes, and the texts start at
    // byte 12 of m_row.
    const qsizetype head = n * qsizetype(sizeof(quint32));
    d.m_row = QByteArray(head + utf8.size(), Qt::Uninitialized);
    if (n > 0)
        std::memcpy(d.m_row.data(), ends, size_t(head));
    if (!utf8.isEmpty())
        std::memcpy(d.m_row.data() + head, utf8.data(), size_t(utf8.size()));
    d.m_shape = shape;
    return d;
}

QString Dictionary::rowText(qsizetype field) const
{
    const qsizetype head = m_shape->fieldCount() * qsizetype(sizeof(quint32));
    quint32 end = 0;
    quint32 start = 0;
    // A field runs from the previous field's end, or from 0 for field 0, to its own end. For the
    // texts "ab", "", "cde", ends is {2,2,5}, so field 2 decodes bytes 2..5 of the text part and
    // field 1 is empty.
    std::memcpy(&end, m_row.constData() + field * qsizetype(sizeof(quint32)), sizeof end);
    // memcpy is used rather than a cast because the offsets in a QByteArray need not be aligned
    // for quint32.
    if (field > 0)
        std::memcpy(&start, m_row.constData() + (field - 1) * qsizetype(sizeof(quint32)), sizeof start);
    // A text may begin with U+FEFF, which fromUtf8 would drop.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return utf8.decode(QByteArrayView(m_row.constData() + head + start, qsizetype(end - start)));
}

void Dictionary::unpack() const
{
    // Once unpacked, m_shape is null, so further calls return here and the entries made earlier
    // stay as they are.
    if (!isRow())
        return;
    QList<Entry> entries;
    entries.reserve(m_shape->m_keys.size());
    for (const RowShape::Key &k : m_shape->m_keys)
        entries.append({k.key, rowText(k.field)});
    m_entries = std::move(entries);
    // The shape's index maps folded keys to m_keys positions, and the entries were appended in
    // that order, so the same index serves the entries.
    m_index = m_shape->m_index;
    m_shape.reset();
    m_row = QByteArray();
}

bool Dictionary::hasKey(const QString &key) const
{
    if (isRow())
        return m_shape->m_index.contains(fold(key));
    return m_index.contains(fold(key));
}

QVariant Dictionary::value(const QString &key, const QVariant &fallback) const
{
    if (isRow()) {
        const auto it = m_shape->m_index.constFind(fold(key));
        return it == m_shape->m_index.constEnd() ? fallback : QVariant(rowText(m_shape->m_keys.at(*it).field));
    }
    const auto it = m_index.constFind(fold(key));
    return it == m_index.constEnd() ? fallback : m_entries.at(*it).value;
}

void Dictionary::setValue(const QString &key, const QVariant &value)
{
    unpack();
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
    // removeAt shifts every later entry down by one. That makes every index past the removed one
    // stale, so reindex rebuilds the whole hash.
    unpack();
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
    m_shape.reset();
    m_row = QByteArray();
}

qsizetype Dictionary::count() const
{
    return isRow() ? m_shape->m_keys.size() : m_entries.size();
}

QStringList Dictionary::keys() const
{
    QStringList result;
    if (isRow()) {
        for (const RowShape::Key &k : m_shape->m_keys)
            result.append(k.key);
        return result;
    }
    result.reserve(m_entries.size());
    for (const Entry &e : m_entries)
        result.append(e.key);
    return result;
}

const QList<Dictionary::Entry> &Dictionary::entries() const
{
    unpack();
    return m_entries;
}

bool Dictionary::operator==(const Dictionary &other) const
{
    if (count() != other.count())
        return false;
    // Keys are matched without regard to case, and order does not matter. A row's values are
    // strings, so they equal an ordinary table's values only as far as QVariant comparison allows.
    for (const QString &key : keys()) {
        if (!other.hasKey(key) || other.value(key) != value(key))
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
