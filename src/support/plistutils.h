// Reader for the XML property lists of the scripts file and of theme
// resources. It is a small tag scanner, not an XML parser: its quirks
// (prefix-matched closing tags, no attributes) are part of the file format.
#pragma once

#include "support/folderitemextensions.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace PlistUtils {

// Values: string -> QString, true/false -> bool, integer/real -> double,
// date -> QDateTime, dict -> Dictionary, array -> QVariantList (the element's
// number is its index). "None" is an invalid QVariant.

// Reads the file and replaces `value` with what it decodes to. The bytes are
// decoded by UnicodeStuff's rule (UTF-8 when the whole file is valid UTF-8,
// else Windows-1252), so no byte is lost. False (value untouched) when the
// file cannot be read; false (value replaced by none) when nothing was
// decoded. The file is read in one pass over its own bytes: memory is the
// file, the values read, and a few bytes per container element. Only a
// regular file is read (FolderItemExtensions::openFile): a course's file
// through no link out of its folder, the program's own as `links` says. With
// a `maxBytes` of 0 or more a larger file is not read (false, and the action
// log says so, naming the file).
bool readItemFromFile(const QString &path, QVariant &value,
                      FolderItemExtensions::Links links = FolderItemExtensions::Links::InsideFolder,
                      qint64 maxBytes = -1);

// The value of the first element inside the plist element, or none.
QVariant itemForPListString(const QString &text);

// The value of one element from its tag name and content.
QVariant decodeTagValue(const QString &name, const QString &content);

// One scanner step. `pos` is a 0-based index to search from; it is set to -1
// when the scan is over (no further element can follow). Returns false when
// no element was found; otherwise fills the tag name and the content's start
// and length (0 and 0 when the element has no content).
struct TagInfo
{
    QString name;
    qsizetype start = 0;
    qsizetype length = 0;
};
bool nextTagInfo(const QString &text, qsizetype &pos, TagInfo &tag);

// "2009-10-28T12:08:53Z" -> 2009-10-28 12:08:53 local time; invalid when the
// text holds neither a date nor a time.
QDateTime dateForPListString(const QString &text);

// Replaces &lt; &gt; &amp; &quot; &apos; (any case) without rescanning
// the result.
QString plistUnescapedString(const QString &text);

// Containers (dict, array) nested deeper than this decode as none, so a
// hostile file cannot exhaust the stack; the action log says so once for
// each text or file read. Tag names compare without regard to the case of
// ASCII letters.
constexpr int MaxNesting = 256;

} // namespace PlistUtils
