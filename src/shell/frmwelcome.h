// The welcome window, where the instructor starts a class session: four
// picture tiles (logo with the course name, register, settings, resume) round
// a circular Start button. Start needs a connected base, raises
// "SessionStart", opens the browser-voting session when that is on, closes
// the window and shows the command bar. Closing it before a start quits.
// Reached again in mid-class, Start and Resume go on with the session open
// (Resume takes up a stored session only while the open one holds no
// question) and repeat no start; closing it then only closes it.
#pragma once

#include <QWidget>

#include <functional>

class ClickCanvas;
class COvalButton;
class QLabel;
class QTimer;
namespace KeptCopies {
struct Offer;
struct Settled;
}

class frmWelcome : public QWidget
{
    Q_OBJECT

public:
    // The one shared window, created (and opened, visible) on first use;
    // `link` runs on a new window before its opening work (the composition
    // root connects it to its neighbours there).
    static frmWelcome *instance(const std::function<void(frmWelcome *)> &link = {});
    static frmWelcome *existing();

    // The one-line message that opens a browser-voting session.
    static QString sessionStartPayload(const QString &courseName);
    // The course label's text size: 16, lowered until `text` fits in
    // `width` - 4 pixels, no lower than 10.
    static int fittedTextSize(const QString &text, const QFont &font, int width);
    // The name under the logo while the setting "CourseName" is empty.
    static QString fallbackCourseName();

    // A session start has passed the base-station check.
    bool startClicked() const { return clickedStart; }

    void HandleSessionStart();
    bool ovalContainsPoint(int x, int y) const;

    void clkStart_Action();
    void clkResume_Action();
    void clkSettings_Action();
    void clkRegister_Action();

signals:
    // A class session has started and the window has closed: the course's
    // roster is checked and the command bar comes to the front.
    void sessionStarted();
    // The settings tile: a settings window without an opener is wanted
    // (closing it brings this window back); this window hides.
    void settingsRequested();

protected:
    frmWelcome();
    void closeEvent(QCloseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildControls();
    // Shows what the look at the sessions kept outside the course folder
    // found, when there is something to tell.
    void tellKept(const KeptCopies::Settled &kept);
    // Offers this course the kept votes no course folder claims; gives the
    // offers left, whose votes stay where they are.
    QList<KeptCopies::Offer> offerUnclaimed();
    void lblCourse_Open();
    void Event_Open();
    void Event_Activate();

    bool clickedStart = false;
    // A Resume has brought back the kept sessions; its start looks no more.
    bool keptSettled = false;
    ClickCanvas *clkRegister = nullptr;
    ClickCanvas *clkLogo = nullptr;
    ClickCanvas *clkSettings = nullptr;
    ClickCanvas *clkResume = nullptr;
    QLabel *StaticText1 = nullptr;
    QLabel *lblCourse = nullptr;
    COvalButton *clkStart = nullptr;
    QTimer *tmrCheckSession = nullptr;
};
