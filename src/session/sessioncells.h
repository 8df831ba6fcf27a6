// The session data file's lines and cells read straight from the file's
// bytes, by the same rules as UnicodeStuff::readLineWithoutZeros and
// CSV::CSVFields, so that a large session is read without a string per cell:
// the reader decodes only the text cells (IDs, names, titles) it keeps. Also
// the two text cell forms the session's files are written in.
#pragma once

#include "support/morestringstuff.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QStringView>
#include <array>
#include <cstring>
#include <vector>

namespace SessionCells {

// Exact as doubles, as is every whole number of up to 15 digits.
inline constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The leading number of a cell after any blanks ("12", "-1.5", ".5",
// "1e+20"); `none` (0 unless asked otherwise) for an empty cell or one
// without a number.
double leadingNumber(QStringView cell, double none = 0);

// The lines of a file. A line ends at CR, LF or CR LF; a NUL between CR and
// LF, or right after the line end, belongs to the line end (text written as
// UTF-16 and read raw), and every other NUL is dropped.
class Lines
{
public:
    // The lines of bytes held whole.
    explicit Lines(QByteArray bytes);
    // The lines of a device, read piece by piece as they are taken: a file's
    // lines are read without holding the whole file. With a `limit` (>= 0)
    // no more than that many bytes are read, so that a file from outside
    // costs no more than the limit however large it is and however long its
    // lines: the lines end there, the last one perhaps cut.
    explicit Lines(QIODevice &device, qint64 limit = -1);
    bool atEnd();
    // The next line without its line end. The view lives until the next
    // call. The byte just after it is readable and is a line end or a NUL,
    // so a reader may stop at it without watching for the end.
    QByteArrayView next();
    // True once reading the device failed; the lines end there.
    bool failed() const { return m_failed; }
    // True once the lines ended at the limit with more of the device left.
    bool limited() const { return m_limited; }
    // Whether the line last taken ended in a line end (false for a last line
    // that runs to the end of the bytes).
    bool lineEnded() const { return m_lineEnded; }

private:
    // Moves the bytes not taken yet to the front and reads more behind
    // them; at the device's end, marks the end.
    void fill();

    QIODevice *m_device = nullptr;
    QByteArray m_bytes;
    qsizetype m_pos = 0;     // where the next line starts
    qsizetype m_end = 0;     // bytes read into m_bytes
    qsizetype m_scanned = 0; // bytes from m_pos known to hold no line end
    bool m_eof = true;
    bool m_failed = false;
    bool m_limited = false;
    bool m_lineEnded = false;
    qint64 m_left = -1; // bytes the limit leaves to read; -1 without one
    QByteArray m_scratch;
};

// The cells of one line, split as CSV::CSVFields splits the line's text:
// double quotes group text (a comma inside them belongs to the cell) and are
// dropped, text after a closing quote up to the next comma is dropped, cells
// are not trimmed. A cell without a double quote stays a view into the line.
// A line's text is its UTF-8 when its bytes are valid UTF-8 and its
// Windows-1252 otherwise, as the text line reader decodes it, so no byte of
// a file written in an older encoding is lost.
class Fields
{
public:
    // Splits `line`, which must outlive the use of the cells.
    void split(QByteArrayView line);
    // Splits only the first `count` cells of `line`; the result is where the
    // cells after them begin (past the comma that ends the last one), or -1
    // when the line holds no more than those.
    qsizetype splitFirst(QByteArrayView line, qsizetype count);
    qsizetype size() const { return qsizetype(m_cells.size()); }
    // The number of cells split() makes of `line`, counted without making
    // them: a line of millions of commas costs no memory to measure.
    static qsizetype cellCount(QByteArrayView line);
    // Whether the line's text is its UTF-8 (else its Windows-1252).
    bool utf8() const;

    // The cell's text.
    QString text(qsizetype i) const;
    // The answer code of the trimmed cell (MoreStringStuff::VoteNumber).
    qint32 answerCode(qsizetype i) const
    {
        const Cell &c = m_cells[size_t(i)];
        if (c.quotedText >= 0)
            return answerCodeOfText(m_quoted[size_t(c.quotedText)]);
        return plainAnswerCode(m_line.sliced(c.begin, c.end - c.begin));
    }
    // The leading number of the cell after any blanks; `none` for none.
    double number(qsizetype i, double none = 0) const
    {
        const Cell &c = m_cells[size_t(i)];
        if (c.quotedText >= 0)
            return leadingNumber(m_quoted[size_t(c.quotedText)], none);
        return plainNumber(m_line.sliced(c.begin, c.end - c.begin), none);
    }

    // The same of a cell of this line that holds no double quote, given as
    // its bytes.
    qint32 plainAnswerCode(QByteArrayView cell) const
    {
        // The writer's own cells are one letter, or empty.
        if (cell.size() <= 1)
            return cell.isEmpty() ? 0 : letterCode(cell[0]);
        return otherAnswerCode(cell);
    }
    double plainNumber(QByteArrayView cell, double none = 0) const
    {
        double v = 0;
        return quickNumber(cell.data(), cell.data() + cell.size(), v) == cell.data() + cell.size() ? v
                                                                                                 : otherNumber(cell, none);
    }

    // The writer's own numbers ("2", "4.125"): digits with an optional
    // point, at most 15 digits, read from `from` up to a comma or `end`. The
    // result is where the number stopped, and `v` its value when it stopped
    // at a comma or `end`; with at most 15 digits the digits and the power of
    // ten are exact doubles, and one division rounds as the full conversion
    // does.
    static const char *quickNumber(const char *from, const char *end, double &v)
    {
        const char *p = from;
        quint64 mantissa = 0;
        while (p != end && unsigned(*p - '0') < 10)
            mantissa = mantissa * 10 + unsigned(*p++ - '0');
        qsizetype fraction = 0;
        const bool point = p != end && *p == '.';
        if (point) {
            const char *const first = ++p;
            while (p != end && unsigned(*p - '0') < 10)
                mantissa = mantissa * 10 + unsigned(*p++ - '0');
            fraction = p - first;
        }
        const qsizetype digits = (p - from) - (point ? 1 : 0);
        if ((p == end || *p == ',') && digits > 0 && digits <= 15)
            v = double(mantissa) / kPowersOfTen[fraction];
        else
            p = nullptr;
        return p;
    }

private:
    static qint32 letterCode(char c) { return MoreStringStuff::voteNumberOfLetter(c); }
    qint32 otherAnswerCode(QByteArrayView cell) const;
    double otherNumber(QByteArrayView cell, double none) const;
    static qint32 answerCodeOfText(const QString &text);
    // A stretch of the line decoded as the decoding of the whole line
    // decodes it.
    QString decode(const char *from, qsizetype size) const;
    void splitCells(QByteArrayView line, qsizetype count, qsizetype &rest);

    struct Cell
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        qsizetype quotedText = -1; // index into m_quoted for a cell with quotes
    };

    QByteArrayView m_line;
    mutable qint8 m_utf8 = -1; // not yet known
    std::vector<Cell> m_cells;
    std::vector<QString> m_quoted;
};

// The cells of a stretch of a line that holds no double quote, taken one
// after another: a row's answer groups are read without a list of cells.
// Each cell is read as Fields reads it.
class PlainCells
{
public:
    // `rest`: bytes of the line that `fields` split, from the start of a cell
    // to the line's end, where a byte that is no digit, point or comma must
    // be readable (Lines::next gives such lines).
    PlainCells(const Fields &fields, QByteArrayView rest)
        : m_fields(fields)
        , m_at(rest.data())
        , m_end(rest.data() + rest.size())
    {
    }
    // No cell left to take.
    bool atEnd() const { return m_done; }
    qint32 answerCode()
    {
        // The writer's own cells are one letter, or empty.
        const char *const p = m_at;
        if (p != m_end && *p != ',' && (p[1] == ',' || p + 1 == m_end)) {
            take(p + 1);
            return kLetterCodes[static_cast<unsigned char>(*p)];
        }
        const char *const to = cellEnd();
        take(to);
        return m_fields.plainAnswerCode(QByteArrayView(p, to - p));
    }
    // The cell's number as Fields::number reads it; `none` for a cell
    // without one.
    double number(double none = 0)
    {
        // The writer's own numbers, read up to the byte after them, which
        // the end of the line never lets run on.
        const char *const from = m_at;
        const char *p = from;
        unsigned d = unsigned(*p) - '0';
        if (d < 10 && p[1] == ',') { // a score or a count of attempts
            take(p + 1);
            return double(d);
        }
        quint64 mantissa = 0;
        while (d < 10) {
            mantissa = mantissa * 10 + d;
            d = unsigned(*++p) - '0';
        }
        qsizetype digits = p - from;
        qsizetype fraction = 0;
        if (*p == '.') {
            // Seconds come with three decimals; each byte looked at is
            // before the line's end, or the readable byte after it.
            const unsigned d1 = unsigned(p[1]) - '0';
            const unsigned d2 = d1 < 10 ? unsigned(p[2]) - '0' : 10;
            const unsigned d3 = d2 < 10 ? unsigned(p[3]) - '0' : 10;
            if (d3 < 10 && unsigned(p[4]) - '0' >= 10) {
                mantissa = mantissa * 1000 + d1 * 100 + d2 * 10 + d3;
                fraction = 3;
                p += 4;
            } else {
                const char *const first = ++p;
                while ((d = unsigned(*p) - '0') < 10) {
                    mantissa = mantissa * 10 + d;
                    ++p;
                }
                fraction = p - first;
            }
            digits += fraction;
        }
        if ((p == m_end || *p == ',') && digits > 0 && digits <= 15) {
            take(p);
            // At most 15 digits: the signed conversion is exact and quick.
            return double(qint64(mantissa)) / kPowersOfTen[fraction];
        }
        const char *const to = cellEnd();
        take(to);
        return m_fields.plainNumber(QByteArrayView(from, to - from), none);
    }
    void skip() { take(cellEnd()); }

    // The six cells of one poll's answer in a row as the writer writes them
    // ("B,3,4.125,2,A,1.500,"): a letter, a whole number, seconds with three
    // decimals, a whole number, a letter and seconds. True with them taken
    // and read as answerCode and number read them; false, with nothing
    // taken, for cells of any other form, which are then taken one by one.
    bool writerAnswer(qint32 &answer, double &score, double &finalTime, qint32 &attempts, qint32 &first,
                      double &firstTime)
    {
        if (m_done)
            return false;
        // Each byte looked at follows one that is no line end, so it is
        // before the line's end or the readable byte after it.
        const char *p = m_at;
        const auto letter = [&p](qint32 &code) {
            code = kLetterCodes[static_cast<unsigned char>(*p)];
            if (code == 0 || p[1] != ',')
                return false;
            p += 2;
            return true;
        };
        // At most nine digits: the value is exact in 32 bits.
        const auto whole = [&p](quint32 &n) {
            unsigned d = unsigned(*p) - '0';
            if (d >= 10)
                return false;
            n = d;
            const char *const first = p;
            while ((d = unsigned(*++p) - '0') < 10) {
                if (p - first == 9)
                    return false;
                n = n * 10 + d;
            }
            return true;
        };
        const auto seconds = [&](double &v) {
            quint32 n = 0;
            if (!whole(n) || *p != '.')
                return false;
            const unsigned d1 = unsigned(p[1]) - '0';
            const unsigned d2 = d1 < 10 ? unsigned(p[2]) - '0' : 10;
            const unsigned d3 = d2 < 10 ? unsigned(p[3]) - '0' : 10;
            if (d3 >= 10)
                return false;
            p += 4;
            v = double(qint64(n) * 1000 + d1 * 100 + d2 * 10 + d3) / 1000;
            return true;
        };
        quint32 n = 0;
        quint32 tries = 0;
        if (!letter(answer) || !whole(n) || *p != ',')
            return false;
        ++p;
        if (!seconds(finalTime) || *p != ',')
            return false;
        ++p;
        if (!whole(tries) || *p != ',')
            return false;
        ++p;
        if (!letter(first) || !seconds(firstTime))
            return false;
        if (*p != ',' && p != m_end)
            return false;
        score = double(n);
        attempts = qint32(tries);
        m_taken += 5;
        take(p);
        return true;
    }
    // Cells taken so far.
    qsizetype taken() const { return m_taken; }

private:
    // The answer code of each one-byte cell.
    static constexpr auto kLetterCodes = [] {
        std::array<qint8, 256> codes{};
        for (int c = 0; c < 256; ++c)
            codes[size_t(c)] = qint8(MoreStringStuff::voteNumberOfLetter(char(c)));
        return codes;
    }();

    const char *cellEnd() const
    {
        const void *comma = std::memchr(m_at, ',', size_t(m_end - m_at));
        return comma ? static_cast<const char *>(comma) : m_end;
    }
    // Takes the cell that ends at `to` (a comma or the end).
    void take(const char *to)
    {
        ++m_taken;
        if (to == m_end)
            m_done = true;
        else
            m_at = to + 1;
    }

    const Fields &m_fields;
    const char *m_at;
    const char *m_end;
    qsizetype m_taken = 0;
    bool m_done = false;
};

// Text for inside double quotes: a double quote would end the cell early and
// a control character could end the line or be dropped on reading, so they
// become a single quote and a blank.
QString quotedText(QString text);
// An ID for a row's first cell, which stands unquoted: it also loses commas
// and double quotes.
QString idText(QString text);
// A text as the session data file keeps it (a name, title, loan), and an
// ID: as above and without blanks at either end, which the reader trims. The
// writer writes texts so and the reader reads them so, so that a text read
// from any file is written back as a cell that reads back as itself.
QString cellText(const QString &text);
QString idCellText(const QString &text);

} // namespace SessionCells
