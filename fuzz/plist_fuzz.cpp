// The property-list reader on any bytes: the text as a whole, and every
// element the scanner finds in it.
#include "support/plistutils.h"

#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    PlistUtils::itemForPListString(text);
    qsizetype pos = 0;
    PlistUtils::TagInfo tag;
    for (int steps = 0; pos >= 0 && steps < 10000 && PlistUtils::nextTagInfo(text, pos, tag); ++steps)
        PlistUtils::decodeTagValue(tag.name, text.mid(tag.start, tag.length));
    PlistUtils::dateForPListString(text);
    PlistUtils::plistUnescapedString(text);
    return 0;
}
