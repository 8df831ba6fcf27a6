/*
 * Checks the Checked helpers in two ways. errorName must give each exception its kind's name.
 * Standard library errors (bad_cast, vector::at's out_of_range, bad_alloc, a bad regex) map onto
 * the matching checked kind, and general runtime or logic errors get an empty name. The accessors
 * at, deref, cast and value must hand back good values, at by reference, and throw their own kind
 * on a bad index, null pointer, wrong type or missing key.
 */
#include "support/checked.h"
#include <functional>

#include <QHash>
#include <QList>
#include <QStringList>
#include <gtest/gtest.h>

#include <regex>
#include <vector>

namespace {

// The virtual destructor makes Base polymorphic, so a Base pointer can be asked at run time
// whether it holds a Derived or an Other.
struct Base
{
    virtual ~Base() = default;
};
struct Derived : Base
{
};
struct Other : Base
{
};

} // namespace

TEST(CheckedTest, ErrorNamesFollowTheKindTable)
{
    struct Row
    {
        std::function<void()> raise;
        const char *name;
    };
    const Row rows[] = {
        {[] { throw Checked::NilObjectException(QStringLiteral("x")); }, "NilObjectException"},
        {[] { throw Checked::IllegalCastException(QStringLiteral("x")); }, "IllegalCastException"},
        {[] { throw std::bad_cast(); }, "IllegalCastException"},
        {[] { throw Checked::OutOfBoundsException(QStringLiteral("x")); }, "OutOfBoundsException"},
        {[] { (void)std::vector<int>().at(3); }, "OutOfBoundsException"},
        {[] { throw Checked::StackOverflowException(QStringLiteral("x")); }, "StackOverflowException"},
        {[] { throw Checked::KeyNotFoundException(QStringLiteral("x")); }, "KeyNotFoundException"},
        {[] { throw Checked::OutOfMemoryException(QStringLiteral("x")); }, "OutOfMemoryException"},
        {[] { throw std::bad_alloc(); }, "OutOfMemoryException"},
        {[] { throw Checked::TypeMismatchException(QStringLiteral("x")); }, "TypeMismatchException"},
        {[] { throw Checked::RegExException(QStringLiteral("x")); }, "RegExException"},
        {[] { std::regex r("(unclosed"); }, "RegExException"},
        // Kinds of their own have no name.
        {[] { throw Checked::RuntimeException(QStringLiteral("x")); }, ""},
        {[] { throw std::runtime_error("x"); }, ""},
        {[] { throw std::logic_error("x"); }, ""},
    };
    // The catch takes std::exception, so checked kinds and standard ones go through the same
    // errorName call; SCOPED_TRACE names the row when a check fails.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        try {
            row.raise();
            // Reached only when raise returns normally, so a row that throws nothing fails instead
            // of passing silently.
            ADD_FAILURE() << "nothing thrown";
        } catch (const std::exception &e) {
            EXPECT_EQ(Checked::errorName(e), QLatin1String(row.name));
        }
    }
}

TEST(CheckedTest, HelpersThrowTheirKindAndPassGoodValues)
{
    QList<int> list{10, 20, 30};
    EXPECT_EQ(Checked::at(list, 0), 10);
    EXPECT_EQ(Checked::at(list, 2), 30);
    // at returns a reference: assigning through it changes the list itself.
    Checked::at(list, 1) = 21;
    EXPECT_EQ(list[1], 21);
    EXPECT_THROW(Checked::at(list, 3), Checked::OutOfBoundsException);
    // A negative index is refused too, not counted from the end.
    EXPECT_THROW(Checked::at(list, -1), Checked::OutOfBoundsException);
    const QString text = QStringLiteral("ab");
    EXPECT_EQ(Checked::at(text, 1), QLatin1Char('b'));
    EXPECT_THROW(Checked::at(text, 2), Checked::OutOfBoundsException);

    int n = 5;
    int *none = nullptr;
    EXPECT_EQ(&Checked::deref(&n), &n);
    EXPECT_THROW(Checked::deref(none), Checked::NilObjectException);

    Derived d;
    Other o;
    Base *bd = &d;
    Base *bo = &o;
    Base *bn = nullptr;
    EXPECT_EQ(Checked::cast<Derived>(bd), &d);
    EXPECT_THROW(Checked::cast<Derived>(bo), Checked::IllegalCastException);
    // A null pointer gives NilObjectException, not IllegalCastException.
    EXPECT_THROW(Checked::cast<Derived>(bn), Checked::NilObjectException);

    QHash<QString, int> map{{QStringLiteral("a"), 1}};
    EXPECT_EQ(Checked::value(map, QStringLiteral("a")), 1);
    EXPECT_THROW(Checked::value(map, QStringLiteral("b")), Checked::KeyNotFoundException);
}
