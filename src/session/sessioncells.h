// The session data file's lines and cells read straight from the file's
// bytes, by the same rules as UnicodeStuff::readLineWithoutZeros and
// CSV::CSVFields, so that a large session is read without a string per cell:
// the reader decodes only the text cells (IDs, names, titles) it keeps.
#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <vector>

namespace SessionCells {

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
    qint32 answerCode(qsizetype i) const;
    // The leading number of the cell after any blanks; 0 for none.
    double number(qsizetype i) const;

private:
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

} // namespace SessionCells
