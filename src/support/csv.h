// The program's one reader of comma-separated text and the reader/writer of
// key/value table text. The splitter has its own quote rule on purpose: quotes
// group a field and are dropped, and nothing is ever escaped.
#pragma once

#include "support/dictionary.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace CSV {

// One line split into fields; always at least one field.
QStringList CSVFields(const QString &line);

// The same split with each field typed by TypedFieldValue: text (QString),
// 32-bit integer (int), real (double), none (an invalid QVariant) or a date
// (QDateTime).
QVariantList TypedCSVFields(const QString &line);

// The typed value of one field. `quoted` tells whether the field held an
// opening double quote; a quoted field is always its text, untrimmed.
QVariant TypedFieldValue(const QString &field, bool quoted);

// The shape test for "YYYY-MM-DD HH:MM:SS": 19 characters, two "-", two ":".
bool isSQLDateTime(const QString &text);

// A record of `values` keyed by `names`. Extends `names` first when there are
// more values than names (the k-th extra position is named k - 2).
Dictionary FieldDictionary(const QStringList &values, QStringList &names);

// One record per non-blank line of the file at `path`, without looking for a
// byte-order mark; the bytes are decoded by UnicodeStuff's rule (UTF-8 when
// the whole file is valid UTF-8, else Windows-1252), so no byte is lost. A
// missing or unreadable file gives an empty list. `names` is extended as
// FieldDictionary does. The file is read in pieces and each record keeps its
// texts compactly, so memory stays within a small multiple of the file.
// `pieceSize` is the size of a piece (a line longer than one makes its piece
// grow); tests make it small so pieces end at every kind of place.
QList<Dictionary> LoadCSVFile(const QString &path, QStringList &names, qint64 pieceSize = 1 << 20);

// What a file from outside may cost LoadCSVFile; -1 leaves a bound off. A
// file larger than `maxBytes` is not read and gives no record; a line longer
// than `maxLineBytes` (its bytes in the file, line end not counted) is left
// out, and no more than that of it is ever held; a file of more than
// `maxRecords` records gives none.
struct Limits
{
    qint64 maxBytes = -1;
    qsizetype maxLineBytes = -1;
    qsizetype maxRecords = -1;
};
// What a bounded read met, beside the records.
struct Refusals
{
    // Lines left out for their length: how many, and the first one's number
    // in the file (from 1).
    qsizetype longLines = 0;
    qsizetype firstLongLine = 0;
    // Why the file gave no record although it is there (it cannot be read,
    // it is too large, it holds too many records); empty otherwise.
    QString refused;
};
// LoadCSVFile within `limits`; `refusals` (when given) says what was left
// out or why nothing was read. The action log says it too, naming the file.
QList<Dictionary> LoadCSVFile(const QString &path, QStringList &names, const Limits &limits,
                              Refusals *refusals = nullptr, qint64 pieceSize = 1 << 20);

// The key/value table text of `table`: one CR LF-ended line per entry.
QString CSVString(const Dictionary &table);
// Empties `table` and fills it from key/value table text. Keys are typed like
// values; a numeric key is kept as its text, since table keys are texts.
void setCSVString(Dictionary &table, const QString &text);
// The same from raw file bytes, decoded by UnicodeStuff's rule.
void setCSVString(Dictionary &table, const QByteArray &bytes);

} // namespace CSV
