// A small stand-in for the settings window until its own pages land: it
// names where the settings are kept and, closed, brings back the window that
// opened it (the welcome window when none did).
#pragma once

#include "support/seam.h"

#include <QPointer>
#include <QWidget>

// What the settings window needs of the start windows.
class SettingsWindowLinks
{
public:
    virtual ~SettingsWindowLinks() = default;
    // A settings window without an opener was closed.
    virtual void showWelcomeWindow() {}
};

class frmPrefs : public QWidget
{
    Q_OBJECT

public:
    frmPrefs();

    // The window that opened it; nullptr for one opened by the welcome window.
    QPointer<QWidget> winFrom;

protected:
    void closeEvent(QCloseEvent *event) override;
};
