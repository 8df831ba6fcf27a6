/*
 * A dialog that registers an instructor with the browser-voting service and sets the course's own
 * browser-voting switch. openForCourse builds the window; Event_Open fills in the saved login and,
 * when both parts are there, asks the service for the instructor's details, whose answer fills the
 * names, the course's zip code and then its university list. Lookup fetches universities for a
 * typed zip code. Submit checks the form, writes the course switch, sends the registration, and on
 * success stores the login and the EnableWebVoting preference, emits registered and accepts. Every
 * request runs through the m_calls object, and m_pending counts the requests still out so the
 * buttons stay disabled until all have answered.
 */
#include "webvoting/gui/frminstructorregistration.h"

#include "support/dialogutils.h"
#include "support/gui/modgraphics.h"
#include "support/logfileutils.h"
#include "support/preferences.h"
#include "uikit/helpbutton.h"
#include "uikit/modhelp.h"
#include "webvoting/courseconfig.h"
#include "webvoting/modgeneralfunctions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using Registration::Answer;

namespace {

const char *const kHelpTopic = "frmInstructorRegistration";

// Only turns a UTF-8 literal into a QString; no translation is looked up.
QString tr8(const char *text)
{
    return QString::fromUtf8(text);
}

QString errorFetching()
{
    return tr8("Error fetching data from server the below error message was returned");
}

// Without a reason the sentence is generic; with reason "x" it reads "The service answered, but
// its reply could not be read: x."
QString unreadableReply(const QString &why = QString())
{
    if (why.isEmpty())
        return tr8("The service's reply could not be read.");
    return tr8("The service answered, but its reply could not be read: %1.").arg(why);
}

QString noCommunication()
{
    return tr8("Unable to communicate to server");
}

QString checkConnection()
{
    return tr8("Please check your internet connection connection and then try again");
}

} // namespace

// The Calls object is held by reference, so it must outlive the window and every callback it still
// has pending.
frmInstructorRegistration::frmInstructorRegistration(Registration::Calls &calls, QWidget *parent)
    : QDialog(parent)
    , m_calls(calls)
{
    setObjectName(QStringLiteral("frmInstructorRegistration"));
    setWindowTitle(QStringLiteral("Nimbra and Outvane Setup"));
    // No close box: the window ends through Cancel or a registration.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint);
    // The size must be fixed before buildControls, which sizes the form, the separators and the
    // bottom rule from width().
    setFixedSize(566, 552);
    buildControls();
}

// Lays out every control at absolute positions. Everything above the bottom rule is a child of
// m_form, which setBusy can disable as one piece. Help, Cancel and Submit are children of the
// dialog, so Cancel stays usable while the form waits.
void frmInstructorRegistration::buildControls()
{
    m_form = new QWidget(this);
    m_form->setObjectName(QStringLiteral("registrationForm"));
    m_form->setGeometry(0, 0, width(), 500);

    // Captions share one column at x 21, 180 wide, left of the editors.
    const auto label = [this](const QString &text, int y) {
        auto *l = new QLabel(text, m_form);
        l->setGeometry(21, y, 180, 22);
        return l;
    };
    // Each editor sits at x 208 on the caption's row. The caption is its buddy, so the caption's
    // mnemonic moves focus into the editor.
    const auto field = [this, &label](const char *name, const QString &caption, int y, const QString &help) {
        auto *edit = new QLineEdit(m_form);
        edit->setObjectName(QLatin1String(name));
        edit->setGeometry(208, y, 337, 22);
        edit->setToolTip(help);
        label(caption, y)->setBuddy(edit);
        return edit;
    };
    const auto separator = [this](int y) {
        auto *line = new QFrame(m_form);
        line->setFrameShape(QFrame::HLine);
        line->setFrameShadow(QFrame::Sunken);
        line->setGeometry(20, y, width() - 40, 4);
    };
    // Section headings use the label's own font, made bold.
    const auto heading = [this](const QString &text, int x, int y) {
        auto *l = new QLabel(text, m_form);
        QFont bold = l->font();
        bold.setBold(true);
        l->setFont(bold);
        l->setGeometry(x, y, 400, 20);
    };

    heading(QStringLiteral("Register for Nimbra and Outvane"), 20, 14);
    const QString passwordHelp =
        QStringLiteral("Please use 6-12 letters, numbers, or numeric symbols. CaSe SeNsiTive. No Spaces.");
    txtEmailID = field("txtEmailID", QStringLiteral("Your Email Address"), 46, QString());
    txtConfirmEmail = field("txtConfirmEmail", QStringLiteral("Confirm Email Address"), 79,
                            QStringLiteral("Mis-typed e-mail addresses are the most common cause of registration problems."));
    txtPwd = field("txtPwd", QStringLiteral("Create Password"), 112, passwordHelp);
    txtConfirmPwd = field("txtConfirmPwd", QStringLiteral("Confirm Password"), 147, passwordHelp);
    // Both password editors get the same masking and input hints.
    for (QLineEdit *secret : {txtPwd, txtConfirmPwd}) {
        // Masked, and kept out of copying, input prediction and history.
        secret->setEchoMode(QLineEdit::Password);
        secret->setInputMethodHints(Qt::ImhHiddenText | Qt::ImhSensitiveData | Qt::ImhNoPredictiveText);
    }
    txtFirstName = field("txtFirstName", QStringLiteral("First Name"), 181, QString());
    txtMiddleName = field("txtMiddleName", QStringLiteral("Middle Initial"), 215, QString());
    txtLastName = field("txtLastName", QStringLiteral("Last Name"), 245, QString());
    separator(278);

    // The zip editor is built like the others and then narrowed to 80 pixels, leaving room for
    // Lookup at x 300. At most five characters are accepted.
    txtZipCode = field("txtZipCode", QStringLiteral("Your Institution's Zip Code"), 299, QString());
    txtZipCode->setGeometry(208, 299, 80, 22);
    txtZipCode->setMaxLength(5);
    cmdGetUniv = new QPushButton(QStringLiteral("Lookup"), m_form);
    cmdGetUniv->setObjectName(QStringLiteral("cmdGetUniv"));
    cmdGetUniv->setGeometry(300, 299, 65, 22);
    // Lookup takes no focus and is no auto-default button, so Enter in the zip editor reaches
    // Submit, the default button, not Lookup.
    cmdGetUniv->setFocusPolicy(Qt::NoFocus);
    cmdGetUniv->setAutoDefault(false);
    cmdGetUniv->setToolTip(
        QStringLiteral("Click here to fetch the universities registered to your univiersitie's zip code.\n\n"
                       "Note: There are chances that the university you are searching for or you teach might not "
                       "exist in the drop down below , Please contact support in this case."));
    connect(cmdGetUniv, &QPushButton::clicked, this, &frmInstructorRegistration::cmdGetUniv_Action);

    cmbUnivName = new QComboBox(m_form);
    cmbUnivName->setObjectName(QStringLiteral("cmbUnivName"));
    cmbUnivName->setGeometry(208, 334, 337, 20);
    label(QStringLiteral("University Name"), 334)->setBuddy(cmbUnivName);
    separator(362);

    heading(QStringLiteral("Set your Nimbra and remote base options"), 20, 389);
    chkEnableWebVoting = new QCheckBox(QStringLiteral("Allow Nimbra(s) to join this course"), m_form);
    chkEnableWebVoting->setObjectName(QStringLiteral("chkEnableWebVoting"));
    chkEnableWebVoting->setGeometry(59, 421, 450, 20);
    chkRemoteVotes = new QCheckBox(QStringLiteral("Allow remote Tallix base(s) to join this course"), m_form);
    chkRemoteVotes->setObjectName(QStringLiteral("chkRemoteVotes"));
    chkRemoteVotes->setGeometry(59, 453, 450, 20);
    // Hidden until Event_Open learns whether the calls offer remote bases.
    chkRemoteVotes->hide();

    auto *bottom = new QFrame(this);
    bottom->setFrameShape(QFrame::HLine);
    bottom->setFrameShadow(QFrame::Sunken);
    bottom->setGeometry(0, 485, width(), 4);

    // The help button opens the form's help topic.
    Canvas2 = new HelpButton(this);
    Canvas2->setObjectName(QStringLiteral("Canvas2"));
    Canvas2->setGeometry(19, 509, 24, 26);
    connect(Canvas2, &HelpButton::Action, this, &frmInstructorRegistration::Canvas2_Action);

    cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
    cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    cmdCancel->setGeometry(373, 512, 80, 20);
    cmdCancel->setAutoDefault(false);
    connect(cmdCancel, &QPushButton::clicked, this, &frmInstructorRegistration::cmdCancel_Action);
    cmdSyncData = new QPushButton(QStringLiteral("Submit"), this);
    cmdSyncData->setObjectName(QStringLiteral("cmdSyncData"));
    cmdSyncData->setGeometry(465, 512, 80, 20);
    // As default button, Submit also answers Enter typed in any line edit.
    cmdSyncData->setDefault(true);
    connect(cmdSyncData, &QPushButton::clicked, this, &frmInstructorRegistration::cmdSyncData_Action);

    // The match indicator is set but never seen: it lies right of the edge.
    LblIndicate = new QLabel(this);
    LblIndicate->setObjectName(QStringLiteral("LblIndicate"));
    LblIndicate->setFont(QFont(QStringLiteral("Wingdings"), 20, QFont::Bold));
    LblIndicate->setGeometry(width() + 20, 46, 30, 30);
    LblIndicate->hide();
    // Each edit of either e-mail field recomputes the match glyph.
    connect(txtEmailID, &QLineEdit::textChanged, this, &frmInstructorRegistration::ValidateEmailID);
    connect(txtConfirmEmail, &QLineEdit::textChanged, this, &frmInstructorRegistration::ValidateEmailID);

    // The focus chain in reading order, from the first e-mail editor to Cancel.
    QWidget *order[] = {txtEmailID,    txtConfirmEmail, txtPwd,     txtConfirmPwd,      txtFirstName,
                        txtMiddleName, txtLastName,     txtZipCode, cmbUnivName,        chkEnableWebVoting,
                        chkRemoteVotes, cmdSyncData,    cmdCancel};
    // Each pass links a widget to the one before it: 13 widgets make 12 links.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
}

// Builds, fills and shows the window, then returns at once: unlike exec it does not wait. The
// window deletes itself on close, so the returned pointer must not be used after that. Event_Open
// may already have sent a request before the window appears.
frmInstructorRegistration *frmInstructorRegistration::openForCourse(Registration::Calls &calls,
                                                                    const QString &configFile, QWidget *parent)
{
    auto *window = new frmInstructorRegistration(calls, parent);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->Event_Open();
    window->setConfigFile(configFile);
    // CheckConfigFile reads a missing or unreadable file as off, so the box then starts unchecked.
    window->setEnableWebVoting(modGeneralFunctions::CheckConfigFile(configFile));
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    return window;
}

void frmInstructorRegistration::setEnableWebVoting(bool on)
{
    chkEnableWebVoting->setChecked(on);
}

// Fills in the saved login. The confirming password is copied only when the password is not blank.
// The confirming e-mail is left empty here and is filled only once the details arrive.
void frmInstructorRegistration::Event_Open()
{
    txtEmailID->setText(m_calls.savedEmail());
    txtPwd->setText(m_calls.savedPassword());
    if (!txtPwd->text().trimmed().isEmpty())
        txtConfirmPwd->setText(txtPwd->text());
    const QString email = txtEmailID->text().trimmed();
    const QString password = txtPwd->text().trimmed();
    // Details are asked for only when both the trimmed e-mail and the trimmed password are
    // non-empty.
    if (!email.isEmpty() && !password.isEmpty()) {
        // The form waits for the instructor's details, so that nothing typed
        // meanwhile is overwritten by them.
        setBusy(true, true);
        m_calls.fetchCourseDetails(email, password, this, [this](const Answer &answer) {
            setBusy(false, true);
            courseDetailsAnswered(answer);
        });
    }
    LblIndicate->setText(QString(QChar(Registration::kGlyphNeutral)));
    ValidateEmailID();
    modGraphics::MoveToCenter(this);
    // The remote-bases box appears only when the calls offer remote bases.
    chkRemoteVotes->setVisible(m_calls.offersRemoteBases());
}

// The glyph comes from Registration::emailGlyph, which compares both e-mail texts; emailIndicator
// reads it back.
void frmInstructorRegistration::ValidateEmailID()
{
    LblIndicate->setText(QString(Registration::emailGlyph(txtEmailID->text(), txtConfirmEmail->text())));
}

QString frmInstructorRegistration::emailIndicator() const
{
    return LblIndicate->text();
}

// Every request calls this with true before it is sent and with false in its callback, so the
// count returns to zero only when all have answered. busyChanged fires only when busy() flips.
// Example: after the details arrive, pending drops 1 to 0 and fillUniversitiesFor raises it again
// to 1, so the signal fires twice. Only a wholeForm call enables or disables the form.
void frmInstructorRegistration::setBusy(bool busy, bool wholeForm)
{
    const bool was = this->busy();
    m_pending += busy ? 1 : -1;
    if (wholeForm)
        m_form->setEnabled(!busy);
    cmdGetUniv->setEnabled(!this->busy());
    cmdSyncData->setEnabled(!this->busy());
    if (was != this->busy())
        emit busyChanged(this->busy());
}

void frmInstructorRegistration::message(const QString &text, const QString &explanation)
{
    DialogUtils::ShowMessage(text, QStringLiteral("Tallix"), this, explanation);
}

// True when this function already showed a message for a transport or configuration failure.
// NotConfigured, Empty and Document return false so the caller decides what to say. The switch
// names every outcome, so a compiler can warn when a new one is added.
bool frmInstructorRegistration::toldFailedCall(const Answer &answer)
{
    switch (answer.outcome) {
    case Answer::NoReply:
        message(noCommunication(), checkConnection());
        return true;
    case Answer::Malformed:
        message(errorFetching(), unreadableReply(answer.reason));
        return true;
    case Answer::HttpStatus:
        message(errorFetching(), tr8("The service answered %1 instead of a reply.").arg(answer.reason));
        return true;
    case Answer::Insecure:
        message(noCommunication(),
                tr8("Your password was not sent: the service address in Web_Voting_Config.Xml is a plain http "
                    "address of another computer, and passwords go only over https. The address must begin with "
                    "https://."));
        return true;
    case Answer::Untrusted:
        message(noCommunication(),
                tr8("This computer does not trust the service's certificate (%1). Check the service address in "
                    "Web_Voting_Config.Xml, or have the service's certificate authority installed on this computer.")
                    .arg(answer.reason));
        return true;
    case Answer::Misconfigured:
        message(noCommunication(),
                tr8("The browser-voting configuration cannot be used: %1.").arg(answer.reason));
        return true;
    case Answer::NotConfigured:
    case Answer::Empty:
    case Answer::Document:
        break;
    }
    return false;
}

// Only a readable, unrefused Document fills the form. Every other outcome, including a silent
// NotConfigured, clears the zip code, the names, the university choice and the confirming e-mail,
// while the e-mail and password stay.
void frmInstructorRegistration::courseDetailsAnswered(const Answer &answer)
{
    bool filled = false;
    switch (answer.outcome) {
    case Answer::NotConfigured:
        break;
    case Answer::NoReply:
    case Answer::Malformed:
    case Answer::HttpStatus:
    case Answer::Insecure:
    case Answer::Untrusted:
    case Answer::Misconfigured:
        toldFailedCall(answer);
        break;
    case Answer::Empty:
        message(errorFetching(), QString());
        break;
    case Answer::Document: {
        const Registration::CourseDetails details = Registration::readCourseDetails(answer);
        if (details.malformed) {
            message(errorFetching(), unreadableReply());
        } else if (details.failed) {
            message(errorFetching(), details.message);
        } else {
            fillCourseDetails(details);
            filled = true;
        }
        break;
    }
    }
    // Set even when fillCourseDetails stopped early for a reply without an instructor; the
    // confirming e-mail is then still copied.
    if (filled) {
        txtConfirmEmail->setText(txtEmailID->text());
        return;
    }
    txtZipCode->clear();
    txtFirstName->clear();
    txtLastName->clear();
    txtMiddleName->clear();
    // The combo may still be empty, since nothing has been looked up yet.
    if (cmbUnivName->count() > 0)
        cmbUnivName->setCurrentIndex(0);
    txtConfirmEmail->clear();
}

// A reply without an instructor leaves the form untouched. Otherwise the names are filled, and the
// course is matched by the current course name. Its zip code is shown trimmed, and its
// universities are fetched only when that zip code is not blank.
void frmInstructorRegistration::fillCourseDetails(const Registration::CourseDetails &details)
{
    if (!details.hasInstructor)
        return;
    txtFirstName->setText(details.firstName);
    txtMiddleName->setText(details.middleName);
    txtLastName->setText(details.lastName);
    const std::optional<Registration::Course> course =
        Registration::courseNamed(details.courses, modGeneralFunctions::webState().strCurrentCourseName);
    if (!course)
        return;
    txtZipCode->setText(course->zipCode.trimmed());
    if (txtZipCode->text().trimmed().isEmpty())
        return;
    fillUniversitiesFor(txtZipCode->text().trimmed(), course->university);
}

// Disables only the buttons, so the already filled form stays editable. The university name is
// captured by value because the callback runs after this returns. Failures are only logged, except
// a refusal with its own message. The list replaces the combo without the leading prompt row and
// selects the course's university.
void frmInstructorRegistration::fillUniversitiesFor(const QString &zipCode, const QString &university)
{
    setBusy(true, false);
    m_calls.fetchUniversities(zipCode, this, [this, university](const Answer &answer) {
        setBusy(false, false);
        if (answer.outcome != Answer::Document) {
            // The details are in; only the course's university list is
            // missing, and Lookup can still fetch it.
            LogFileUtils::LogAction(QStringLiteral("Registration: no university list for the course's zip code"));
            return;
        }
        const Registration::UniversityReply reply = Registration::readUniversities(answer);
        if (reply.malformed) {
            LogFileUtils::LogAction(QStringLiteral("Registration: the university list could not be read"));
            return;
        }
        if (reply.failed) {
            message(errorFetching(), reply.message);
            return;
        }
        cmbUnivName->clear();
        cmbUnivName->addItems(reply.names);
        cmbUnivName->setCurrentIndex(Registration::universityRow(reply.names, university));
    });
}

// Ignored while any request is out. The combo is cleared first, so a blank zip code leaves it
// empty.
void frmInstructorRegistration::cmdGetUniv_Action()
{
    if (busy())
        return;
    cmbUnivName->clear();
    if (txtZipCode->text().trimmed().isEmpty()) {
        message(QStringLiteral("Zip code cannot be blank"),
                QStringLiteral("Please enter your zip code to select the university name"));
        txtZipCode->setFocus();
        return;
    }
    setBusy(true, false);
    // The zip code goes to the service as typed.
    m_calls.fetchUniversities(txtZipCode->text(), this, [this](const Answer &answer) {
        setBusy(false, false);
        universitiesAnswered(answer);
    });
}

// A failure already shown by toldFailedCall ends here. NotConfigured, Empty and a Document that is
// blank once trimmed all report an invalid zip code.
void frmInstructorRegistration::universitiesAnswered(const Answer &answer)
{
    cmbUnivName->clear();
    if (toldFailedCall(answer))
        return;
    if (answer.outcome != Answer::Document || answer.document.trimmed().isEmpty()) {
        message(QStringLiteral("Invalid Zip Code"),
                QStringLiteral("Please check the zip code entered; or contact support if you feel the information "
                               "is correct but does not exist in the database."));
        return;
    }
    const Registration::UniversityReply reply = Registration::readUniversities(answer);
    if (reply.malformed) {
        message(errorFetching(), unreadableReply());
        return;
    }
    if (reply.failed) {
        message(errorFetching(), reply.message);
        return;
    }
    // The prompt row goes first at index 0, so no university counts as chosen until the instructor
    // picks one.
    cmbUnivName->addItem(Registration::selectUniversityRow());
    cmbUnivName->addItems(reply.names);
    cmbUnivName->setCurrentIndex(0);
}

// A snapshot of the raw, untrimmed texts; checkForm judges them.
Registration::Form frmInstructorRegistration::form() const
{
    Registration::Form f;
    f.firstName = txtFirstName->text();
    f.middleName = txtMiddleName->text();
    f.lastName = txtLastName->text();
    f.university = cmbUnivName->currentText();
    f.zipCode = txtZipCode->text();
    f.email = txtEmailID->text();
    f.confirmEmail = txtConfirmEmail->text();
    f.password = txtPwd->text();
    f.confirmPassword = txtConfirmPwd->text();
    f.enableWebVoting = chkEnableWebVoting->isChecked();
    return f;
}

// Moves focus to the editor of the field checkForm rejected; the middle name has no entry here.
void frmInstructorRegistration::focusField(Registration::Field field)
{
    using Registration::Field;
    QWidget *target = nullptr;
    switch (field) {
    case Field::FirstName: target = txtFirstName; break;
    case Field::LastName: target = txtLastName; break;
    case Field::University: target = cmbUnivName; break;
    case Field::ZipCode: target = txtZipCode; break;
    case Field::Email: target = txtEmailID; break;
    case Field::Password: target = txtPwd; break;
    case Field::ConfirmPassword: target = txtConfirmPwd; break;
    }
    target->setFocus();
}

// Ignored while any request is out. A failed check shows its message and moves focus to the field
// at fault, sending nothing.
void frmInstructorRegistration::cmdSyncData_Action()
{
    if (busy())
        return;
    const Registration::Form typed = form();
    if (const std::optional<Registration::Failure> failure = Registration::checkForm(typed)) {
        message(failure->message, failure->explanation);
        focusField(failure->focus);
        return;
    }
    // The course's own switch follows the check box whatever the service
    // answers.
    modGeneralFunctions::SetWebVoting(m_configFile, typed.enableWebVoting);
    // The payload carries the current course name along with the form.
    const QString payload = Registration::payload(typed, modGeneralFunctions::webState().strCurrentCourseName);
    setBusy(true, true);
    // The login is sent trimmed, while the payload takes the form as typed.
    m_calls.registerInstructor(payload, typed.email.trimmed(), typed.password.trimmed(), this,
                               [this](const Answer &answer) {
                                   setBusy(false, true);
                                   registrationAnswered(answer);
                               });
}

// Unlike the details fetch, an unconfigured service is reported here. An empty answer counts as an
// unreadable reply.
void frmInstructorRegistration::registrationAnswered(const Answer &answer)
{
    switch (answer.outcome) {
    case Answer::NotConfigured:
        message(noCommunication(),
                QStringLiteral("The browser-voting configuration names no service address or namespace."));
        return;
    case Answer::NoReply:
    case Answer::Malformed:
    case Answer::HttpStatus:
    case Answer::Insecure:
    case Answer::Untrusted:
    case Answer::Misconfigured:
        toldFailedCall(answer);
        return;
    case Answer::Empty:
        message(errorFetching(), unreadableReply());
        return;
    case Answer::Document:
        break;
    }
    // A readable Document can still be refused; the service's own message is then shown and
    // nothing is stored.
    const Registration::RegistrationVerdict verdict = Registration::readRegistration(answer);
    if (verdict.malformed) {
        message(errorFetching(), unreadableReply());
        return;
    }
    if (verdict.refused) {
        message(errorFetching(), verdict.message);
        return;
    }
    // The registration stands either way; a login the file could not take is
    // told with it, since browser voting signs in with what the file holds.
    QString why;
    QString told = verdict.message;
    // On failure saveLogin leaves the reason in why, and the reason is added to the success
    // message.
    if (!m_calls.saveLogin(txtEmailID->text().trimmed(), txtPwd->text().trimmed(), why)) {
        LogFileUtils::LogAction(QStringLiteral("Registration: the login could not be stored in the configuration file"));
        if (!told.isEmpty())
            told += QStringLiteral("\n\n");
        told += QStringLiteral("Your login could not be stored in the browser-voting configuration file: %1. "
                               "Until the file holds it, browser voting in this course cannot sign in with it.")
                    .arg(why);
    }
    message(QStringLiteral("Registration Successful."), told);
    // Only the registration's own setting is kept: the settings window this
    // window was opened from may hold edits not committed yet, which its
    // Cancel takes back, and which saving the whole table (or reading it
    // back from the file) would have made stick (or lost).
    const bool on = chkEnableWebVoting->isChecked();
    // The preference is stored as the text TRUE or FALSE, under the same key name as the course
    // switch.
    Preferences::PrefsSaveSingleValue(QStringLiteral("EnableWebVoting"),
                                      on ? QStringLiteral("TRUE") : QStringLiteral("FALSE"));
    // Listeners hear of the registration before the dialog is accepted.
    emit registered();
    accept();
}

// Nothing is undone: a course switch Submit already wrote stays in the file.
void frmInstructorRegistration::cmdCancel_Action()
{
    reject();
}

// Opens the help topic named after the form.
void frmInstructorRegistration::Canvas2_Action()
{
    modHelp::showHelp(QLatin1String(kHelpTopic));
}
