/*
 * Tests the CSV module from line splitting up to whole files and key-value tables. CSVFields
 * splits a line by its quote rule; TypedFieldValue and TypedCSVFields turn unquoted fields into
 * integers, reals, null or date-times and leave quoted ones as text. FieldDictionary pairs fields
 * with a caller's name list, growing the list when a line has more fields. LoadCSVFile reads a
 * file in pieces of a chosen size, picks UTF-8 or Windows-1252 and skips blank lines; given
 * Limits, it refuses files or lines past their bounds and reports them in Refusals and the log.
 * CSVString and setCSVString write and read a Dictionary as one key and value per line.
 */
#include "support/csv.h"
#include "support/logfileutils.h"
#include "support/stringstuff.h"
#include "support/unicodestuff.h"
#include "testenv.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace CSV;

// Readable failure messages for texts.
[[maybe_unused]] static void PrintTo(const QString &text, std::ostream *os)
{
    *os << '"' << text.toStdString() << '"';
}

// Prints a value as its type name and text, none for a null QVariant, so an integer 1 and a text
// "1" read differently in a failure.
[[maybe_unused]] static void PrintTo(const QVariant &value, std::ostream *os)
{
    *os << (value.typeName() ? value.typeName() : "none") << ':' << value.toString().toStdString();
}

namespace {

// Reads the tests' byte literals as UTF-8, so a two-byte escape such as C3 A9 becomes one
// character.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QStringList list(std::initializer_list<const char *> items)
{
    QStringList out;
    for (const char *i : items)
        out.append(s(i));
    return out;
}

// The same form as PrintTo, as a std::string to stream after an EXPECT.
std::string show(const QVariant &v)
{
    return (QString::fromLatin1(v.typeName() ? v.typeName() : "none") + u':' + v.toString()).toStdString();
}

} // namespace

TEST(CsvFields, SplitsWithTheQuoteRule)
{
    // Each line is paired with the fields CSVFields must return. A quote only switches quoted mode
    // on or off and is never kept, so a doubled quote is no escape. After a closing quote, the
    // rest of the field up to the next comma is dropped, while text before an opening quote stays.
    // Spaces and tabs are kept as they are.
    const struct
    {
        const char *line;
        QStringList fields;
    } cases[] = {
        {"", list({""})},
        {",", list({"", ""})},
        {",,,", list({"", "", "", ""})},
        {"a,b", list({"a", "b"})},
        {"a , b", list({"a ", " b"})},
        {"a,\"b,c\",d", list({"a", "b,c", "d"})},
        {"\"a\"\"b\"", list({"ab"})},              // no escape: both quotes vanish
        {"\"x\" y,z", list({"x", "z"})},           // dropped after a closing quote
        {"x\"y\"z", list({"xy"})},                 // kept before an opening quote
        {"a,\"b,c,d", list({"a", "b,c,d"})},       // an unclosed quote runs to the end
        {"\"\"", list({""})},
        {"\"\",\"\"", list({"", ""})},
        {"\"a\"x\"b\"", list({"ab"})},             // text between two quoted stretches dropped
        {"  \"Question 1\" , A ", list({"  Question 1", " A "})},
        {"\t,\t", list({"\t", "\t"})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(CSVFields(s(c.line)), c.fields);
    }
}

TEST(CsvFields, LongAndOddLines)
{
    // A field of 100000 characters comes back whole: splitting has no length bound of its own.
    const QString longField(100000, u'x');
    EXPECT_EQ(CSVFields(longField), QStringList{longField});
    const QString manyCommas(100000, u',');
    // n commas give n + 1 fields.
    EXPECT_EQ(CSVFields(manyCommas).size(), 100001);
    // An opening quote that never closes swallows every comma, leaving one field.
    EXPECT_EQ(CSVFields(u'"' + manyCommas).size(), 1);
    // A NUL character is an ordinary character here and does not end the line.
    EXPECT_EQ(CSVFields(QString(QChar(0)) + s(",\xC3\xA9")), (QStringList{QString(QChar(0)), s("\xC3\xA9")}));
}

TEST(CsvTyping, TypedFieldValue)
{
    // Quoted fields are kept verbatim as text; unquoted ones are trimmed, then read as a number,
    // null or text. For example, 2147483647 fits an int and stays one, while 2147483648 is one
    // past it and becomes a real. 1.0 and 1e3 come back as the integers 1 and 1000, and 1e999
    // overflows a real and stays text. The lowest int is written -2147483647 - 1 because the
    // literal 2147483648 does not fit an int.
    const struct
    {
        const char *field;
        bool quoted;
        QVariant expected;
    } cases[] = {
        {"12", true, s("12")},
        {" 12 ", true, s(" 12 ")},
        {"12", false, 12},
        {" 12 ", false, 12},
        {"1.0", false, 1},
        {"7.", false, 7},
        {"-0.5", false, -0.5},
        {"2.5", false, 2.5},
        {"+3", false, 3},
        {"1e3", false, 1000},
        {"2.5E-1", false, 0.25},
        {"2147483647", false, 2147483647},
        {"-2147483648", false, qint32(-2147483647 - 1)},
        {"2147483648", false, 2147483648.0},
        {"99999999999", false, 99999999999.0},
        {"null", false, QVariant()},
        {"NULL", false, QVariant()},
        {" Null ", false, QVariant()},
        {"NULL", true, s("NULL")},
        {"1e", false, s("1e")},
        {"1.2.3", false, s("1.2.3")},
        {"-", false, s("-")},
        {".", false, s(".")},
        {"abc ", false, s("abc")},
        {"", false, s("")},
        {"1e999", false, s("1e999")}, // beyond a real: stays text
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.field) + (c.quoted ? " quoted" : ""));
        const QVariant v = TypedFieldValue(s(c.field), c.quoted);
        // The type is compared on its own, so an integer and a real of equal value cannot pass for
        // one another.
        EXPECT_EQ(v.typeId(), c.expected.typeId()) << show(v);
        EXPECT_EQ(v, c.expected) << show(v);
    }
}

TEST(CsvTyping, DateTimesByShape)
{
    // Spaces around the text are trimmed before its shape is tested.
    const QVariant v = TypedFieldValue(s(" 2009-10-28 12:08:53 "), false);
    ASSERT_EQ(v.typeId(), QMetaType::QDateTime);
    EXPECT_EQ(v.toDateTime(), QDateTime(QDate(2009, 10, 28), QTime(12, 8, 53)));

    // The cases pin the shape down by length and separators alone: 19 characters, dashes at 5 and
    // 8, a space or T at 11 and colons at 14 and 17, counting from 1; letters pass where digits
    // stand.
    const struct
    {
        const char *text;
        bool shape;
    } shapes[] = {
        {"2009-10-28 12:08:53", true},
        {"ab-cd-efgh ij:kl:mn", true}, // only the shape counts
        {"a-b-c:d:eeeeeeeeeeee", false}, // 20 characters
        {"2009-10-28 12:08", false},
        {"2009-10-28T12:08:53", true},
        {"2009/10/28 12:08:53", false},
        {"2009-10-28-12:08:53", false},
    };
    for (const auto &c : shapes) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(isSQLDateTime(s(c.text)), c.shape);
    }
    // Text of the right shape always becomes a date, its fields read by
    // position; letters read as 0 and fields beyond their range roll over.
    const struct
    {
        const char *text;
        QDateTime expected;
    } dates[] = {
        {"2009-10-28T12:08:53", QDateTime(QDate(2009, 10, 28), QTime(12, 8, 53))},
        {"2009-13-01 00:00:60", QDateTime(QDate(2010, 1, 1), QTime(0, 1))},
        {"2009-10-xx 12:08:53", QDateTime(QDate(2009, 9, 30), QTime(12, 8, 53))},
    };
    // Month 13 rolls into January 2010 and second 60 into 00:01:00. Day xx reads as 0, the day
    // before 1 October, so it becomes 30 September.
    for (const auto &c : dates) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TypedFieldValue(s(c.text), false).toDateTime(), c.expected);
    }
    // Even a shape made of letters alone yields a valid date-time, not text or an invalid value.
    const QVariant odd = TypedFieldValue(s("ab-cd-efgh ij:kl:mn"), false);
    EXPECT_EQ(odd.typeId(), QMetaType::QDateTime);
    EXPECT_TRUE(odd.toDateTime().isValid());
}

TEST(CsvTyping, TypedFieldsMarkQuotedFields)
{
    // The field x"1"y keeps x, takes 1 from the quoted stretch and drops y, giving x1, which stays
    // text as a quoted field. The empty sixth field is empty text, not null.
    const QVariantList v = TypedCSVFields(s("\"12\",12,\" 7 \",null,x\"1\"y,,\"a,b\""));
    ASSERT_EQ(v.size(), 7);
    EXPECT_EQ(v.at(0), QVariant(s("12")));
    EXPECT_EQ(v.at(1), QVariant(12));
    EXPECT_EQ(v.at(2), QVariant(s(" 7 ")));
    EXPECT_FALSE(v.at(3).isValid());
    EXPECT_EQ(v.at(4), QVariant(s("x1"))); // quoted from its opening quote on
    EXPECT_EQ(v.at(5), QVariant(s("")));
    EXPECT_EQ(v.at(6), QVariant(s("a,b")));
}

TEST(CsvRecords, FieldDictionaryExtendsNames)
{
    QStringList names = list({"Question", "Answer"});
    // Four fields against two names: each extra field is named by its index minus two, so index 2
    // becomes "0" and index 3 becomes "1", and the caller's list grows to match.
    Dictionary r = FieldDictionary(list({"Q1", "A", "x", "y"}), names);
    EXPECT_EQ(names, list({"Question", "Answer", "0", "1"}));
    EXPECT_EQ(r.keys(), list({"Question", "Answer", "0", "1"}));
    // Lookups ignore case.
    EXPECT_EQ(r.value(s("answer")), QVariant(s("A")));
    EXPECT_EQ(r.value(s("1")), QVariant(s("y")));

    // Names without a value are absent, not empty.
    r = FieldDictionary(list({"Q2"}), names);
    // One field against four names gives one entry.
    EXPECT_EQ(r.count(), 1);
    EXPECT_FALSE(r.hasKey(s("Answer")));

    QStringList none;
    // With no names at all, indexes 0, 1 and 2 become -2, -1 and 0.
    r = FieldDictionary(list({"a", "b", "c"}), none);
    EXPECT_EQ(none, list({"-2", "-1", "0"}));
    EXPECT_EQ(r.value(s("-2")), QVariant(s("a")));

    // A later equal name (any case) replaces the earlier value.
    QStringList dup = list({"Key", "KEY"});
    // Key and KEY name one entry; the second field's value replaces the first.
    r = FieldDictionary(list({"first", "second"}), dup);
    EXPECT_EQ(r.count(), 1);
    EXPECT_EQ(r.value(s("key")), QVariant(s("second")));
}

// Empty: the file tests get TempDirTest's path, dirPath and writeFile helpers under a suite name
// of their own.
class CsvFileTest : public TempDirTest
{
};

TEST_F(CsvFileTest, LoadsQuestionListFixture)
{
    QStringList names = list({"Question", "Answer"});
    // The fixture's header line comes back as a record like any other; LoadCSVFile gives no line
    // special treatment.
    const QList<Dictionary> records = LoadCSVFile(QStringLiteral(TALLIX_TEST_DATA_DIR "/questions.csv"), names);
    ASSERT_EQ(records.size(), 5);
    EXPECT_EQ(records.at(0).value(s("Question")), QVariant(s("Question")));   // a header is an ordinary line
    EXPECT_EQ(records.at(1).value(s("Question")), QVariant(s("Which gas, mostly?")));
    EXPECT_EQ(records.at(1).value(s("Answer")), QVariant(s("B")));
    EXPECT_EQ(records.at(2).value(s("Answer")), QVariant(s(" C")));           // fields are not trimmed
    EXPECT_EQ(records.at(3).value(s("0")), QVariant(s("extra")));
    EXPECT_EQ(records.at(3).value(s("1")), QVariant(s("more")));
    // Names added for an earlier record's extra fields stay in the list, yet this record has one
    // field and so one entry.
    EXPECT_EQ(records.at(4).count(), 1);                                      // the names added stay
    EXPECT_EQ(records.at(4).value(s("Question")), QVariant(s("Caf\xC3\xA9 question")));
    EXPECT_EQ(names, list({"Question", "Answer", "0", "1"}));
}

TEST_F(CsvFileTest, MissingOrEmptyFilesGiveNoRecords)
{
    QStringList names = list({"Question", "Answer"});
    // A missing file, an empty path, a directory, an empty file, white space only and a lone
    // byte-order mark all give no records and leave the names untouched.
    EXPECT_TRUE(LoadCSVFile(path(QStringLiteral("missing.csv")), names).isEmpty());
    EXPECT_TRUE(LoadCSVFile(QString(), names).isEmpty());
    EXPECT_TRUE(LoadCSVFile(dirPath(), names).isEmpty());
    EXPECT_TRUE(LoadCSVFile(writeFile(QStringLiteral("empty.csv"), QByteArray()), names).isEmpty());
    EXPECT_TRUE(LoadCSVFile(writeFile(QStringLiteral("blank.csv"), " \r\n\t\n\r  "), names).isEmpty());
    EXPECT_TRUE(LoadCSVFile(writeFile(QStringLiteral("lonebom.csv"), "\xEF\xBB\xBF"), names).isEmpty());
    EXPECT_EQ(names.size(), 2);
    // A leading UTF-8 mark is not part of the first question's title.
    const QList<Dictionary> bom = LoadCSVFile(writeFile(QStringLiteral("bom.csv"), "\xEF\xBB\xBFQ,A"), names);
    ASSERT_EQ(bom.size(), 1);
    EXPECT_EQ(bom.at(0).value(s("Question")).toString(), s("Q"));
}

TEST_F(CsvFileTest, OddBytesDoNotBreakLoading)
{
    QStringList names = list({"Question", "Answer"});
    // Four lines: an unclosed quote ended by CR LF, three NULs before a field, 100000 bytes with
    // no break, and bytes that are not UTF-8 with no line end at all.
    QByteArray bytes("\"unclosed,quote\r\n", 17);
    bytes += QByteArray(3, '\0') + ",x\n";
    bytes += QByteArray(100000, 'q') + ",A\n";
    bytes += "\xFF\xFE,\x80";
    const QList<Dictionary> records = LoadCSVFile(writeFile(QStringLiteral("odd.csv"), bytes), names);
    ASSERT_EQ(records.size(), 4);
    // The unclosed quote stops at its line end, not at the end of the file.
    EXPECT_EQ(records.at(0).value(s("Question")), QVariant(s("unclosed,quote")));
    EXPECT_EQ(records.at(1).value(s("Answer")), QVariant(s("x")));
    EXPECT_EQ(records.at(2).value(s("Question")).toString().size(), 100000);
    EXPECT_EQ(records.at(3).count(), 2);
    // A file of one field with no line end still gives a record.
    const QList<Dictionary> one = LoadCSVFile(writeFile(QStringLiteral("one.csv"), "Q"), names);
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one.at(0).value(s("Question")), QVariant(s("Q")));
}

// The file read the plain way: decoded whole, split at line ends, each
// trimmed line split with the quote rule.
QList<Dictionary> referenceLoad(const QByteArray &bytes, QStringList &names)
{
    // Blank lines are skipped, and the same names list passes through every line, so its growth
    // matches the piecewise loader's.
    QList<Dictionary> records;
    for (const QString &line : StringStuff::splitAtLineEnds(UnicodeStuff::decodeText(bytes))) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            records.append(FieldDictionary(CSVFields(trimmed), names));
    }
    return records;
}

TEST_F(CsvFileTest, FilesAreReadInPiecesAsIfWhole)
{
    // Lines of many lengths read in pieces of many sizes, so that pieces end
    // at every kind of place: inside a field, a quoted stretch, a UTF-8
    // character, between the CR and the LF of a line end, and inside lines
    // longer than a piece.
    QByteArray bytes;
    // A fixed-seed linear congruential generator makes the file the same on every run; dropping
    // the low 8 bits avoids their short cycles.
    quint32 seed = 7;
    const auto next = [&seed](quint32 n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % n;
    };
    const char *const pieces[] = {"a", "\"", ",", " ", "\t", "\xC3\xA9", "\xE2\x80\x83", "xyz", "\"q,\"", "\xEF\xBB\xBF"};
    const char *const ends[] = {"\r\n", "\n", "\r", "\r\r\n", "\n\n"};
    while (bytes.size() < 48 * 1024) {
        // One line in eight is drawn up to 2999 pieces long, longer than the small read sizes; the
        // rest stay under 60 pieces.
        const quint32 length = next(8) == 0 ? next(3000) : next(60);
        for (quint32 i = 0; i < length; ++i)
            bytes += pieces[next(sizeof pieces / sizeof *pieces)];
        bytes += ends[next(sizeof ends / sizeof *ends)];
    }
    bytes.prepend("\xEF\xBB\xBF");
    // Every piece is valid UTF-8, so the first pass reads the file as UTF-8.
    ASSERT_TRUE(UnicodeStuff::isValidUtf8(bytes));

    for (const bool windows1252 : {false, true}) {
        QByteArray file = bytes;
        if (windows1252)
            file += "\xE9\r\n"; // one byte that is not UTF-8 switches the whole file
        const QString path = writeFile(QStringLiteral("pieces.csv"), file);
        QStringList expectedNames = list({"Question", "Answer"});
        const QList<Dictionary> expected = referenceLoad(file, expectedNames);
        // Sizes run from one byte to 1 MiB; the largest holds the whole file, at least 48 KiB, in
        // one piece.
        for (const qint64 pieceSize : {1, 2, 3, 5, 64, 1000, 4096, 1 << 20}) {
            SCOPED_TRACE(testing::Message() << "Windows-1252 " << windows1252 << ", pieces of " << pieceSize);
            QStringList names = list({"Question", "Answer"});
            const QList<Dictionary> records = LoadCSVFile(path, names, pieceSize);
            // The names are compared too: they grow with the widest line, so a line split
            // differently would show here.
            EXPECT_EQ(names, expectedNames);
            ASSERT_EQ(records.size(), expected.size());
            for (qsizetype i = 0; i < records.size(); ++i)
                ASSERT_EQ(records.at(i), expected.at(i)) << "record " << i;
        }
    }
}

TEST_F(CsvFileTest, NoByteIsLostToDecoding)
{
    // Bytes that are not valid UTF-8 make the whole file read as Windows-1252.
    QStringList names = list({"Name", "Note"});
    // Written by an older system: Latin-1 letters and Windows-1252 quotes.
    const QList<Dictionary> old = LoadCSVFile(
        writeFile(QStringLiteral("old.csv"), "M\xFCller,\x93top\x94\r\nO\x92" "Brien,\x80 5\r\n\xA0Zo\xEB,\x81\xA0\r\n"), names);
    ASSERT_EQ(old.size(), 3);
    EXPECT_EQ(old.at(0).value(s("Name")), QVariant(s("M\xC3\xBCller")));
    EXPECT_EQ(old.at(0).value(s("Note")), QVariant(s("\xE2\x80\x9Ctop\xE2\x80\x9D")));
    EXPECT_EQ(old.at(1).value(s("Name")), QVariant(s("O\xE2\x80\x99" "Brien")));
    EXPECT_EQ(old.at(1).value(s("Note")), QVariant(s("\xE2\x82\xAC 5")));
    // A no-break space around a line is white space, as in UTF-8 text.
    EXPECT_EQ(old.at(2).value(s("Name")), QVariant(s("Zo\xC3\xAB")));
    // A byte that Windows-1252 leaves undefined keeps its own number as the character rather than
    // being dropped.
    EXPECT_EQ(old.at(2).value(s("Note")), QVariant(QString(QChar(0x81))));

    // A UTF-8 file reads as it always did.
    const QList<Dictionary> utf8 = LoadCSVFile(
        writeFile(QStringLiteral("new.csv"), "M\xC3\xBCller,\xE2\x80\x9Ctop\xE2\x80\x9D\r\n\xC2\xA0x,y\xC2\xA0"), names);
    ASSERT_EQ(utf8.size(), 2);
    EXPECT_EQ(utf8.at(0).value(s("Name")), QVariant(s("M\xC3\xBCller")));
    EXPECT_EQ(utf8.at(0).value(s("Note")), QVariant(s("\xE2\x80\x9Ctop\xE2\x80\x9D")));
    // The no-break spaces at the line's two ends are trimmed.
    EXPECT_EQ(utf8.at(1).value(s("Name")), QVariant(s("x")));
    EXPECT_EQ(utf8.at(1).value(s("Note")), QVariant(s("y")));

    Dictionary table;
    // Raw bytes given to setCSVString fall back the same way when they are not UTF-8.
    setCSVString(table, QByteArray("\"Course\",\"Caf\xE9 \x96 1\"\r\n"));
    EXPECT_EQ(table.value(s("course")), QVariant(s("Caf\xC3\xA9 \xE2\x80\x93 1")));
}

TEST_F(CsvFileTest, LoadedRecordsBehaveAsTables)
{
    // Two names that differ only in case: the later one's field wins, the
    // earlier one's spelling stays, as setValue would have it.
    QStringList names = list({"a", "b", "A"});
    // Two lines: 1,2,3 fills a, then b, then A over a; 4 fills only a.
    const QList<Dictionary> records = LoadCSVFile(writeFile(QStringLiteral("r.csv"), "1,2,3\n4\n"), names);
    ASSERT_EQ(records.size(), 2);
    Dictionary first = records.at(0);
    Dictionary built;
    built.setValue(s("a"), s("1"));
    built.setValue(s("b"), s("2"));
    built.setValue(s("A"), s("3"));
    EXPECT_EQ(first, built);
    EXPECT_EQ(built, first);
    // Keys keep the first spelling, a, while its value is 3 from the later A.
    EXPECT_EQ(first.keys(), list({"a", "b"}));
    EXPECT_EQ(first.count(), 2);
    EXPECT_TRUE(first.hasKey(s("B")));
    EXPECT_FALSE(first.hasKey(s("c")));
    // A missing key yields the default given.
    EXPECT_EQ(first.value(s("c"), 9), QVariant(9));
    EXPECT_EQ(records.at(1).keys(), list({"a"}));
    EXPECT_EQ(records.at(1).value(s("A")), QVariant(s("4")));

    // Changing a copy leaves the loaded record as it was.
    first.setValue(s("c"), 5);
    // remove ignores case too, and reports true when it took an entry away.
    EXPECT_TRUE(first.remove(s("B")));
    EXPECT_EQ(first.keys(), list({"a", "c"}));
    // The copy changed; the loaded record did not.
    EXPECT_EQ(records.at(0).keys(), list({"a", "b"}));
    EXPECT_EQ(records.at(0).entries().size(), 2);
    EXPECT_EQ(records.at(0).entries().at(0).value, QVariant(s("3")));
    Dictionary cleared = records.at(0);
    cleared.clear();
    EXPECT_TRUE(cleared.isEmpty());
    // Each entry is written as a quoted key, a comma, its value and CR LF, in the order the keys
    // were first set.
    EXPECT_EQ(CSVString(records.at(0)), s("\"a\",\"3\"\r\n\"b\",\"2\"\r\n"));
}

TEST(CsvTableText, WritesEachKindOfValue)
{
    Dictionary t;
    t.setValue(s("Name"), s("Anne \"A\""));
    t.setValue(s("None"), QVariant());
    t.setValue(s("Count"), -42);
    t.setValue(s("When"), QDateTime(QDate(2009, 10, 28), QTime(12, 8, 53)));
    t.setValue(s("Ratio"), 0.25);
    t.setValue(s("Whole"), 3.0);
    t.setValue(s("Flag"), true);
    // Text is quoted with inner quotes written as they are, and null is written as NULL. A
    // date-time appears as yyyy-MM-dd HH:mm:ss, an integral real without a fraction, and a Boolean
    // as True or False.
    EXPECT_EQ(CSVString(t), s("\"Name\",\"Anne \"A\"\"\r\n"
                              "\"None\",NULL\r\n"
                              "\"Count\",-42\r\n"
                              "\"When\",2009-10-28 12:08:53\r\n"
                              "\"Ratio\",0.25\r\n"
                              "\"Whole\",3\r\n"
                              "\"Flag\",True\r\n"));
    // An empty table writes an empty string.
    EXPECT_EQ(CSVString(Dictionary()), QString());
}

TEST(CsvTableText, RoundTripKeepsTypes)
{
    Dictionary t;
    t.setValue(s("Text"), s(" spaced, with comma "));
    t.setValue(s("Int"), 2147483647);
    t.setValue(s("None"), QVariant());
    t.setValue(s("Date"), QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5)));
    t.setValue(s("Flag"), false);
    t.setValue(s("Real"), 0.1);
    t.setValue(s("Big"), 1e20);
    t.setValue(s("Whole"), 4.0);
    t.setValue(s("12"), s("numeric-looking key"));

    Dictionary back;
    // The stale entry shows that reading replaces the table rather than adding to it.
    back.setValue(s("stale"), 1);
    setCSVString(back, CSVString(t));
    ASSERT_EQ(back.keys(), t.keys());
    EXPECT_EQ(back.value(s("Text")), QVariant(s(" spaced, with comma ")));
    EXPECT_EQ(back.value(s("Int")), QVariant(2147483647));
    EXPECT_FALSE(back.value(s("None"), 5).isValid());
    EXPECT_TRUE(back.hasKey(s("None")));
    EXPECT_EQ(back.value(s("Date")).toDateTime(), QDateTime(QDate(2010, 1, 2), QTime(3, 4, 5)));
    EXPECT_EQ(back.value(s("Flag")), QVariant(s("False"))); // a Boolean comes back as text
    EXPECT_EQ(back.value(s("Real")).typeId(), QMetaType::Double);
    EXPECT_EQ(back.value(s("Real")).toDouble(), 0.1);
    EXPECT_EQ(back.value(s("Big")).toDouble(), 1e20);
    EXPECT_EQ(back.value(s("Whole")), QVariant(4)); // an integral real comes back as an integer
    // The numeric-looking key was written quoted, so it comes back as the same text.
    EXPECT_EQ(back.value(s("12")), QVariant(s("numeric-looking key")));
}

TEST(CsvTableText, AssigningParsesLines)
{
    Dictionary t;
    t.setValue(s("old"), 1);
    setCSVString(t, QString());
    EXPECT_TRUE(t.isEmpty());

    setCSVString(t, s("\"only one field\"\r\n"
                      "\r\n"
                      "\"a\",1,ignored\n"
                      "\"A\",2\r"            // a later equal key replaces
                      "7.0,\"seven\"\r\n"    // unquoted numeric key
                      "\"b\",\"x\"y,\"c\"\n"
                      "\"d\",\"unclosed, quote"));
    // The one-field line and the blank line give no entry, and a third field is ignored. A
    // replaces a's value but not its spelling. The unquoted key 7.0 is read as 7, "x"y keeps only
    // x, and the unclosed quote runs to the end of the text.
    EXPECT_EQ(t.keys(), list({"a", "7", "b", "d"}));
    EXPECT_EQ(t.value(s("a")), QVariant(2));
    EXPECT_EQ(t.value(s("7")), QVariant(s("seven")));
    EXPECT_EQ(t.value(s("b")), QVariant(s("x")));
    EXPECT_EQ(t.value(s("d")), QVariant(s("unclosed, quote")));

    // Raw file bytes are taken to be UTF-8.
    setCSVString(t, QByteArray("\"K\",\"caf\xC3\xA9\"\r\n"));
    EXPECT_EQ(t.value(s("k")), QVariant(s("caf\xC3\xA9")));
    // Three NUL bytes give no entries.
    setCSVString(t, QByteArray("\0\0\0", 3));
    EXPECT_TRUE(t.isEmpty());
}

TEST_F(CsvFileTest, AFileFromOutsideCostsNoMoreThanItsBounds)
{
    // By the refusal messages, the bounds are 100 bytes a file, 20 bytes a line and 3 rows.
    const Limits limits{100, 20, 3};
    const auto row = [](char c) { return QByteArray(20, c); };
    const QByteArray longLine(21, 'x');
    // Quotes count toward a line's length: 18 + 3 = 21 bytes, one over the bound.
    const QByteArray fullLine = QByteArray(18, 'y') + "\",\""; // 21 bytes with its quotes
    const struct
    {
        const char *name;
        QByteArray bytes;
        QStringList questions;
        qsizetype longLines;
        qsizetype firstLongLine;
        const char *refused;
    } cases[] = {
        {"at its bounds", row('a') + "\r\n" + row('b') + "\r\n" + QByteArray(34, '\n') + row('c'),
         {QString::fromLatin1(row('a')), QString::fromLatin1(row('b')), QString::fromLatin1(row('c'))}, 0, 0, ""},
        {"a byte too large", QByteArray(101, '\n'), {}, 0, 0, "it is larger than 100 bytes"},
        {"long lines left out", "Q1\r\n" + longLine + "\r\n\r\nQ2\n" + fullLine + "\r" + longLine, {s("Q1"), s("Q2")}, 3, 2,
         ""},
        {"a long last line", "Q1\n" + longLine, {s("Q1")}, 1, 2, ""},
        {"one row too many", "A\r\nB\r\n\r\nC\r\nD\r\n", {}, 0, 0, "it holds more than 3 rows"},
        {"blank lines are no rows", "A\r\n\r\n \r\nB\r\n\t\r\nC\r\n", {s("A"), s("B"), s("C")}, 0, 0, ""},
    };
    for (const auto &c : cases) {
        // Pieces smaller than a line, as long as a line, and larger.
        for (const qint64 pieceSize : {1, 7, 21, 1 << 20}) {
            SCOPED_TRACE(testing::Message() << c.name << ", pieces of " << pieceSize);
            // Each run writes the same path, so the log lines checked below all name it.
            const QString file = writeFile(QStringLiteral("bounded.csv"), c.bytes);
            QStringList names = list({"Question", "Answer"});
            Refusals refusals;
            const QList<Dictionary> records = LoadCSVFile(file, names, limits, &refusals, pieceSize);
            QStringList questions;
            for (const Dictionary &record : records)
                questions << record.value(s("Question")).toString();
            EXPECT_EQ(questions, c.questions);
            EXPECT_EQ(refusals.longLines, c.longLines);
            EXPECT_EQ(refusals.firstLongLine, c.firstLongLine);
            EXPECT_EQ(refusals.refused, s(c.refused));
        }
    }
    // The log names the file and says why.
    const QString logged = LogFileUtils::RecentActions(QStringLiteral("\n"));
    const QString file = path(QStringLiteral("bounded.csv"));
    EXPECT_TRUE(logged.contains(s("CSV: cannot read ") + file + s(": it is larger than 100 bytes"))) << logged.toStdString();
    EXPECT_TRUE(logged.contains(s("CSV: ") + file + s(": 3 lines were left out, the first (line 2) as it is longer than 20 bytes")))
        << logged.toStdString();
    EXPECT_TRUE(logged.contains(s("CSV: cannot read ") + file + s(": it holds more than 3 rows"))) << logged.toStdString();

    // A file far past its bound is refused by its size, unread: holes, not
    // bytes on the disk.
    QFile huge(path(QStringLiteral("huge.csv")));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    // 3 << 30 bytes is 3 GiB, shifted as a 64-bit value so the int cannot overflow.
    ASSERT_TRUE(huge.resize(qint64(3) << 30));
    huge.close();
    QStringList names = list({"Question", "Answer"});
    Refusals refusals;
    // Read with the default piece size.
    EXPECT_TRUE(LoadCSVFile(huge.fileName(), names, limits, &refusals).isEmpty());
    EXPECT_EQ(refusals.refused, s("it is larger than 100 bytes"));
}
