/*
 * Gives the base error its message and maps a caught exception to the report name of its kind. The
 * standard library's own failures are counted under their nearest kind.
 */
#include "support/checked.h"

#include <new>
#include <regex>
#include <typeinfo>

namespace Checked {

// The QString goes through toStdString(), UTF-8, so what() returns the message.
RuntimeException::RuntimeException(const QString &what)
    : std::runtime_error(what.toStdString())
{
}

QString errorName(const std::exception &error)
{
    // The kinds are disjoint, so the first that matches is the only one.
    struct Kind
    {
        bool (*matches)(const std::exception &);
        const char *name;
    };
    // The table is built once. Each test is a capture-less lambda, so it converts to the plain
    // function pointer in Kind.
    static const Kind kinds[] = {
        {[](const std::exception &e) { return dynamic_cast<const NilObjectException *>(&e) != nullptr; },
         "NilObjectException"},
        {[](const std::exception &e) {
             // std::bad_cast also covers a failed dynamic_cast to a reference and the standard
             // classes derived from it.
             return dynamic_cast<const IllegalCastException *>(&e) != nullptr
                 || dynamic_cast<const std::bad_cast *>(&e) != nullptr;
         },
         "IllegalCastException"},
        {[](const std::exception &e) {
             return dynamic_cast<const OutOfBoundsException *>(&e) != nullptr
                 || dynamic_cast<const std::out_of_range *>(&e) != nullptr;
         },
         "OutOfBoundsException"},
        {[](const std::exception &e) { return dynamic_cast<const StackOverflowException *>(&e) != nullptr; },
         "StackOverflowException"},
        {[](const std::exception &e) { return dynamic_cast<const KeyNotFoundException *>(&e) != nullptr; },
         "KeyNotFoundException"},
        {[](const std::exception &e) {
             return dynamic_cast<const OutOfMemoryException *>(&e) != nullptr
                 || dynamic_cast<const std::bad_alloc *>(&e) != nullptr;
         },
         "OutOfMemoryException"},
        {[](const std::exception &e) { return dynamic_cast<const TypeMismatchException *>(&e) != nullptr; },
         "TypeMismatchException"},
        {[](const std::exception &e) {
             return dynamic_cast<const RegExException *>(&e) != nullptr
                 || dynamic_cast<const std::regex_error *>(&e) != nullptr;
         },
         "RegExException"},
    };
    // Tests run in table order, and the first that matches names the error.
    for (const Kind &kind : kinds) {
        if (kind.matches(error))
            return QLatin1String(kind.name);
    }
    // Reached by the base RuntimeException itself or any other exception, such as
    // std::invalid_argument.
    return {};
}

} // namespace Checked
