// The Registration & Export page: how roll call lists the students, the
// web registration's security code and the course management system.
#include "settings/frmprefs.h"

#include "uikit/dictionarycontrols.h"

#include <QLabel>

// Help buttons here use the `frmPrefs_RE` topic.
void frmPrefs::buildRegistrationPage(QWidget *page)
{
    const QString topic = QStringLiteral("frmPrefs_RE");

    label(page, QStringLiteral("In-Class (Roll Call) Registration"), {29, 116, 240, 21}, 1);
    separator(page, {270, 120, 426, 7});
    helpButton(page, QStringLiteral("Canvas23125"), {665, 138, 24, 26}, topic);
    label(page, QStringLiteral("Specify how your roster information is displayed for in-class registration."),
          {90, 140, 520, 18});
    QWidget *display = group(page, {132, 161, 307, 91});
    // The CLASSREGISTRATION codes 2, 0 and 1 are listed in that order on screen, with 2 as the
    // default; a stored code that matches none of them falls back to 2.
    radio(display, 35, {133, 162, 294, 25});
    radio(display, 36, {133, 189, 294, 25});
    radio(display, 34, {133, 216, 294, 25});

    label(page, QStringLiteral("Web Registration"), {29, 262, 130, 21}, 1);
    separator(page, {160, 266, 536, 13});
    helpButton(page, QStringLiteral("Canvas23126"), {665, 290, 24, 26}, topic);
    label(page, QStringLiteral("A security code is only necessary for campus-hosted web registration"), {90, 292, 500, 20},
          4);
    label(page, QStringLiteral("Security Code:"), {100, 327, 118, 17}, 8);
    // Index 9 matches the WebCode row: AnyText with an empty default. `badValueLog` writes "a
    // value" in place of this key's contents.
    DictionaryEditField *code = field(page, 9, {230, 325, 310, 20}, 7, {223, 323, 324, 24});
    // The code is a secret: it is never shown, only its length.
    code->setEchoMode(QLineEdit::Password);
    label(page, QStringLiteral("Leave this code blank unless directed otherwise by your campus administrator."),
          {223, 354, 330, 31}, 2 | 4);

    label(page, QStringLiteral("Course Management System"), {29, 404, 203, 23}, 1);
    separator(page, {233, 408, 463, 9});
    helpButton(page, QStringLiteral("Canvas23127"), {665, 430, 24, 26}, topic);
    label(page,
          QStringLiteral("Select your Course Management System to set up Tallix for importing your CMS course roster "
                         "and exporting your Tallix session data in your CMS format."),
          {90, 432, 540, 38}, 4);
    // CMS names are trimmed and compared without regard to case, so " moodle " selects Moodle. A
    // name with no button is kept as stored, and then no button in the group is selected.
    QWidget *cms = group(page, {138, 469, 501, 163});
    radio(cms, 39, {138, 469, 102, 19});
    // A note under the General radio, parented to the group like the radios, but it stores
    // nothing.
    label(cms, QStringLiteral("no CMS specified"), {158, 491, 110, 17}, 2);
    radio(cms, 37, {141, 520, 100, 25});
    radio(cms, 48, {141, 549, 120, 25});
    radio(cms, 38, {141, 577, 101, 25});
    radio(cms, 47, {141, 604, 102, 25});
    // A bold heading over the Blackboard radios 40 and 46. The radios below it (41, 43, 42) store
    // WebCT names.
    label(cms, QStringLiteral("Blackboard"), {291, 469, 94, 19}, 1);
    radio(cms, 40, {306, 491, 140, 23});
    radio(cms, 46, {306, 520, 170, 25});
    radio(cms, 41, {306, 549, 320, 25});
    radio(cms, 43, {306, 577, 220, 25});
    radio(cms, 42, {306, 604, 120, 25});
}
