// Text files read by their byte-order mark, and lines read raw without NULs.
#include "fuzzsupport.h"
#include "support/unicodestuff.h"
#include "support/programstate.h"

#include <QBuffer>
#include <QFile>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ProgramState state;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString path = Fuzz::folder().filePath(QStringLiteral("input.txt"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
        UnicodeStuff::unicodeStringData(path);
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    // Every call consumes at least one byte, so the lines end.
    qsizetype lines = 0;
    while (!buffer.atEnd()) {
        const QString line = UnicodeStuff::readLineWithoutZeros(buffer);
        if (line.contains(QChar(0)) || ++lines > bytes.size())
            std::abort();
    }
    if (UnicodeStuff::fixUTF16Endianness(bytes).size() != bytes.size())
        std::abort();
    return 0;
}
