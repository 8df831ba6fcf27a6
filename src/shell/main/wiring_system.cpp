/*
 * Binds quitting, keyboard-event posting, beeping and the poll-start query to their
 * application-side versions. Each adapter is a function-local static in installSystem, so every
 * pointer handed to bind stays valid until the program ends.
 */
#include "shell/main/wiring.h"

#include "session/modgeneralfunctions.h"
#include "shell/app.h"
#include "support/appquit.h"
#include "support/gui/uideclares.h"
#include "support/keyposting.h"
#include "support/systembeep.h"
#include "uikit/fadewindow.h"

#include <QApplication>

namespace Wiring {
namespace {

class ApplicationQuit final : public AppQuit
{
public:
    void quit() override
    {
        // Quits through the App object when one exists; otherwise the base class's own quit runs.
        if (App *app = App::instance())
            app->quit();
        else
            AppQuit::quit();
    }
};

class WindowSystemKeys final : public KeyPosting
{
public:
    void postKeyboardEvent(qint16 charCode, qint16 keyCode, bool keyDown) override
    {
        UIDeclares::PostKeyboardEvent(charCode, keyCode, keyDown);
    }
};

class ApplicationBeep final : public SystemBeep
{
public:
    void beep() override { QApplication::beep(); }
};

class PollStartFromSession final : public PollStartQuery
{
public:
    // Reads the session's blnPollStart flag as it stands at each call.
    bool pollStarting() override { return modGeneralFunctions::state().blnPollStart; }
};

} // namespace

void installSystem()
{
    static ApplicationQuit quit;
    static WindowSystemKeys keys;
    static ApplicationBeep beep;
    static PollStartFromSession pollStart;
    bind<AppQuit>(&quit);
    bind<KeyPosting>(&keys);
    bind<SystemBeep>(&beep);
    bind<PollStartQuery>(&pollStart);
}

} // namespace Wiring
