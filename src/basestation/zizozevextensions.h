// The base-station link as the rest of the program sees it: free functions
// on the base handle, in two groups.
//
// The windows' operations (look-up, vote request and read-out, acceptance,
// display) go through the link (baselink.h), which runs their sequences on
// its own thread in the program: the vote request and read-out return at
// once and the votes reach the link's LinkEvents in order at the next pump
// step; the command bar's start and stop continue when their sequence has
// ended, the other callers' wait for it, bounded (docs/architecture.md gives
// the bounds). Without the link's thread (the protocol's tests) every
// operation runs to its end on the caller's thread.
//
// The protocol's own operations (transport with pacing and echoes, the
// command set) block while they talk to the base: only the link's thread
// calls them, or a test with no link thread running.
#pragma once

#include "basestation/tdxwrapper.h"

#include <QString>

#include <functional>

class QObject;

namespace ZizozevExtensions {

using BaseStation::Block;
using BaseStation::OptionalBlock;

// ---- The windows' operations (any caller on the window thread) ----

// The connected base; nullptr when none. Every caller passes True; the
// lost-base alert ("Retry"/"Quit") runs inside, with the running poll
// stopped and the session saved first.
TdxPtr ZizozevBase(bool retry);
// Forgets the base so that the next look-up initialises it again. That
// initialisation stops the base taking votes, so from the reset on no base
// counts as accepting them: whoever needs votes starts acceptance anew.
void ResetBase();
bool quiting();

// The pump's vote exchange. RequestVotes is False when the base refused the
// request (with the thread, whose requests finish later: when one asked for
// earlier was refused, reported once); ReadVotes hands the votes read so far
// to the dispatcher and is always True.
bool RequestVotes(const TdxPtr &base, qint32 count);
bool ReadVotes(const TdxPtr &base);
bool hasRequestPending(const TdxPtr &base);

bool acceptingVotes(const TdxPtr &base);
bool startedAcceptingVotes(const TdxPtr &base);
bool stoppedAcceptingVotes(const TdxPtr &base);
// Starting and stopping acceptance without waiting for the base: `done`
// runs on the window thread with the outcome once the base has answered
// (at once without the link's thread), unless `context` is gone by then.
// The stop hands on the last votes and finishes the running poll first.
void startAcceptingVotes(const TdxPtr &base, QObject *context, std::function<void(bool ok)> done);
void stopAcceptingVotes(const TdxPtr &base, QObject *context, std::function<void(bool ok)> done);
// Such a start or stop has not been answered yet.
bool changingAcceptance();

// One display line. With the link's thread the write is queued behind the
// link's current work and the result says whether it was queued for a base
// (no caller looks at the base's own answer, which is logged when missing).
bool LCDWrite(const TdxPtr &base, const QString &text, qint32 line);

// Ends the link's thread and forgets the device manager, every handle and
// every counter, as at start of run. The next access takes the backend
// registered at that moment. Acts on the link in use (BaseStation::Link).
void resetLink();

// ---- The protocol (the link's thread) ----

// Transport (pacing: 80 ms after a 0x17 command, 10 ms after any other).
TdxMgrWrapper &DeviceManager();
// True when the device took the block, confirmed or not; an echo that does
// not come within 1000 ms is only logged.
bool SentMessage(const TdxPtr &base, const Block &block, bool confirm);
OptionalBlock Response(const TdxPtr &base, qint32 timeMs);
void ClearUSB(const TdxPtr &base);

// Commands.
bool SetBaseFrequency(const TdxPtr &base);
bool SetBaseFrequency(const TdxPtr &base, const QString &first, const QString &second);
bool SetBaseFrequency(const TdxPtr &base, qint32 firstIndex, qint32 secondIndex, const QString &unused);
bool SetInstructorRemote(const TdxPtr &base, const QString &remoteId);
bool SentPollStop(const TdxPtr &base, bool ending);
bool GotStatus(const TdxPtr &base, qint32 &firstIndex, qint32 &secondIndex, QString &firmware);
bool GotStatistics(const TdxPtr &base, QString &text);
void ClearVotes(const TdxPtr &base);

qint32 NextVoteID();
qint32 nVotesRecorded();
bool lcdAck();

} // namespace ZizozevExtensions
