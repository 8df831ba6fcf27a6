#include "shell/main/wiring.h"

#include "basestation/rollcallvotes.h"
#include "roster/gui/frmregister.h"
#include "roster/studentroster.h"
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
        if (window && window->running)
            window->processVote(answer, remoteID);
    }
};

} // namespace

void installRoster()
{
    static RosterForStartWindows roster;
    static RollCallForDispatcher rollCallVotes;
    bind<RosterLink>(&roster);
    bind<RollCallVotes>(&rollCallVotes);
}

} // namespace Wiring
