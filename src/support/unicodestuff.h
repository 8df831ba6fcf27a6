// Reading text files that come from outside the program: whole files decoded
// by their byte-order mark into UTF-8, and lines read raw with NULs dropped.
#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

namespace UnicodeStuff {

// The three byte-order marks: EF BB BF, FF FE and FE FF.
QByteArray utf8();
QByteArray utf16l();
QByteArray utf16b();
void initBOMMarkers();

// The whole file as UTF-8 bytes: UTF-16 after an FF FE or FE FF mark is
// decoded, a UTF-8 mark is skipped, anything else comes back byte for byte
// (so invalid UTF-8 is kept as it stands for the caller to decode). Empty when
// the path is empty, the file is missing or cannot be opened.
QByteArray unicodeStringData(const QString &path);

// The same bytes with every pair of bytes exchanged; an odd last byte stays.
QByteArray fixUTF16Endianness(const QByteArray &bytes);

// The device's next line (ended by CR LF, CR, LF or the end of the data),
// without its line end and with every NUL byte removed, read as UTF-8.
// Callers test atEnd() before calling; at the end it gives the empty text.
QString readLineWithoutZeros(QIODevice &device);

} // namespace UnicodeStuff
