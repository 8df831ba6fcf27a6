// Reading text files that come from outside the program: whole files decoded
// by their byte-order mark into UTF-8, and lines read raw with NULs dropped.
//
// Text without a byte-order mark is decoded by one rule everywhere (CSV,
// property lists, these readers), so that no byte is ever lost: bytes that
// are valid UTF-8 throughout are UTF-8; any other text is Windows-1252 as a
// whole, one character per byte. Windows-1252 rather than Latin-1 because
// the files that are not UTF-8 come from older Windows programs and
// spreadsheets, whose curly quotes, dashes and euro sign sit in 0x80-0x9F
// where Latin-1 has invisible control codes; the five bytes Windows-1252
// leaves unassigned become the control code of the same number, as browsers
// decode them, so every byte still maps to a character of its own.
#pragma once

#include "support/folderitemextensions.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

class QIODevice;

namespace UnicodeStuff {

// True when the bytes are well-formed UTF-8 (no overlong forms, surrogates
// or code points past U+10FFFF).
bool isValidUtf8(QByteArrayView bytes);

// The same test for text that arrives in pieces: feed them in order, then
// ask finish() (a sequence cut off at the end is not valid).
class Utf8Check
{
public:
    void feed(QByteArrayView bytes);
    bool finish() const { return m_valid && m_need == 0; }
    bool valid() const { return m_valid; } // so far

private:
    bool m_valid = true;
    int m_need = 0;          // continuation bytes still expected
    unsigned char m_low = 0x80;  // range of the next continuation byte
    unsigned char m_high = 0xBF;
};

// One character per byte, Windows-1252 as above.
QString fromWindows1252(QByteArrayView bytes);
// The Windows-1252 bytes of `text` appended to `out`; false (and `out` as it
// was) when a character has none. Text read by fromWindows1252 always has.
bool appendWindows1252(QStringView text, QByteArray &out);
// The decoding rule: UTF-8 when valid, else Windows-1252.
QString decodeText(QByteArrayView bytes);
// The rule's result as UTF-8 bytes: valid UTF-8 comes back unchanged.
QByteArray utf8Text(const QByteArray &bytes);

// The three byte-order marks: EF BB BF, FF FE and FE FF.
QByteArray utf8();
QByteArray utf16l();
QByteArray utf16b();
void initBOMMarkers();

// The whole file as UTF-8 bytes: UTF-16 after an FF FE or FE FF mark is
// decoded, a UTF-8 mark is skipped, and the rest follows the decoding rule
// above (so a Windows-1252 file comes back as the same text in UTF-8). Only
// the file's first bytes are a mark: a U+FEFF after them is kept, as the
// bytes EF BB BF at the start of the result (which QString::fromUtf8 drops;
// a reader that keeps it decodes with QStringDecoder's ConvertInitialBom). Empty
// when the path is empty, the file is missing or cannot be opened, or is no
// regular file (FolderItemExtensions::openFile: `links` and `why` as there),
// or holds more than `maxBytes` bytes (FolderItemExtensions::stringData).
QByteArray unicodeStringData(const QString &path, FolderItemExtensions::Links links = FolderItemExtensions::Links::Follow,
                             QString *why = nullptr, qint64 maxBytes = -1);

// The same bytes with every pair of bytes exchanged; an odd last byte stays.
QByteArray fixUTF16Endianness(const QByteArray &bytes);

// The device's next line (ended by CR LF, CR, LF or the end of the data),
// without its line end and with every NUL byte removed, decoded by the rule
// above on its own.
// Callers test atEnd() before calling; at the end it gives the empty text.
QString readLineWithoutZeros(QIODevice &device);

} // namespace UnicodeStuff
