/*
 * Validates the instructor's form, builds the XML payload for the service and reads the service's
 * replies into result structs. Each reply reader's text and Answer overloads end in one parser.
 * With no root it sets malformed; otherwise the root's Status and Message fill the status, and a
 * failed status stops the reading. courseNamed and universityRow then pick entries out of what was
 * read.
 */
#include "webvoting/registration.h"

#include "webvoting/xmlescape.h"
#include "webvoting/xmltree.h"

namespace Registration {
namespace {

using WebVoting::XmlElement;

QString trimmed(const QString &text)
{
    return text.trimmed();
}

QString attribute(const QString &name, const QString &value)
{
    // The name already carries its equals sign and blanks. For example, (" Zip=", "12345") gives `
    // Zip="12345"` with the value escaped.
    return name + QLatin1Char('"') + WebVoting::xmlEscape(value) + QLatin1Char('"');
}

// The reply document's tree, read as the client reads it; nothing when it
// is not well-formed or has no root element.
std::optional<XmlElement> readDocument(const QString &document)
{
    return WebVoting::parseXml(document.trimmed());
}

std::optional<XmlElement> readDocument(const Answer &answer)
{
    // A root already parsed in the Answer is used as it is; otherwise the Answer's document text
    // is parsed.
    return answer.root ? answer.root : readDocument(answer.document);
}

void readStatus(const XmlElement &root, ReplyStatus &status)
{
    // Any Status attribute marks the reply failed, whatever its value.
    status.failed = root.hasAttribute(QStringLiteral("Status"));
    status.message = root.attribute(QStringLiteral("Message")).trimmed();
}

} // namespace

QString selectUniversityRow()
{
    return QStringLiteral("<Select University Name>");
}

std::optional<Failure> checkForm(const Form &form)
{
    const auto fail = [](const char *message, const char *explanation, Field focus) {
        return Failure{QString::fromUtf8(message), QString::fromUtf8(explanation), focus};
    };
    // The first failing check wins, along with the field to focus. Every check except the password
    // comparison trims first, so a first name of only blanks counts as blank.
    if (trimmed(form.firstName).isEmpty())
        return fail("Instructor's first name cannot be blank", "Please enter your first name", Field::FirstName);
    if (trimmed(form.lastName).isEmpty())
        return fail("Instructor's last name cannot be blank", "Please enter your Last name", Field::LastName);
    if (trimmed(form.university).isEmpty())
        return fail("University name cannot be blank", "Please enter your University name", Field::University);
    if (trimmed(form.zipCode).isEmpty())
        return fail("Zip code cannot be blank", "Please enter your Zip code", Field::ZipCode);
    // The comparison is trimmed and ignores case, so "A@x" matches " a@X ". Two blank fields pass
    // here and are stopped by the '@' test.
    if (trimmed(form.email).compare(trimmed(form.confirmEmail), Qt::CaseInsensitive) != 0)
        return fail("Invalid Email Id",
                    "Please enter your valid email id, Your email id does not match with confirm email.",
                    Field::Email);
    if (!trimmed(form.email).contains(QLatin1Char('@')))
        return fail("Invalid Email Id", "Please enter your valid email id", Field::Email);
    if (trimmed(form.confirmPassword).isEmpty())
        return fail("Confirm password cannot be blank", "Please enter your password confirmation",
                    Field::ConfirmPassword);
    // The comparison is exact: untrimmed and case-sensitive. A mismatch focuses Password, not
    // ConfirmPassword.
    if (form.confirmPassword != form.password)
        return fail("Invalid Password", "Your password confirmation does not match; Please check your password",
                    Field::Password);
    // The list's placeholder row counts as no choice, but this is checked only after every other
    // field.
    if (trimmed(form.university).compare(selectUniversityRow(), Qt::CaseInsensitive) == 0)
        return fail("University Name cannot be blank", "Please select your university name from the drop down",
                    Field::University);
    return std::nullopt;
}

QString payload(const Form &form, const QString &courseName)
{
    // The peer reads the attributes as written here, blanks before some
    // equals signs included.
    const QString instructor = QStringLiteral("<InstHdr ") + attribute(QStringLiteral("FirstName="), trimmed(form.firstName))
                               + attribute(QStringLiteral(" LastName ="), trimmed(form.lastName))
                               + attribute(QStringLiteral(" MiddleName ="), trimmed(form.middleName))
                               + QStringLiteral(">");
    // Cd is self-closed inside the still-open InstHdr, which closes at the end. The times are
    // always "000000".
    const QString course = QStringLiteral("<Cd ") + attribute(QStringLiteral("CourseName="), trimmed(courseName))
                           + attribute(QStringLiteral(" StartTime="), QStringLiteral("000000"))
                           + attribute(QStringLiteral(" EndTime="), QStringLiteral("000000"))
                           + attribute(QStringLiteral(" UnivName ="), trimmed(form.university))
                           + attribute(QStringLiteral(" Zip="), trimmed(form.zipCode))
                           + attribute(QStringLiteral(" Enabled="),
                                       form.enableWebVoting ? QStringLiteral("True") : QStringLiteral("False"))
                           + QStringLiteral("/>");
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?><InstCourseDetails>") + instructor + course
           + QStringLiteral("</InstHdr></InstCourseDetails>");
}

QChar emailGlyph(const QString &email, const QString &confirmEmail)
{
    const QString a = trimmed(email);
    const QString b = trimmed(confirmEmail);
    // Either field blank after trimming gives the neutral glyph. Otherwise a comparison that
    // ignores case picks match or mismatch.
    if (a.isEmpty() || b.isEmpty())
        return QChar(kGlyphNeutral);
    return QChar(a.compare(b, Qt::CaseInsensitive) == 0 ? kGlyphMatch : kGlyphMismatch);
}

namespace {

UniversityReply readUniversities(const std::optional<XmlElement> &root)
{
    UniversityReply reply;
    if (!root) {
        reply.malformed = true;
        return reply;
    }
    readStatus(*root, reply);
    if (reply.failed)
        return reply;
    // Each child of the root yields one decoded, trimmed name, in document order, with duplicates
    // kept.
    for (const XmlElement &child : root->children)
        reply.names.append(modGeneralFunctions::HtmlDecode(child.attribute(QStringLiteral("UnivName")).trimmed()));
    return reply;
}

} // namespace

UniversityReply readUniversities(const QString &document)
{
    return readUniversities(readDocument(document));
}

UniversityReply readUniversities(const Answer &answer)
{
    return readUniversities(readDocument(answer));
}

namespace {

CourseDetails readCourseDetails(const std::optional<XmlElement> &root)
{
    CourseDetails details;
    if (!root) {
        details.malformed = true;
        return details;
    }
    readStatus(*root, details);
    // Returns before hasInstructor is set.
    if (details.failed || root->children.isEmpty())
        return details;
    // Only the first child is read as the instructor. Each course's name and zip are kept
    // untrimmed, while its university is decoded and trimmed.
    const XmlElement &instructor = root->children.constFirst();
    details.hasInstructor = true;
    details.firstName = instructor.attribute(QStringLiteral("FirstName")).trimmed();
    details.middleName = instructor.attribute(QStringLiteral("MiddleName")).trimmed();
    details.lastName = instructor.attribute(QStringLiteral("LastName")).trimmed();
    for (const XmlElement &course : instructor.children)
        details.courses.append({course.attribute(QStringLiteral("CourseName")), course.attribute(QStringLiteral("Zip")),
                                modGeneralFunctions::HtmlDecode(course.attribute(QStringLiteral("UnivName"))).trimmed()});
    return details;
}

} // namespace

CourseDetails readCourseDetails(const QString &document)
{
    return readCourseDetails(readDocument(document));
}

CourseDetails readCourseDetails(const Answer &answer)
{
    return readCourseDetails(readDocument(answer));
}

std::optional<Course> courseNamed(const QList<Course> &courses, const QString &courseName)
{
    const QString wanted = trimmed(courseName);
    for (const Course &course : courses) {
        // The first course whose trimmed name matches, ignoring case, is returned; nothing is
        // returned for no match or an empty list.
        if (trimmed(course.name).compare(wanted, Qt::CaseInsensitive) == 0)
            return course;
    }
    return std::nullopt;
}

int universityRow(const QStringList &rows, const QString &university)
{
    const QString wanted = trimmed(university);
    int found = -1;
    for (int i = 0; i < rows.size(); ++i) {
        // The loop does not stop at a match, so with duplicate rows the last index wins; -1 means
        // no row matched.
        if (trimmed(rows.at(i)).compare(wanted, Qt::CaseInsensitive) == 0)
            found = i;
    }
    return found;
}

namespace {

RegistrationVerdict readRegistration(const std::optional<XmlElement> &root)
{
    RegistrationVerdict verdict;
    if (!root) {
        verdict.malformed = true;
        return verdict;
    }
    readStatus(*root, verdict);
    // Refused needs a Status of FAIL, in any case and with any surrounding blanks. A Status of
    // "OK" sets failed but not refused.
    verdict.refused = root->attribute(QStringLiteral("Status")).toUpper().trimmed() == QLatin1String("FAIL");
    return verdict;
}

} // namespace

RegistrationVerdict readRegistration(const QString &document)
{
    return readRegistration(readDocument(document));
}

RegistrationVerdict readRegistration(const Answer &answer)
{
    return readRegistration(readDocument(answer));
}

} // namespace Registration
