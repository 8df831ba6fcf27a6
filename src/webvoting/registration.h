// What the instructor registration window does without widgets: the form's
// checks in the order the instructor meets them, the registration payload,
// the e-mail match glyph, and the readers of the service's three replies
// (universities of a zip code, the instructor's course details, the
// registration's verdict). The window reads its fields into a Form and shows
// what these give back.
#pragma once

#include "webvoting/registrationcalls.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Registration {

// The registration form as typed; nothing trimmed yet.
struct Form
{
    QString firstName;
    QString middleName;
    QString lastName;
    // The text the university list shows (its selected row), or empty.
    QString university;
    QString zipCode;
    QString email;
    QString confirmEmail;
    QString password;
    QString confirmPassword;
    bool enableWebVoting = false;
};

// The field that takes the keyboard focus after a failed check.
enum class Field { FirstName, LastName, University, ZipCode, Email, Password, ConfirmPassword };

struct Failure
{
    QString message;
    QString explanation;
    Field focus = Field::FirstName;
};

// The university list's first row after a look-up.
QString selectUniversityRow();

// The first check the form fails, or nothing when every check passes. The
// password and its confirmation compare exactly: letter case counts, as the
// field's help says.
std::optional<Failure> checkForm(const Form &form);

// The registration payload for the course: one line of XML whose attribute
// values (names, course, university, zip code) are the trimmed fields,
// escaped for an XML attribute.
QString payload(const Form &form, const QString &courseName);

// The glyph (in the Wingdings font) of the e-mail match indicator: neutral
// while either field is blank, smiling when both match (blanks around them
// and letter case ignored), frowning otherwise.
QChar emailGlyph(const QString &email, const QString &confirmEmail);
inline constexpr char16_t kGlyphNeutral = 0xF04B;
inline constexpr char16_t kGlyphMatch = 0xF04A;
inline constexpr char16_t kGlyphMismatch = 0xF04C;

// How a reply document of the service reads. `malformed` when it is not
// well-formed XML or has no root element; `failed` when the root carries the
// attribute "Status" (any value), with `message` the root's "Message".
struct ReplyStatus
{
    bool malformed = false;
    bool failed = false;
    QString message;
};

struct UniversityReply : ReplyStatus
{
    // One name per child element of the root, trimmed, then decoded.
    QStringList names;
};
UniversityReply readUniversities(const QString &document);
// The same from an answer, by the tree the client read when it has one.
UniversityReply readUniversities(const Answer &answer);

struct Course
{
    QString name;
    QString zipCode;
    QString university; // decoded
};

struct CourseDetails : ReplyStatus
{
    bool hasInstructor = false;
    QString firstName;
    QString middleName;
    QString lastName;
    QList<Course> courses;
};
CourseDetails readCourseDetails(const QString &document);
// The same from an answer, by the tree the client read when it has one.
CourseDetails readCourseDetails(const Answer &answer);

// The first course whose name equals the course name (both trimmed, letter
// case ignored), or nothing.
std::optional<Course> courseNamed(const QList<Course> &courses, const QString &courseName);

// The row to select in a university list for the course's university: the
// last row equal to it (trimmed, letter case ignored), or -1.
int universityRow(const QStringList &rows, const QString &university);

struct RegistrationVerdict : ReplyStatus
{
    // "Status", trimmed and upper-cased, reads "FAIL".
    bool refused = false;
};
RegistrationVerdict readRegistration(const QString &document);
// The same from an answer, by the tree the client read when it has one.
RegistrationVerdict readRegistration(const Answer &answer);

} // namespace Registration
