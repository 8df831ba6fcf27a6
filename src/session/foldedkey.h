// Texts as lookup keys without regard to letter case, without making a
// folded copy: the session's per-vote lookups of remotes stay O(1), allocate
// nothing and touch no reference counts.
#pragma once

#include <QChar>
#include <QString>
#include <QStringView>
#include <vector>

namespace FoldedKey {

// The one rule by which the program tells IDs apart (the session's rows,
// browser students, the roster and roll call): letter by letter on whole
// characters, each folded on its own and never into two. A sharp s stays one
// letter, not "ss" (the capital sharp s is the small one); a dotless i is no
// i, nor a dotted capital I an i; a final sigma is a sigma, a capital DZ
// digraph the small one, a fullwidth capital the fullwidth small letter; and
// letters beyond the Basic Multilingual Plane (Deseret, Osage, Adlam...) fold
// as any other. A surrogate that is not half of a pair stays as it is.
// Folding never moves a character into or out of that plane, so a text and
// its folded text are of one length in UTF-16.
inline char32_t fold(char32_t c) noexcept
{
    if (c < 0x80)
        return (c >= U'A' && c <= U'Z') ? char32_t(c | 0x20) : c;
    return QChar::toCaseFolded(c);
}

// The character at `at`: a pair of surrogates is one, anything else one
// UTF-16 unit.
struct Character
{
    char32_t code;
    qsizetype units;
};

inline Character characterAt(const char16_t *text, qsizetype size, qsizetype at) noexcept
{
    const char16_t unit = text[at];
    if (QChar::isHighSurrogate(unit) && at + 1 < size && QChar::isLowSurrogate(text[at + 1]))
        return {QChar::surrogateToUcs4(unit, text[at + 1]), 2};
    return {unit, 1};
}

inline char16_t foldAscii(char16_t c) noexcept
{
    return (c >= u'A' && c <= u'Z') ? char16_t(c | 0x20) : c;
}

inline bool equal(QStringView a, QStringView b) noexcept
{
    const qsizetype n = a.size();
    if (n != b.size())
        return false;
    // Most keys compared are spelt alike.
    if (a == b)
        return true;
    const char16_t *p = a.utf16();
    const char16_t *q = b.utf16();
    qsizetype i = 0;
    for (;;) {
        for (; i < n && (p[i] | q[i]) < 0x80; ++i) {
            if (foldAscii(p[i]) != foldAscii(q[i]))
                return false;
        }
        if (i == n)
            return true;
        if (p[i] == q[i] && !QChar::isSurrogate(p[i])) {
            ++i;
            continue;
        }
        const Character c = characterAt(p, n, i);
        const Character d = characterAt(q, n, i);
        // One beyond the plane, the other within it: never the same folded.
        if (c.units != d.units || (c.code != d.code && fold(c.code) != fold(d.code)))
            return false;
        i += c.units;
    }
}

// The text as equal() sees it: two texts are equal() exactly when their
// folded() texts are the same. For the parts of the program that keep IDs
// as keys of their own.
inline QString folded(QStringView text)
{
    const qsizetype n = text.size();
    const char16_t *from = text.utf16();
    QString out(n, Qt::Uninitialized);
    char16_t *to = reinterpret_cast<char16_t *>(out.data());
    for (qsizetype i = 0; i < n;) {
        const Character c = characterAt(from, n, i);
        const char32_t f = fold(c.code);
        if (c.units == 2) {
            *to++ = QChar::highSurrogate(f);
            *to++ = QChar::lowSurrogate(f);
        } else {
            *to++ = char16_t(f);
        }
        i += c.units;
    }
    return out;
}

inline quint32 hash(QStringView text) noexcept
{
    // FNV-1a over the UTF-16 units of the folded text.
    constexpr quint32 prime = 16777619u;
    quint32 h = 2166136261u;
    const qsizetype n = text.size();
    const char16_t *p = text.utf16();
    qsizetype i = 0;
    for (;;) {
        for (; i < n && p[i] < 0x80; ++i)
            h = (h ^ foldAscii(p[i])) * prime;
        if (i == n)
            return h;
        const Character c = characterAt(p, n, i);
        const char32_t f = fold(c.code);
        if (c.units == 2) {
            h = (h ^ QChar::highSurrogate(f)) * prime;
            h = (h ^ QChar::lowSurrogate(f)) * prime;
        } else {
            h = (h ^ char16_t(f)) * prime;
        }
        i += c.units;
    }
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
