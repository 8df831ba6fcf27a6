// The session data file's lines and cells read straight from the file's
// bytes, by the same rules as UnicodeStuff::readLineWithoutZeros and
// CSV::CSVFields, so that a large session is read without a string per cell:
// the reader decodes only the text cells (IDs, names, titles) it keeps. Also
// the two text cell forms the session's files are written in.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <vector>

namespace SessionCells {

// Exact as doubles, as is every whole number of up to 15 digits.
inline constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                          1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// The lines of a whole file. A line ends at CR, LF or CR LF; a NUL between
// CR and LF, or right after the line end, belongs to the line end (text
// written as UTF-16 and read raw), and every other NUL is dropped.
class Lines
{
public:
    explicit Lines(QByteArray bytes);
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    // The next line without its line end. The view lives until the next call.
    QByteArrayView next();
    // Line ends left in the file: an upper bound of the lines to come.
    qsizetype lineEndsLeft() const;

private:
    QByteArray m_bytes;
    qsizetype m_pos = 0;
    QByteArray m_scratch;
};

// The cells of one line, split as CSV::CSVFields splits it: double quotes
// group text (a comma inside them belongs to the cell) and are dropped, text
// after a closing quote up to the next comma is dropped, cells are not
// trimmed. A cell without a double quote stays a view into the line.
class Fields
{
public:
    // Splits `line`, which must outlive the use of the cells.
    void split(QByteArrayView line);
    qsizetype size() const { return qsizetype(m_cells.size()); }

    // The cell's text, decoded from UTF-8 as the whole line would be.
    QString text(qsizetype i) const;
    // The answer code of the trimmed cell (MoreStringStuff::VoteNumber).
    qint32 answerCode(qsizetype i) const
    {
        // The writer's own cells are one letter, or empty.
        const Cell &c = m_cells[size_t(i)];
        if (c.quotedText < 0 && c.end - c.begin <= 1)
            return c.end == c.begin ? 0 : letterCode(m_line[c.begin]);
        return answerCodeOfText(i);
    }
    // The leading number of the cell after any blanks; 0 for none.
    double number(qsizetype i) const
    {
        // The writer's own numbers ("2", "4.125"): read here at once when
        // the cell is nothing else; with at most 15 digits the digits and
        // the power of ten are exact doubles, and one division rounds as the
        // full conversion does.
        const Cell &c = m_cells[size_t(i)];
        if (c.quotedText < 0) {
            const char *p = m_line.data() + c.begin;
            const char *const end = m_line.data() + c.end;
            const char *const start = p;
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
            const qsizetype digits = (end - start) - (point ? 1 : 0);
            if (p == end && digits > 0 && digits <= 15)
                return double(mantissa) / kPowersOfTen[fraction];
        }
        return numberOfText(i);
    }

private:
    static qint32 letterCode(char c);
    qint32 answerCodeOfText(qsizetype i) const;
    double numberOfText(qsizetype i) const;

    struct Cell
    {
        qsizetype begin = 0;
        qsizetype end = 0;
        qsizetype quotedText = -1; // index into m_quoted for a cell with quotes
    };
    // The cell's bytes when it holds no double quote, the form every number
    // and answer cell the writer writes takes.
    bool plainBytes(qsizetype i, QByteArrayView &bytes) const;

    QByteArrayView m_line;
    std::vector<Cell> m_cells;
    std::vector<QString> m_quoted;
};

// The leading number of a cell after any blanks ("12", "-1.5", ".5",
// "1e+20"); 0 for an empty cell or one without a number.
double leadingNumber(QStringView cell);

// Text for inside double quotes: a double quote would end the cell early and
// a control character could end the line or be dropped on reading, so they
// become a single quote and a blank.
QString quotedText(QString text);
// An ID for a row's first cell, which stands unquoted: it also loses commas
// and double quotes.
QString idText(QString text);

} // namespace SessionCells
