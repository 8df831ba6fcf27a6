/*
 * Tests radio buttons and an edit field that read and write one key of a Dictionary reached
 * through a sourceDictionary callback, plus DictionaryUtils copying. Page builds the controls as
 * children of one window and counts Action signals. Its callback returns the table or null
 * depending on answer, and the tests use that to check the no-table case. Controls load their
 * state when the window is shown. They write only on user changes, and they store choices and text
 * as strings.
 */
#include "uikit/dictionarycontrols.h"
#include "uikit/dictionaryutils.h"
#include "support/variantconv.h"

#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A settings page in miniature: the window answers sourceDictionary with
// `table`, or with nothing.
struct Page
{
    // value is the choice this button stands for, and def is the choice used when the key is
    // absent or there is no table.
    DictionaryRadioButton *radio(const QString &key, const QString &value, const QString &def,
                                 const QString &caption = QString())
    {
        auto *b = new DictionaryRadioButton(caption, &window);
        b->bind(key, value, def);
        // The lambda reads answer each time it is called, so changing answer later changes what
        // the control sees.
        b->setSourceDictionary([this] { return answer ? &table : nullptr; });
        QObject::connect(b, &DictionaryRadioButton::Action, [this] { ++actions; });
        return b;
    }
    DictionaryEditField *field(const QString &key, const QString &def)
    {
        auto *f = new DictionaryEditField(&window);
        f->bind(key, def);
        f->setSourceDictionary([this] { return answer ? &table : nullptr; });
        return f;
    }

    QWidget window;
    Dictionary table;
    bool answer = true;
    int actions = 0;
};

TEST(DictionaryRadioButtonTest, TicksTheButtonOfTheStoredValueAndStoresTheChoiceAsText)
{
    struct Row
    {
        // 2 and "2" tick the button, as do true or "TRUE" against "True", so the comparison
        // ignores type and letter case. With the key absent, the default is compared instead.
        QVariant stored; // invalid: key absent
        QString value;
        QString def;
        bool ticked;
    } rows[] = {
        {2, QStringLiteral("2"), QStringLiteral("0"), true},
        {2, QStringLiteral("1"), QStringLiteral("0"), false},
        {true, QStringLiteral("True"), QStringLiteral("False"), true},
        {QStringLiteral("TRUE"), QStringLiteral("True"), QStringLiteral("False"), true},
        {QVariant(), QStringLiteral("A"), QStringLiteral("A"), true},
        {QVariant(), QStringLiteral("B"), QStringLiteral("A"), false},
    };
    for (const auto &r : rows) {
        SCOPED_TRACE(r.value.toStdString());
        Page page;
        if (r.stored.isValid())
            page.table.setValue(QStringLiteral("Key"), r.stored);
        auto *b = page.radio(QStringLiteral("Key"), r.value, r.def);
        page.window.show();
        EXPECT_EQ(b->isChecked(), r.ticked);
        // Showing the controls only reads the table, so the stored value keeps its original type.
        EXPECT_EQ(page.table.value(QStringLiteral("Key")), r.stored) << "loading stores nothing";
    }

    Page page;
    page.table.setValue(QStringLiteral("ChartType"), 2);
    auto *two = page.radio(QStringLiteral("ChartType"), QStringLiteral("2"), QStringLiteral("0"));
    auto *one = page.radio(QStringLiteral("ChartType"), QStringLiteral("1"), QStringLiteral("0"));
    page.window.show();
    // x 5 at mid-height clicks near the button's left edge. The new choice is stored as the string
    // "1", replacing the integer 2.
    QTest::mouseClick(one, Qt::LeftButton, {}, QPoint(5, one->height() / 2));
    EXPECT_EQ(page.table.value(QStringLiteral("ChartType")), QVariant(QStringLiteral("1")));
    EXPECT_EQ(page.actions, 1);
    EXPECT_FALSE(two->isChecked());
}

TEST(DictionaryRadioButtonTest, EmptyValueTakesTheCaptionOnce)
{
    Page page;
    QList<DictionaryRadioButton *> buttons;
    for (const char *letter : {"A", "B", "C", "D", "E"})
        buttons << page.radio(QStringLiteral("Frequency1"), QString(), QStringLiteral("A"), QString::fromLatin1(letter));
    int opened = 0;
    QObject::connect(buttons[0], &DictionaryRadioButton::Open, [&] {
        ++opened;
        // Open is checked from inside the handler to show that it fires after the button has
        // loaded its state.
        EXPECT_TRUE(buttons[0]->isChecked()) << "Open comes after the load";
    });
    page.window.show();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(buttons[0]->isChecked());
    EXPECT_EQ(buttons[2]->choiceValue(), QStringLiteral("C"));
    buttons[2]->setText(QStringLiteral("Changed"));
    buttons[2]->load();
    // The caption was taken once, so renaming the button and loading again keeps "C".
    EXPECT_EQ(buttons[2]->choiceValue(), QStringLiteral("C"));

    // A stored value that names another button moves the tick there.
    page.table.setValue(QStringLiteral("Frequency1"), QStringLiteral("d"));
    for (auto *b : buttons)
        b->load();
    EXPECT_FALSE(buttons[0]->isChecked());
    EXPECT_TRUE(buttons[3]->isChecked());
}

TEST(DictionaryControlsTest, WithoutATableTheyShowDefaultsAndStoreNothing)
{
    Page page;
    // With no table, the buttons fall back to their defaults: "x" does not match "X" by value but
    // does through case, so the first is ticked.
    page.answer = false;
    auto *same = page.radio(QStringLiteral("K"), QStringLiteral("x"), QStringLiteral("X"));
    auto *other = page.radio(QStringLiteral("K"), QStringLiteral("y"), QStringLiteral("X"));
    auto *field = page.field(QStringLiteral("Timer"), QStringLiteral("00:30"));
    page.window.show();
    EXPECT_TRUE(same->isChecked());
    EXPECT_FALSE(other->isChecked());
    EXPECT_EQ(field->text(), QStringLiteral("00:30"));

    QTest::mouseClick(other, Qt::LeftButton, {}, QPoint(5, other->height() / 2));
    field->setFocus();
    QTest::keyClicks(field, QStringLiteral("1"));
    EXPECT_EQ(page.actions, 0);
    // Clicks and typing with no table raise no Action and write nothing.
    EXPECT_TRUE(page.table.isEmpty());
}

TEST(DictionaryEditFieldTest, StoresTheWholeTextAsTextOnEveryChange)
{
    Page page;
    page.table.setValue(QStringLiteral("PerformanceMaxPoints"), 7);
    auto *field = page.field(QStringLiteral("PerformanceMaxPoints"), QStringLiteral("0"));
    auto *absent = page.field(QStringLiteral("Missing"), QString());
    QStringList seenBeforeStore;
    QObject::connect(field, &DictionaryEditField::TextChange, [&] {
        seenBeforeStore << VariantConv::toText(page.table.value(QStringLiteral("PerformanceMaxPoints")));
    });
    page.window.show();
    EXPECT_EQ(field->text(), QStringLiteral("7"));
    EXPECT_EQ(page.table.value(QStringLiteral("PerformanceMaxPoints")), QVariant(7)) << "loading stores nothing";
    EXPECT_TRUE(absent->text().isEmpty());

    field->setFocus();
    // end(false) moves the cursor past "7" without selecting, so the typed 5 makes "75".
    field->end(false);
    QTest::keyClicks(field, QStringLiteral("5"));
    EXPECT_EQ(page.table.value(QStringLiteral("PerformanceMaxPoints")), QVariant(QStringLiteral("75")));
    // The handler reads the table during TextChange, so the old "7" shows that the signal fires
    // before the store.
    EXPECT_EQ(seenBeforeStore, QStringList{QStringLiteral("7")}) << "TextChange comes before the store";
}

TEST(DictionaryUtilsTest, CopyMakesTheDestinationEqualAndSparesNullsAndSelfCopies)
{
    Dictionary source;
    source.setValue(QStringLiteral("b"), 1);
    source.setValue(QStringLiteral("a"), QStringLiteral("x"));
    Dictionary destination;
    destination.setValue(QStringLiteral("stale"), true);

    DictionaryUtils::dictionaryCopy(&source, &destination);
    EXPECT_EQ(destination, source);
    // The destination ends with the source's keys in the source's order, and the stale key is
    // gone.
    EXPECT_EQ(destination.keys(), (QStringList{QStringLiteral("b"), QStringLiteral("a")}));

    // A null source or a null destination leaves everything unchanged.
    DictionaryUtils::dictionaryCopy(nullptr, &destination);
    EXPECT_EQ(destination, source);
    DictionaryUtils::dictionaryCopy(&source, nullptr);

    DictionaryUtils::dictionaryCopy(&source, &source);
    EXPECT_EQ(source.count(), 2) << "copying a table onto itself leaves it intact";

    // The single-argument form returns a copy, and a null source yields an empty table.
    EXPECT_EQ(DictionaryUtils::dictionaryCopy(&source), source);
    EXPECT_TRUE(DictionaryUtils::dictionaryCopy(nullptr).isEmpty());
}

} // namespace
