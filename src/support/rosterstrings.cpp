/*
 * Forwards the roster's prefix and suffix tests to QString's own, with case ignored.
 */
#include "support/rosterstrings.h"

namespace StudentRoster {

bool startsWith(const QString &text, const QString &prefix)
{
    return text.startsWith(prefix, Qt::CaseInsensitive);
}

bool endsWith(const QString &text, const QString &suffix)
{
    return text.endsWith(suffix, Qt::CaseInsensitive);
}

} // namespace StudentRoster
