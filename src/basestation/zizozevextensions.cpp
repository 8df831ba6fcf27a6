// The windows' operations: each goes through the link, which runs its
// sequence on the link's thread (or at once, without one).
#include "basestation/zizozevextensions.h"

#include "basestation/baselink.h"

namespace ZizozevExtensions {

namespace {
// The link the program (or the test) created.
BaseStation::Link &link()
{
    return BaseStation::Link::inUse();
}
} // namespace

TdxPtr ZizozevBase(bool retry)
{
    return link().base(retry);
}

void ResetBase()
{
    link().resetBase();
}

bool quiting()
{
    return link().quitting();
}

bool RequestVotes(const TdxPtr &base, qint32)
{
    return link().requestVotes(base);
}

bool ReadVotes(const TdxPtr &base)
{
    return link().readVotes(base);
}

bool hasRequestPending(const TdxPtr &base)
{
    return link().requestPending(base);
}

bool acceptingVotes(const TdxPtr &base)
{
    return link().accepting(base);
}

bool startedAcceptingVotes(const TdxPtr &base)
{
    return link().startAccepting(base);
}

bool stoppedAcceptingVotes(const TdxPtr &base)
{
    return link().stopAccepting(base);
}

void startAcceptingVotes(const TdxPtr &base, QObject *context, std::function<void(bool ok)> done)
{
    link().startAcceptingThen(base, context, std::move(done));
}

void stopAcceptingVotes(const TdxPtr &base, QObject *context, std::function<void(bool ok)> done)
{
    link().stopAcceptingThen(base, context, std::move(done));
}

bool changingAcceptance()
{
    return link().changingAcceptance();
}

bool LCDWrite(const TdxPtr &base, const QString &text, qint32 line)
{
    return link().writeDisplay(base, text, line);
}

void resetLink()
{
    // Nothing to put back when no link was created.
    if (BaseStation::Link *current = BaseStation::Link::current())
        current->reset();
}

} // namespace ZizozevExtensions
