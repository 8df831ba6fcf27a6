/*
 * Copies whole tables by assignment, skipping null pointers; the one-argument form copies into a
 * fresh empty table.
 */
#include "uikit/dictionaryutils.h"

namespace DictionaryUtils {

void dictionaryCopy(const Dictionary *source, Dictionary *destination)
{
    if (source && destination)
        *destination = *source;
}

Dictionary dictionaryCopy(const Dictionary *source)
{
    Dictionary copy;
    dictionaryCopy(source, &copy);
    return copy;
}

} // namespace DictionaryUtils
