// What the fuzz targets share: a folder of their own for the whole run, and
// the stop at a property that did not hold, saying which.
#pragma once

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>

namespace Fuzz {

inline QTemporaryDir &folder()
{
    static QTemporaryDir dir;
    return dir;
}

[[noreturn]] inline void fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

inline void check(bool holds, const char *what)
{
    if (!holds)
        fail(what);
}

} // namespace Fuzz
