// File helpers the rest of the program calls instead of QFile directly: whole
// reads and writes, appends, folder creation and colour files.
//
// Every file the program opens goes through openFile: a course folder, a
// script or a settings folder may put a named pipe, a device, a socket, a
// folder or a link where a file is expected, and none of them may block the
// program or send a write somewhere else.
#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QString>

#include <memory>

class QFile;

// An RGB colour with 8 bits per channel; core code holds no QColor.
struct RgbColour
{
    qint32 red = 0;
    qint32 green = 0;
    qint32 blue = 0;

    // Red in bits 16-23, green in 8-15, blue in 0-7.
    quint32 packed() const { return (quint32(red) << 16) | (quint32(green) << 8) | quint32(blue); }
    bool operator==(const RgbColour &) const = default;
};

namespace FolderItemExtensions {

// What openFile does with the file.
enum class Access {
    Read,
    Append,  // written at its end, made when missing
    Rewrite, // emptied before writing, made when missing
};

// Where a symbolic link in the file's place may lead.
enum class Links {
    Follow,       // anywhere
    Refuse,       // nowhere: a link is refused
    InsideFolder, // only to a file inside the folder the path names it in
                  // (a course file stays in the course folder)
};

// Opens `path` into `file` so that opening can never block: the file is
// opened without waiting (a pipe nobody writes to, a device), and used only
// when it is a regular file. A file written in place (Append, Rewrite) must
// have no other name (hard link) elsewhere. With `ownerOnly` a written file
// is made readable by its owner alone, also when it existed before. On
// failure `why` (when given) says in plain words what stood in the way
// ("it is a named pipe, not a file").
bool openFile(QFile &file, const QString &path, Access access, Links links, QString *why = nullptr,
              bool ownerOnly = false);

// True when something (a file, a folder, a link even one that leads nowhere)
// has the name: a failed open of a missing file is no refusal worth a log line.
bool entryExists(const QString &path);

// After a failed open or read that left `why`: a file that is there but
// could not be read (a pipe, a folder, a link out of its folder) is said in
// the action log as "<what> <path>: <why>"; a missing one is not.
void logUnreadable(const QString &path, const QString &why, const QString &what = QStringLiteral("Couldn't read"));

// The whole file as raw bytes; empty when the path is empty, the file is
// missing, cannot be opened or is no regular file, or, with a `maxBytes` of
// 0 or more, holds more bytes than that (`why` says which). A bounded read
// takes at most one byte past its bound, also from a file that grows
// meanwhile, and the whole file only when it is within it.
QByteArray stringData(const QString &path, Links links = Links::Follow, QString *why = nullptr,
                      qint64 maxBytes = -1);
// "16 MB", "64 KB" or "100 bytes": a bound as the instructor is told it.
QString sizeText(qint64 bytes);

// A file as it stands: where it lies, its identity, size and change times
// (a link's target's). A reader that keeps what it read, or that it found
// nothing to take, reads the file again only when this changes, so a file
// that gives nothing costs one read per change, not one per look-up.
struct FileStamp
{
    QString path;
    bool present = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modified = 0; // nanoseconds
    qint64 changed = 0;
    bool operator==(const FileStamp &) const = default;
};
FileStamp fileStamp(const QString &path);

// Replaces the file with exactly `bytes` (written whole to a temporary file
// and renamed over the old one, so a link or a pipe in its place is replaced,
// never written through), creating missing folders. Returns false when
// nothing could be written; an empty path does nothing.
bool setStringData(const QString &path, const QByteArray &bytes);
bool setStringData(const QString &path, const QString &text); // as UTF-8

// Creates every missing folder on the path to the file, outermost first.
// Returns whether the parent folder exists afterwards.
bool createParent(const QString &path);

// A new, empty file (an existing one is emptied) open for writing, or null
// when it cannot be created or is no regular file of one name (openFile; a
// link in its place is refused). With `createFolders` the path is made first.
std::unique_ptr<QFile> createTextFile(const QString &path, bool createFolders);

// Adds the bytes at the end of the file (created when missing), no line end
// added; a link in its place is refused (openFile). Returns false when the
// file could not be opened or written (`why`, when given, says why). With
// `ownerOnly` the file is made readable by its owner alone, also when it
// existed before.
bool appendText(const QString &path, const QByteArray &bytes, bool ownerOnly = false, QString *why = nullptr);
bool appendText(const QString &path, const QString &text); // as UTF-8

// The colour on line `index` (from 1) of a colour file, or of the whole
// trimmed file for an index of 0 or less or beyond the last line: "R,G,B" in
// decimal or "RRGGBB" in hexadecimal. A missing file gives black. Components
// are clamped to 0..255.
RgbColour openAsColor(const QString &path, qint32 index);

// The user's XDG base folder named by the environment variable `variable`
// (such as XDG_CONFIG_HOME), or the home folder's `fallbackBelowHome` when the
// variable is unset, empty or not an absolute path: the XDG rules say a
// relative path there is to be ignored, since it would name a folder below
// whatever the working folder happens to be.
QString xdgHome(const char *variable, const QString &fallbackBelowHome);

} // namespace FolderItemExtensions
