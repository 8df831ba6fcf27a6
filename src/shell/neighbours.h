// The start windows' links to windows and checks that later libraries
// provide: the settings window that the welcome window opens, and the
// roster check at a session's start. Until a library registers its own, the
// settings window is a small stand-in and the roster check does nothing.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace ShellNeighbours {

// A new settings window without an opener: closing it shows the welcome
// window again.
QWidget *newSettingsWindow();
void setSettingsWindowFactory(std::function<QWidget *()> factory);

// StudentRoster.CheckCMSRoster.
void CheckCMSRoster();
void setRosterCheck(std::function<void()> check);

// One student of the course's roster, as StudentRoster reads it: the ID and
// the first and last names of the stored display name.
struct RosterStudent
{
    QString id;
    QString firstName;
    QString lastName;
};
// The roster in its own order; empty until the roster library registers it.
QList<RosterStudent> rosterStudents();
void setRosterSource(std::function<QList<RosterStudent>()> source);

} // namespace ShellNeighbours

// The stand-in settings window: it names where the settings are kept and
// brings the welcome window back when it closes.
class frmPrefs : public QWidget
{
    Q_OBJECT

public:
    frmPrefs();

    // The window that opened it; nullptr for one opened by the welcome window.
    QWidget *winFrom = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;
};
