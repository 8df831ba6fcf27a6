// The registration form's checks (one table, in the order the instructor
// meets them), the payload the service receives, the e-mail glyph, and the
// readers of the service's replies, malformed ones included.
#include "webvoting/registration.h"
#include "webvoting/xmlescape.h"
#include "webvoting/xmltree.h"

#include <gtest/gtest.h>

using namespace Registration;

namespace {

// Converts a UTF-8 literal so the test tables can use plain char strings.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A form that passes every check.
Form goodForm()
{
    // Every field is filled and both pairs match, so checkForm finds nothing; each case below
    // changes only what it tests.
    Form f;
    f.firstName = s("Ada");
    f.middleName = s("B");
    f.lastName = s("Lovelace");
    f.university = s("Analytical College");
    f.zipCode = s("12345");
    f.email = s("ada@example.edu");
    f.confirmEmail = s("ada@example.edu");
    f.password = s("Secret1");
    f.confirmPassword = s("Secret1");
    return f;
}

} // namespace

TEST(RegistrationChecks, FirstFailingCheckGivesItsMessageAndFocus)
{
    // Each row applies change to a good form and expects either no failure (message null) or
    // exactly that message, explanation and focus. E-mails are compared trimmed and ignoring case,
    // but passwords are compared exactly, so a trailing blank in the confirmation fails. The
    // university placeholder is caught in any case and with blanks, with its own capitalised
    // message, yet a missing first name is reported before it.
    const struct
    {
        const char *what;
        void (*change)(Form &);
        const char *message; // nullptr: the form passes
        const char *explanation;
        Field focus;
    } cases[] = {
        {"a good form", [](Form &) {}, nullptr, nullptr, Field::FirstName},
        {"everything empty", [](Form &f) { f = Form(); }, "Instructor's first name cannot be blank",
         "Please enter your first name", Field::FirstName},
        {"first name blanks", [](Form &f) { f.firstName = s("   "); }, "Instructor's first name cannot be blank",
         "Please enter your first name", Field::FirstName},
        {"no last name", [](Form &f) { f.lastName = s(" "); }, "Instructor's last name cannot be blank",
         "Please enter your Last name", Field::LastName},
        {"no middle initial is fine", [](Form &f) { f.middleName.clear(); }, nullptr, nullptr, Field::FirstName},
        {"no university chosen", [](Form &f) { f.university.clear(); }, "University name cannot be blank",
         "Please enter your University name", Field::University},
        {"no zip code", [](Form &f) { f.zipCode = s("  "); }, "Zip code cannot be blank", "Please enter your Zip code",
         Field::ZipCode},
        {"e-mails differ", [](Form &f) { f.confirmEmail = s("ada@example.com"); }, "Invalid Email Id",
         "Please enter your valid email id, Your email id does not match with confirm email.", Field::Email},
        {"e-mails differ in case and blanks only",
         [](Form &f) { f.confirmEmail = s("  ADA@Example.edu "); }, nullptr, nullptr, Field::FirstName},
        {"both e-mails empty", [](Form &f) { f.email.clear(), f.confirmEmail.clear(); }, "Invalid Email Id",
         "Please enter your valid email id", Field::Email},
        {"no @ in both", [](Form &f) { f.email = f.confirmEmail = s("ada.example.edu"); }, "Invalid Email Id",
         "Please enter your valid email id", Field::Email},
        {"confirmation blanks only", [](Form &f) { f.confirmPassword = s("   "); }, "Confirm password cannot be blank",
         "Please enter your password confirmation", Field::ConfirmPassword},
        {"passwords differ in case", [](Form &f) { f.confirmPassword = s("secret1"); }, "Invalid Password",
         "Your password confirmation does not match; Please check your password", Field::Password},
        {"passwords differ by a trailing blank", [](Form &f) { f.confirmPassword = s("Secret1 "); },
         "Invalid Password", "Your password confirmation does not match; Please check your password", Field::Password},
        {"the same leading blank in both", [](Form &f) { f.password = f.confirmPassword = s(" Secret1"); }, nullptr,
         nullptr, Field::FirstName},
        {"the select row", [](Form &f) { f.university = s(" <select university NAME> "); },
         "University Name cannot be blank", "Please select your university name from the drop down", Field::University},
        {"the select row, but the first name is missing first",
         [](Form &f) { f.university = s("<Select University Name>"), f.firstName.clear(); },
         "Instructor's first name cannot be blank", "Please enter your first name", Field::FirstName},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh good form for every row keeps one case's change from reaching the next.
        Form form = goodForm();
        c.change(form);
        const std::optional<Failure> failure = checkForm(form);
        if (!c.message) {
            EXPECT_FALSE(failure.has_value()) << failure->message.toStdString();
            continue;
        }
        ASSERT_TRUE(failure.has_value());
        EXPECT_EQ(failure->message, s(c.message));
        EXPECT_EQ(failure->explanation, s(c.explanation));
        EXPECT_EQ(failure->focus, c.focus);
    }
}

// Values are trimmed before they go in: "  Ada " becomes Ada and " Physics 101 " becomes Physics
// 101. StartTime and EndTime are 000000, and the blanks before some equals signs are part of the
// expected text, so they must be kept.
TEST(RegistrationPayload, IsOneLineWithTheAttributesAsThePeerReadsThem)
{
    Form form = goodForm();
    form.firstName = s("  Ada ");
    form.enableWebVoting = true;
    EXPECT_EQ(payload(form, s(" Physics 101 ")),
              s("<?xml version=\"1.0\" encoding=\"utf-8\"?><InstCourseDetails>"
                "<InstHdr FirstName=\"Ada\" LastName =\"Lovelace\" MiddleName =\"B\">"
                "<Cd CourseName=\"Physics 101\" StartTime=\"000000\" EndTime=\"000000\" UnivName =\"Analytical College\""
                " Zip=\"12345\" Enabled=\"True\"/></InstHdr></InstCourseDetails>"));
    form.enableWebVoting = false;
    form.middleName.clear();
    // With voting off, no middle name and a null course name, Enabled is False and the empty
    // values still appear as empty attributes.
    const QString off = payload(form, QString());
    EXPECT_TRUE(off.contains(s(" Enabled=\"False\"/>")));
    EXPECT_TRUE(off.contains(s("<Cd CourseName=\"\" ")));
    EXPECT_TRUE(off.contains(s(" MiddleName =\"\">")));
}

TEST(RegistrationPayload, EveryValueIsEscaped)
{
    Form form = goodForm();
    form.firstName = s("A\"da");
    form.lastName = s("<Love>");
    form.middleName = s("&");
    form.university = s("Smith & \"Sons\" <College>");
    form.zipCode = s("1\"2");
    // In each of the five form values and in the course name, the double quote, <, > and & are
    // written as entities.
    const QString text = payload(form, s("Q&A \"course\""));
    EXPECT_TRUE(text.contains(s("FirstName=\"A&quot;da\"")));
    EXPECT_TRUE(text.contains(s("LastName =\"&lt;Love&gt;\"")));
    EXPECT_TRUE(text.contains(s("MiddleName =\"&amp;\"")));
    EXPECT_TRUE(text.contains(s("CourseName=\"Q&amp;A &quot;course&quot;\"")));
    EXPECT_TRUE(text.contains(s("UnivName =\"Smith &amp; &quot;Sons&quot; &lt;College&gt;\"")));
    EXPECT_TRUE(text.contains(s("Zip=\"1&quot;2\"")));
    // What the peer parses is what was typed.
    const CourseDetails back = readCourseDetails(text);
    ASSERT_FALSE(back.malformed);
    EXPECT_EQ(back.firstName, s("A\"da"));
    EXPECT_EQ(back.lastName, s("<Love>"));
    ASSERT_EQ(back.courses.size(), 1);
    EXPECT_EQ(back.courses.at(0).zipCode, s("1\"2"));
}

TEST(RegistrationGlyph, NeutralMatchOrMismatch)
{
    // The glyph is neutral when either e-mail is empty or blank. Otherwise it shows a match when
    // the two are equal after trimming and ignoring case, as with " A@b " and "a@B".
    EXPECT_EQ(emailGlyph(QString(), s("a@b")), QChar(kGlyphNeutral));
    EXPECT_EQ(emailGlyph(s("a@b"), s("   ")), QChar(kGlyphNeutral));
    EXPECT_EQ(emailGlyph(s(" A@b "), s("a@B")), QChar(kGlyphMatch));
    EXPECT_EQ(emailGlyph(s("a@b"), s("a@c")), QChar(kGlyphMismatch));
}

// The service writes "&", the double quote, "<" and ">" in a university's
// name as entities (inside the attribute's own XML escaping); one
// left-to-right pass turns them back, so a name holding the text "&lt;"
// (sent as "&amp;lt;") keeps it.
TEST(RegistrationEntities, OneLeftToRightPass)
{
    const struct
    {
        const char *in;
        const char *out;
    } cases[] = {
        {"Smith &amp; Sons", "Smith & Sons"},
        {"&quot;&lt;&gt;", "\"<>"},
        {"&amp;lt;", "&lt;"},   // no second decoding
        {"&amp;amp;", "&amp;"},
        {"&AMP; &nbsp; & ;", "&AMP; &nbsp; & ;"},
        {"a&", "a&"},
    };
    // Only the lowercase entities amp, quot, lt and gt are turned back. Uppercase or other
    // entities, a lone & and a trailing & stay as they are.
    for (const auto &c : cases)
        EXPECT_EQ(modGeneralFunctions::HtmlDecode(s(c.in)), s(c.out)) << c.in;
}

TEST(RegistrationReplies, UniversitiesAreReadInOrderAndDecoded)
{
    // The XML reader turns &amp;amp; into &amp;, the entity pass turns that into &, and the name
    // is trimmed. A U row with no UnivName gives an empty name kept in its place.
    const UniversityReply reply = readUniversities(
        s("\n <Univs>\n  <U UnivName=\" Smith &amp;amp; Sons \"/>\n  <U UnivName=\"North &amp;lt;East&amp;gt;\"/>"
          "<U/></Univs>\n"));
    ASSERT_FALSE(reply.malformed);
    EXPECT_FALSE(reply.failed);
    EXPECT_EQ(reply.names, (QStringList{s("Smith & Sons"), s("North <East>"), QString()}));

    // An empty list is a valid reply, not a malformed one.
    const UniversityReply none = readUniversities(s("<Univs/>"));
    EXPECT_FALSE(none.malformed);
    EXPECT_TRUE(none.names.isEmpty());

    // This reply, with an empty Status and a Message, counts as failed: the message is trimmed and
    // its U row is not read.
    const UniversityReply failed = readUniversities(s("<R Status=\"\" Message=\" No such zip \"><U UnivName=\"X\"/></R>"));
    EXPECT_TRUE(failed.failed);
    EXPECT_EQ(failed.message, s("No such zip"));
    EXPECT_TRUE(failed.names.isEmpty());

    // Empty or blank text, an unclosed element, plain text, two root elements and a document
    // declaring an entity are all malformed.
    for (const char *bad : {"", "   ", "<Univs><U></Univs>", "not xml", "<a/><b/>",
                            "<!DOCTYPE r [<!ENTITY x SYSTEM \"file:///etc/passwd\">]><r UnivName=\"&x;\"/>"}) {
        SCOPED_TRACE(bad);
        EXPECT_TRUE(readUniversities(s(bad)).malformed);
    }
}

// The window reads an answer from the tree the client read off its thread,
// not its text again; a canned answer without one is read from its text.
TEST(RegistrationReplies, AnAnswerIsReadFromTheTreeTheClientReadWhenItHasOne)
{
    // The answer's text is empty and its tree holds the document, so the names can only come from
    // the tree.
    Answer read{Answer::Document, QString(), QString(),
                WebVoting::parseXml(QByteArrayLiteral("<Univs><U UnivName=\"North\"/></Univs>"))};
    ASSERT_TRUE(read.root);
    EXPECT_EQ(readUniversities(read).names, QStringList{s("North")});
    // Changing only the tree's root attributes makes the registration refused, so the tree is what
    // is read.
    read.root->attributes = {{s("Status"), s("FAIL")}};
    EXPECT_TRUE(readRegistration(read).refused);
    // A canned answer has text but no tree and is parsed from its text; text that does not parse
    // is malformed.
    const Answer canned{Answer::Document, s("<Univs><U UnivName=\"South\"/></Univs>")};
    EXPECT_EQ(readUniversities(canned).names, QStringList{s("South")});
    EXPECT_TRUE(readCourseDetails(Answer{Answer::Document, s("not xml")}).malformed);
}

TEST(RegistrationReplies, CourseDetailsGiveTheInstructorAndCourses)
{
    // Names are trimmed and all three Cd rows are kept. The element after InstHdr is not read as
    // an instructor.
    const CourseDetails details = readCourseDetails(
        s("<InstCourseDetails><InstHdr FirstName=\" Ada \" MiddleName=\"B\" LastName=\"Lovelace\">"
          "<Cd CourseName=\"Other\" Zip=\"99999\" UnivName=\"Elsewhere\"/>"
          "<Cd CourseName=\" physics 101 \" Zip=\" 12345 \" UnivName=\"Smith &amp;amp; Sons\"/>"
          "<Cd CourseName=\"Physics 101\" Zip=\"\" UnivName=\"Second\"/>"
          "</InstHdr><Ignored FirstName=\"No\"/></InstCourseDetails>"));
    ASSERT_FALSE(details.malformed);
    EXPECT_FALSE(details.failed);
    EXPECT_TRUE(details.hasInstructor);
    EXPECT_EQ(details.firstName, s("Ada"));
    EXPECT_EQ(details.middleName, s("B"));
    EXPECT_EQ(details.lastName, s("Lovelace"));
    ASSERT_EQ(details.courses.size(), 3);
    // Two courses match Physics 101 when trimmed and compared ignoring case, and the first, "
    // physics 101 ", is returned. Its zip is left untrimmed, and its university is decoded from
    // &amp;amp; to &.
    const std::optional<Course> course = courseNamed(details.courses, s("Physics 101"));
    ASSERT_TRUE(course.has_value());
    EXPECT_EQ(course->zipCode, s(" 12345 "));
    EXPECT_EQ(course->university, s("Smith & Sons"));
    EXPECT_FALSE(courseNamed(details.courses, s("Chemistry")).has_value());

    // A root without InstHdr is well formed but has no instructor.
    const CourseDetails noChild = readCourseDetails(s("<InstCourseDetails/>"));
    EXPECT_FALSE(noChild.malformed);
    EXPECT_FALSE(noChild.hasInstructor);

    // A FAIL status makes the reply failed with an empty message, and the InstHdr under it is not
    // read.
    const CourseDetails failed = readCourseDetails(s("<R Status=\"FAIL\"><InstHdr FirstName=\"X\"/></R>"));
    EXPECT_TRUE(failed.failed);
    EXPECT_TRUE(failed.message.isEmpty());
    EXPECT_FALSE(failed.hasInstructor);

    EXPECT_TRUE(readCourseDetails(s("<R><InstHdr>")).malformed);

    // An empty current course name takes the first course without a name.
    const QList<Course> courses{{s("A"), s("1"), QString()}, {s("  "), s("2"), QString()}};
    // The course named A is skipped and "  " counts as no name, so an empty current name picks the
    // second course, whose zip is 2.
    EXPECT_EQ(courseNamed(courses, QString())->zipCode, s("2"));
}

TEST(RegistrationReplies, TheLastMatchingUniversityRowIsSelected)
{
    // Rows are compared trimmed and ignoring case, and the last match wins. Rows 1 and 2 both
    // match SMITH & SONS, so the result is 2; no match gives -1.
    const QStringList rows{s("North"), s("Smith & Sons"), s(" smith & sons ")};
    EXPECT_EQ(universityRow(rows, s("SMITH & SONS")), 2);
    EXPECT_EQ(universityRow(rows, s("north ")), 0);
    EXPECT_EQ(universityRow(rows, s("South")), -1);
}

TEST(RegistrationReplies, OnlyFailInAnyCaseRefuses)
{
    // A reply is refused only when Status, trimmed and in any case, is FAIL; an empty, missing or
    // OK status is not refused. The Message is trimmed either way.
    const struct
    {
        const char *document;
        bool refused;
        const char *message;
    } cases[] = {
        {"<R Status=\"FAIL\" Message=\" Already registered \"/>", true, "Already registered"},
        {"<R Status=\" fail \"/>", true, ""},
        {"<R Status=\"\" Message=\"Welcome\"/>", false, "Welcome"},
        {"<R Message=\"Welcome\"/>", false, "Welcome"},
        {"<R Status=\"OK\"/>", false, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.document);
        const RegistrationVerdict verdict = readRegistration(s(c.document));
        EXPECT_FALSE(verdict.malformed);
        EXPECT_EQ(verdict.refused, c.refused);
        EXPECT_EQ(verdict.message, s(c.message));
    }
    // An unclosed root element makes the reply malformed.
    EXPECT_TRUE(readRegistration(s("<R Status=\"FAIL\"")).malformed);
}
