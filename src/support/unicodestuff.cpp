#include "support/unicodestuff.h"

#include "support/folderitemextensions.h"

#include <QIODevice>
#include <QStringDecoder>

#include <utility>

namespace UnicodeStuff {

namespace {

struct Marks
{
    QByteArray utf8;
    QByteArray utf16l;
    QByteArray utf16b;
};

Marks *g_marks = nullptr;

const Marks &marks()
{
    initBOMMarkers();
    return *g_marks;
}

} // namespace

void initBOMMarkers()
{
    if (g_marks)
        return;
    static Marks storage{QByteArray("\xEF\xBB\xBF", 3), QByteArray("\xFF\xFE", 2), QByteArray("\xFE\xFF", 2)};
    g_marks = &storage;
}

QByteArray utf8()
{
    return marks().utf8;
}

QByteArray utf16l()
{
    return marks().utf16l;
}

QByteArray utf16b()
{
    return marks().utf16b;
}

QByteArray fixUTF16Endianness(const QByteArray &bytes)
{
    QByteArray swapped = bytes;
    for (qsizetype i = 0; i + 1 < swapped.size(); i += 2)
        std::swap(swapped[i], swapped[i + 1]);
    return swapped;
}

QByteArray unicodeStringData(const QString &path)
{
    const Marks &m = marks();
    const QByteArray all = FolderItemExtensions::stringData(path);
    if (all.size() < 2)
        return all;
    const QByteArray head = all.left(2);
    if (head == m.utf16l || head == m.utf16b) {
        QByteArray rest = all.mid(2);
        // Decoded as little-endian after the mark's bytes are put in that
        // order, so both marks go through the one decoder.
        if (head == m.utf16b)
            rest = fixUTF16Endianness(rest);
        QStringDecoder decoder(QStringDecoder::Utf16LE, QStringDecoder::Flag::Stateless);
        return QString(decoder.decode(rest)).toUtf8();
    }
    if (all.startsWith(m.utf8))
        return all.mid(3);
    return all;
}

QString readLineWithoutZeros(QIODevice &device)
{
    QByteArray line;
    for (;;) {
        const QByteArray chunk = device.peek(4096);
        if (chunk.isEmpty())
            break;
        qsizetype end = -1;
        for (qsizetype i = 0; i < chunk.size(); ++i) {
            if (chunk.at(i) == '\r' || chunk.at(i) == '\n') {
                end = i;
                break;
            }
        }
        if (end < 0) {
            line += device.read(chunk.size());
            continue;
        }
        line += device.read(end);
        char c = 0;
        device.getChar(&c);
        // UTF-16 text read raw puts a NUL between CR and LF and, in
        // little-endian order, after the line end; both belong to the line
        // end, so a NUL-only line does not appear between two real ones.
        if (c == '\r') {
            const QByteArray next = device.peek(2);
            if (next.startsWith('\n'))
                device.skip(1);
            else if (next == QByteArrayView("\0\n", 2))
                device.skip(2);
        }
        char nul = 1;
        if (device.peek(&nul, 1) == 1 && nul == '\0')
            device.skip(1);
        break;
    }
    line.removeIf([](char c) { return c == '\0'; });
    return QString::fromUtf8(line);
}

} // namespace UnicodeStuff
