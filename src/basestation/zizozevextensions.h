// The base-station link: transport with pacing and echoes, the command set,
// the vote request and read-out, the look-up of the base with the lost-base
// loop, and the start and stop of vote acceptance. Free functions on the base
// handle; the link's state lives for the whole run (resetLink starts afresh).
#pragma once

#include "basestation/tdxwrapper.h"

#include <QString>

namespace ZizozevExtensions {

using BaseStation::Block;
using BaseStation::OptionalBlock;

// Transport (pacing: 80 ms after a 0x17 command, 10 ms after any other).
TdxMgrWrapper &DeviceManager();
Block SendBuffer(bool clear = true);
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
bool LCDWrite(const TdxPtr &base, const QString &text, qint32 line);
bool SentPollStop(const TdxPtr &base, bool ending);
bool GotStatus(const TdxPtr &base, qint32 &firstIndex, qint32 &secondIndex, QString &firmware);
bool GotStatistics(const TdxPtr &base, QString &text);
void ClearVotes(const TdxPtr &base);

// Votes.
bool RequestVotes(const TdxPtr &base, qint32 count);
bool ReadVotes(const TdxPtr &base);
bool hasRequestPending(const TdxPtr &base);
qint32 NextVoteID();
qint32 nVotesRecorded();

// Look-up. Every caller passes True; only the lost-base loop passes False.
TdxPtr ZizozevBase(bool retry);
void ResetBase();
bool lcdAck();
bool quiting();

// Acceptance.
bool acceptingVotes(const TdxPtr &base);
bool startedAcceptingVotes(const TdxPtr &base);
bool stoppedAcceptingVotes(const TdxPtr &base);
bool EnabledVoting(const TdxPtr &base);
bool DisabledVoting(const TdxPtr &base);

// Hands every block sent and received to LogFileUtils::LogComms as "TX : " or
// "RX : " and its decimal dump. Off by default: that category writes nothing.
void setCommsTrace(bool on);

// Forgets the device manager, every handle and every counter, as at start of
// run. Tests call it between cases; the next access takes the backend
// installed at that moment.
void resetLink();

} // namespace ZizozevExtensions
