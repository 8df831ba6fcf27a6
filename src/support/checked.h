// The program's run-time errors and the checked helpers that raise them: a
// missing object, an index outside bounds, a bad cast, a missing key. Nothing
// catches them on the way up; one guard in the application shell reports the
// first one, saves the current session and quits.
#pragma once

#include <QString>

#include <stdexcept>

namespace Checked {

// Base of the program's own run-time errors.
class RuntimeException : public std::runtime_error
{
public:
    explicit RuntimeException(const QString &what);
};

class NilObjectException : public RuntimeException
{
    using RuntimeException::RuntimeException;
};
class IllegalCastException : public RuntimeException
{
    using RuntimeException::RuntimeException;
};
class OutOfBoundsException : public RuntimeException
{
    using RuntimeException::RuntimeException;
};
class StackOverflowException : public RuntimeException
{
    using RuntimeException::RuntimeException;
};
class KeyNotFoundException : public RuntimeException
{
    using RuntimeException::RuntimeException;
};
class OutOfMemoryException : public RuntimeException
{
    using RuntimeException::RuntimeException;
};
class TypeMismatchException : public RuntimeException
{
    using RuntimeException::RuntimeException;
};
class RegExException : public RuntimeException
{
    using RuntimeException::RuntimeException;
};

// The name an error report gives the error's kind ("NilObjectException" ...),
// or the empty text for a kind of its own. The standard library's own
// failures count as their nearest kind: std::out_of_range is an index out of
// bounds, std::bad_cast an illegal cast, std::bad_alloc memory exhausted and
// std::regex_error a failed regular expression.
QString errorName(const std::exception &error);

// The object behind a pointer that must not be null.
template <class T>
T &deref(T *p, const char *what = "object")
{
    if (!p)
        throw NilObjectException(QStringLiteral("Missing %1").arg(QLatin1String(what)));
    return *p;
}

// The element at index i of any sized, indexable container (QList, QString,
// QStringList, std::vector ...).
template <class C>
decltype(auto) at(C &container, qsizetype i)
{
    if (i < 0 || i >= qsizetype(container.size()))
        throw OutOfBoundsException(QStringLiteral("Index %1 outside 0..%2").arg(i).arg(qsizetype(container.size()) - 1));
    return container[i];
}

// A downcast that must succeed: a null source is a missing object, a source
// of another class an illegal cast.
template <class To, class From>
To *cast(From *p)
{
    if (!p)
        throw NilObjectException(QStringLiteral("Missing object to cast"));
    To *to = dynamic_cast<To *>(p);
    if (!to)
        throw IllegalCastException(QStringLiteral("Object is not of the expected class"));
    return to;
}

// The value under a key that must be present (any map with contains()/value()).
template <class M, class K>
auto value(const M &map, const K &key)
{
    if (!map.contains(key))
        throw KeyNotFoundException(QStringLiteral("Key not found"));
    return map.value(key);
}

} // namespace Checked
