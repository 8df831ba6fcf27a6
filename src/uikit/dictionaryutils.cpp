#include "uikit/dictionaryutils.h"

namespace DictionaryUtils {

void dictionaryCopy(const Dictionary *source, Dictionary *destination)
{
    // Emptying the destination first would also empty a source that is the
    // same table, so a self-copy is left as it is.
    if (!source || !destination || source == destination)
        return;
    destination->clear();
    for (const auto &e : source->entries())
        destination->setValue(e.key, e.value);
}

Dictionary dictionaryCopy(const Dictionary *source)
{
    Dictionary copy;
    dictionaryCopy(source, &copy);
    return copy;
}

} // namespace DictionaryUtils
