#include "shell/main/wiring.h"

#include "voting/rollcallvotes.h"
#include "commandbar/rollcalllink.h"
#include "roster/gui/frmregister.h"
#include "roster/studentroster.h"
#include "shell/rollcallstart.h"
#include "shell/rosterlink.h"

namespace Wiring {
namespace {

class RosterForStartWindows final : public RosterLink
{
public:
    void checkCMSRoster() override { StudentRoster::CheckCMSRoster(); }
    QList<Student> students() override
    {
        QList<Student> list;
        const qint32 count = StudentRoster::studentCount();
        list.reserve(count);
        for (qint32 i = 0; i < count; ++i) {
            const QString id = StudentRoster::studentID(i);
            list.append({id, StudentRoster::studentFirstName(id), StudentRoster::studentLastName(id)});
        }
        return list;
    }
};

// Presses reach roll call only once it runs: not while the frequency-code
// warning still holds its start back.
class RollCallForDispatcher final : public RollCallVotes
{
public:
    void processVote(qint32 answer, const QString &remoteID) override
    {
        frmRegister *window = frmRegister::existing();
        if (window && window->isRunning())
            window->processVote(answer, remoteID);
    }
};

// The command bar's register buttons open roll call; releasing them, or
// closing the bar, ends it.
class RollCallForBar final : public RollCallLink
{
public:
    void openRollCall() override
    {
        frmRegister *window = frmRegister::instance();
        window->show();
        window->raise();
    }
    void closeRollCall() override
    {
        if (frmRegister *window = frmRegister::existing())
            window->close();
    }
};

// A warning that outlived its roll-call window starts nothing.
class RollCallForWarning final : public RollCallStart
{
public:
    void finishStartingRegistration() override
    {
        if (frmRegister *window = frmRegister::existing())
            window->finishStartingRegistration();
    }
};

} // namespace

void installRoster()
{
    static RosterForStartWindows roster;
    static RollCallForDispatcher rollCallVotes;
    static RollCallForBar rollCallForBar;
    static RollCallForWarning rollCallForWarning;
    bind<RosterLink>(&roster);
    bind<RollCallVotes>(&rollCallVotes);
    bind<RollCallLink>(&rollCallForBar);
    bind<RollCallStart>(&rollCallForWarning);
}

} // namespace Wiring
