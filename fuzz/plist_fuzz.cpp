// The property-list reader on any bytes: the text as a whole, every element
// the scanner finds in it, and the same bytes read as a file, which must
// decode to the same value whenever they are UTF-8.
#include "fuzzsupport.h"
#include "support/plistutils.h"
#include "support/unicodestuff.h"
#include "support/programstate.h"

#include <QFile>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const ProgramState state;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const QVariant value = PlistUtils::itemForPListString(text);
    qsizetype pos = 0;
    PlistUtils::TagInfo tag;
    for (int steps = 0; pos >= 0 && steps < 10000 && PlistUtils::nextTagInfo(text, pos, tag); ++steps)
        PlistUtils::decodeTagValue(tag.name, text.mid(tag.start, tag.length));
    PlistUtils::dateForPListString(text);
    PlistUtils::plistUnescapedString(text);

    const QString path = Fuzz::folder().filePath(QStringLiteral("input.plist"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        file.write(bytes);
        file.close();
        QVariant fromFile;
        PlistUtils::readItemFromFile(path, fromFile);
        // A leading byte-order mark is the one thing fromUtf8 drops.
        if (UnicodeStuff::isValidUtf8(bytes) && !bytes.startsWith("\xEF\xBB\xBF") && fromFile != value)
            std::abort();
    }
    return 0;
}
