// The windows' few plain uses of the base station: whether one is connected,
// and writes to its two display lines. Every call looks the base up afresh,
// so a lost base is handled by the look-up's own Retry/Quit loop.
#pragma once

#include <QString>

#include <functional>

class QObject;

namespace BaseConnection {

// A base station is connected (the look-up, with its lost-base handling).
bool connected();
// Looks for the base without waiting for it (the start window opens while
// the base is being found and set up): `done` runs on the window thread
// with the answer, unless `context` is gone by then.
void lookUpInBackground(QObject *context, std::function<void(bool connected)> done);
// What a window says when a step needs the base and there is none.
QString notConnectedMessage();
// Why the last look-up found no base, for the instructor: the reason and
// what to do; empty when there is none to give.
QString whyNotConnected();

// Writes one display line (1 or 2). Without a base nothing is written: the
// window's own fields are updated regardless.
void writeDisplay(const QString &text, int line);

} // namespace BaseConnection
