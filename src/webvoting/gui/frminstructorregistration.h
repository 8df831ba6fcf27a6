// The window in which the instructor registers with the browser-voting
// service and sets the course's browser-voting option: the login typed twice,
// the names, the institution's zip code and its university (looked up at the
// service), and the course's switch. Made anew at each opening; its calls to
// the service run in the background and the window stays usable meanwhile.
#pragma once

#include "webvoting/registration.h"
#include "webvoting/registrationcalls.h"

#include <QDialog>
#include <QString>

class HelpButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmInstructorRegistration : public QDialog
{
    Q_OBJECT

public:
    explicit frmInstructorRegistration(Registration::Calls &calls, QWidget *parent = nullptr);

    // The usual opening: a new window for the course's "config.csv", filled
    // (opening work, then the course's switch on its check box), shown
    // modally and deleted when closed. The opener waits for finished().
    static frmInstructorRegistration *openForCourse(Registration::Calls &calls, const QString &configFile,
                                                    QWidget *parent = nullptr);

    // The opening work: the saved login, then (with a complete login) the
    // instructor's details from the service, the e-mail glyph, the place on
    // the screen and the remote-base check box.
    void Event_Open();

    // The course's "config.csv", whose switch the submit writes.
    QString configFile() const { return m_configFile; }
    void setConfigFile(const QString &path) { m_configFile = path; }
    void setEnableWebVoting(bool on);

    // Sets the e-mail match glyph from the two e-mail fields.
    void ValidateEmailID();
    // The glyph's text (the indicator is not shown).
    QString emailIndicator() const;

    // A call to the service is under way (Lookup and Submit wait for it).
    bool busy() const { return m_pending > 0; }

signals:
    // The service accepted the registration; the login and the setting are
    // stored and the window closes next.
    void registered();
    // A call to the service started or ended.
    void busyChanged(bool busy);

private:
    void buildControls();
    void cmdGetUniv_Action();
    void cmdSyncData_Action();
    void cmdCancel_Action();
    void Canvas2_Action();

    Registration::Form form() const;
    void focusField(Registration::Field field);
    void message(const QString &text, const QString &explanation);
    void setBusy(bool busy, bool wholeForm);

    // Tells a call that got no usable reply what happened (no reply, an
    // unreadable reply, a password held back, an untrusted certificate, an
    // unusable configuration); false for the other answers.
    bool toldFailedCall(const Registration::Answer &answer);
    void courseDetailsAnswered(const Registration::Answer &answer);
    // Fills the names, the zip code and the university list from the details.
    void fillCourseDetails(const Registration::CourseDetails &details);
    void fillUniversitiesFor(const QString &zipCode, const QString &university);
    void universitiesAnswered(const Registration::Answer &answer);
    void registrationAnswered(const Registration::Answer &answer);

    Registration::Calls &m_calls;
    QString m_configFile;
    int m_pending = 0;

    QLineEdit *txtEmailID = nullptr;
    QLineEdit *txtConfirmEmail = nullptr;
    QLineEdit *txtPwd = nullptr;
    QLineEdit *txtConfirmPwd = nullptr;
    QLineEdit *txtFirstName = nullptr;
    QLineEdit *txtMiddleName = nullptr;
    QLineEdit *txtLastName = nullptr;
    QLineEdit *txtZipCode = nullptr;
    QPushButton *cmdGetUniv = nullptr;
    QComboBox *cmbUnivName = nullptr;
    QCheckBox *chkEnableWebVoting = nullptr;
    QCheckBox *chkRemoteVotes = nullptr;
    QPushButton *cmdSyncData = nullptr;
    QPushButton *cmdCancel = nullptr;
    HelpButton *Canvas2 = nullptr;
    QLabel *LblIndicate = nullptr;
    QWidget *m_form = nullptr;
};
