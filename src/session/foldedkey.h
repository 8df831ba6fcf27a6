// Texts as lookup keys without regard to letter case, without making a
// folded copy: the session's per-vote lookups of remotes stay O(1), allocate
// nothing and touch no reference counts.
#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <vector>

namespace FoldedKey {

inline char16_t fold(char16_t c)
{
    if (c < 0x80)
        return (c >= u'A' && c <= u'Z') ? char16_t(c | 0x20) : c;
    return QChar(c).toCaseFolded().unicode();
}

inline bool equal(QStringView a, QStringView b) noexcept
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i] != b[i] && fold(a[i].unicode()) != fold(b[i].unicode()))
            return false;
    }
    return true;
}

// The text as equal() sees it: two texts are equal() exactly when their
// folded() texts are the same. Each letter is folded on its own and never
// into two (a sharp s stays one, a dotless i is no i), so texts that differ
// in a letter, not only in its case, stay apart. For the parts of the
// program that must tell IDs apart as the session tells its participants
// apart.
inline QString folded(QStringView text)
{
    QString out(text.size(), Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    for (const QChar c : text)
        *to++ = fold(c.unicode());
    return out;
}

inline quint32 hash(QStringView text) noexcept
{
    // FNV-1a over the folded UTF-16 units.
    quint32 h = 2166136261u;
    for (QChar c : text) {
        h ^= fold(c.unicode());
        h *= 16777619u;
    }
    return h;
}

// An index over texts kept elsewhere (a list of records, a list of IDs): it
// maps a text, letter case ignored, to its position in that list. The owner
// hands in a function that gives the text at a position, so the index holds
// no copies.
class Index
{
public:
    template <class TextAt>
    qsizetype find(QStringView key, TextAt textAt) const
    {
        return find(key, hash(key), textAt);
    }

    // As above with the key's hash already worked out, for a key looked up
    // in many indexes.
    template <class TextAt>
    qsizetype find(QStringView key, quint32 h, TextAt textAt) const
    {
        if (m_slots.empty())
            return -1;
        for (size_t i = h & m_mask;; i = (i + 1) & m_mask) {
            const Slot &s = m_slots[i];
            if (s.position < 0)
                return -1;
            if (s.hash == h && equal(textAt(s.position), key))
                return s.position;
        }
    }

    // Adds `key` (not yet in the index) at `position`.
    void insert(QStringView key, qsizetype position) { insert(hash(key), position); }
    void insert(quint32 keyHash, qsizetype position)
    {
        if (2 * (m_count + 1) > m_slots.size())
            grow();
        place(Slot{keyHash, position});
        ++m_count;
    }

    void clear()
    {
        m_slots.clear();
        m_mask = 0;
        m_count = 0;
    }
    qsizetype size() const { return m_count; }

private:
    struct Slot
    {
        quint32 hash = 0;
        qsizetype position = -1;
    };

    void place(const Slot &slot)
    {
        size_t i = slot.hash & m_mask;
        while (m_slots[i].position >= 0)
            i = (i + 1) & m_mask;
        m_slots[i] = slot;
    }

    void grow()
    {
        std::vector<Slot> old;
        old.swap(m_slots);
        const size_t capacity = old.empty() ? 16 : old.size() * 2;
        m_slots.assign(capacity, Slot{});
        m_mask = capacity - 1;
        for (const Slot &s : old) {
            if (s.position >= 0)
                place(s);
        }
    }

    std::vector<Slot> m_slots;
    size_t m_mask = 0;
    size_t m_count = 0;
};

} // namespace FoldedKey
