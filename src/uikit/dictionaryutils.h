// Copying a key/value table whole: the settings window keeps a copy of the
// settings when it opens and puts it back on Cancel.
#pragma once

#include "support/dictionary.h"

namespace DictionaryUtils {

// Makes `destination` hold exactly the entries of `source`, in source's
// order. A null argument leaves the destination untouched, and so does
// copying a table onto itself.
void dictionaryCopy(const Dictionary *source, Dictionary *destination);

// A new table holding the entries of `source` (empty for a null source).
Dictionary dictionaryCopy(const Dictionary *source);

} // namespace DictionaryUtils
