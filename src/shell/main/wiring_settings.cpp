#include "shell/main/wiring.h"

#include "basestation/votedispatcher.h"
#include "basestation/zizozevextensions.h"
#include "commandbar/frmcommand.h"
#include "commandbar/settingsopener.h"
#include "settings/frmprefs.h"
#include "shell/rosterlink.h"
#include "shell/settingslink.h"
#include "support/preferences.h"
#include "support/prefshelpers.h"

#include <QEvent>
#include <QPointer>

namespace Wiring {
namespace {

class SettingsForWelcome final : public SettingsLink
{
public:
    void openSettings() override { (new frmPrefs())->show(); }
};

QString frequencyCode()
{
    return Preferences::PrefsText(QStringLiteral("Frequency1"), QStringLiteral("A"))
           + Preferences::PrefsText(QStringLiteral("Frequency2"), QStringLiteral("A"));
}

// The settings window's close with the bar as its opener: the bar takes the
// chosen size, the next base access sets the base up with the new settings,
// the roster is checked, and a changed frequency code brings the warning
// back. The settings window then shows its opener, the bar.
class BarSettingsClose final : public QObject
{
public:
    BarSettingsClose(QObject *window, QString codeAtOpen)
        : QObject(window)
        , m_codeAtOpen(std::move(codeAtOpen))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Close && !m_done) {
            m_done = true;
            if (frmCommand *bar = frmCommand::existing())
                bar->makeBig(PrefsHelpers::UsingBigCommandBar());
            ZizozevExtensions::ResetBase();
            if (frequencyCode().compare(m_codeAtOpen, Qt::CaseInsensitive) != 0)
                Voting::ShouldWarn = true;
            Seam<RosterLink>::get().checkCMSRoster();
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QString m_codeAtOpen;
    bool m_done = false;
};

class SettingsForBar final : public SettingsOpener
{
public:
    void openSettingsFromBar() override
    {
        // The bar opens the one shared settings window.
        if (!m_window) {
            m_window = new frmPrefs();
            new BarSettingsClose(m_window, frequencyCode());
        }
        m_window->show();
        m_window->raise();
        m_window->winFrom = frmCommand::instance();
    }

private:
    QPointer<frmPrefs> m_window;
};

} // namespace

void installSettings()
{
    static SettingsForWelcome settingsForWelcome;
    static SettingsForBar settingsForBar;
    bind<SettingsLink>(&settingsForWelcome);
    bind<SettingsOpener>(&settingsForBar);
}

} // namespace Wiring
