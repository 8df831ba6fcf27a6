// The settings window: four pages (General, Question & Polling, Scoring,
// Registration & Export) of controls bound to the shared settings table.
// A control writes its key the moment it is clicked or typed in; the window
// keeps the values of the keys it binds from its opening, and its three
// buttons save the table for the course, keep it for this session, or put
// those values back. Opening it writes nothing, so opening and cancelling
// leaves every setting as it was.
#pragma once

#include "support/dictionary.h"
#include "support/seam.h"

#include <QDialog>
#include <QMap>
#include <QPointer>

class ClickCanvas;
class DictionaryEditField;
class DictionaryRadioButton;
class QLabel;
class QPushButton;
class QStackedWidget;
class winHelp;

class frmPrefs : public QDialog
{
    Q_OBJECT

public:
    enum ButtonAction { SetForCourse = 0, SetForSession = 1, Cancel = 2 };

    frmPrefs();
    ~frmPrefs() override;

    // The window that opened it and comes back when it closes: the command
    // bar; none for a window the welcome window opened (the welcome window
    // comes back then).
    void setOpener(QWidget *opener) { m_winFrom = opener; }
    QWidget *opener() const { return m_winFrom; }

    // The page on show, 1 General, 2 Question & Polling, 3 Scoring,
    // 4 Registration & Export; selectPage works as a click on its tab.
    int currentPage() const;
    void selectPage(int page);

    // The three buttons. Set For Course that cannot save says so and leaves
    // the window open with its changes; otherwise the window closes.
    void HandleButtonAction(int action);

    // The General page's Reset: the command bar's start position, saved at
    // once; the message says whether the settings file took it.
    void resetCommandBar();
    // The browser-voting setup button, for the course named in the window
    // (typed or loaded), else the current course; without a name it says
    // what is missing.
    bool setupEnabled() const;
    void openBrowserVotingSetup();

    // The frequency code when the window opened and now ("Frequency1" and
    // "Frequency2" one after the other).
    QString frequencyCodeAtOpen() const { return m_startFreq; }
    bool frequencyCodeChanged() const;

    // The course-management advanced setting ("Zentrel") a commit saves.
    int advancedSettingsRow() const { return m_zentrelRow; }

    // Keys whose value differs from the window's opening (changed or
    // removed first, then added), values compared as text without regard
    // to letter case.
    QStringList changedKeys() const;

signals:
    // The setup button asks for the instructor registration window of
    // browser voting for the course file `configFile`, its switch ticked as
    // `webVotingOn`. The settings window is hidden meanwhile and comes back
    // when the connected slot returns, so the slot shows the registration
    // window modally.
    void registrationRequested(const QString &configFile, bool webVotingOn);
    // The window is closing after one of its buttons, with the settings as
    // that button left them, just before its opener comes back (a window
    // without an opener: the welcome window opened it, and the composition
    // root brings that back).
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void reject() override;

private:
    void buildFrame();
    void buildGeneralPage(QWidget *page);
    void buildQuestionPage(QWidget *page);
    void buildScoringPage(QWidget *page);
    void buildRegistrationPage(QWidget *page);

    // Page building in window coordinates.
    void place(QWidget *widget, const QRect &at);
    QWidget *group(QWidget *parent, const QRect &at);
    // style: 1 bold, 2 small, 4 wrapped, 8 right-aligned (beside a field)
    QLabel *label(QWidget *parent, const QString &text, const QRect &at, int style = 0);
    void separator(QWidget *parent, const QRect &at);
    void helpButton(QWidget *parent, const QString &name, const QRect &at, const QString &topic);
    DictionaryRadioButton *radio(QWidget *parent, int index, const QRect &at);
    DictionaryEditField *field(QWidget *parent, int index, const QRect &at, int frameIndex, const QRect &frameAt);
    QWidget *frame(QWidget *parent, int index, const QRect &at);

    void Event_Open();
    void showLoadedValues();
    void applyRules(const QString &key);
    void fitTextSize(DictionaryEditField *field);
    void chooseTimer();
    void showSample(int which);
    void closeHelpWindow();
    void restoreBoundKeys();
    void storeShownValues();

    QPointer<QWidget> m_winFrom;
    QPointer<winHelp> m_helpWindow;
    QPointer<DictionaryEditField> m_focusControl;
    QString m_startFreq;
    Dictionary m_cancelCopy;
    int m_zentrelRow = 0;
    bool m_closingByButton = false;
    bool m_closed = false;

    QStackedWidget *m_pages = nullptr;
    QMap<int, ClickCanvas *> m_tabs;
    QMap<int, DictionaryRadioButton *> m_optPref;
    QMap<int, DictionaryEditField *> m_txtPref;
    QMap<int, QWidget *> m_cvsBorder;
    ClickCanvas *m_timerButton = nullptr;
    QPushButton *m_setup = nullptr;
};
