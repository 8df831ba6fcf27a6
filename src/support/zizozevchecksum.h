// Remote IDs: a remote's 24-bit number shown, stored and compared as "#", six
// hexadecimal digits and two check digits (the XOR of the three bytes). Every
// part that stores or compares a remote ID goes through these.
#pragma once

#include <QString>
#include <QStringView>

namespace ZizozevChecksum {

// The two check digits (upper case) of a six-digit ID text; a leading "#" and
// surrounding blanks are ignored, a shorter text is padded with zeros and
// characters after the sixth are ignored.
QString checkDigits(const QString &id);

// "#" and the last eight characters of the zero-padded text, case kept and
// nothing validated; empty for an empty text or a lone "#".
QString normalisedRemoteID(const QString &id);
// The normalised ID of a remote number, check digits computed.
QString normalisedRemoteID(qint32 number);

// Whether the text is written as remotes are stored and written: "#" and
// exactly eight hexadecimal digits, either case. Session files tell a
// remote's row from a browser student's by this form alone.
bool isWrittenRemoteID(QStringView id);

// The remote number held in an ID text (always read as ID and check digits);
// 0 for the empty text.
qint32 numericRemoteID(const QString &id);

// The text's leading hexadecimal digits as a number (low 32 bits kept); 0 when
// it starts with none.
qint32 valHex(const QString &text);

} // namespace ZizozevChecksum
