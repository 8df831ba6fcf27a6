// What the link does to the current session: protect it when the base is
// lost, and finish the running poll when acceptance stops. Kept in one place
// so the link's files do not each reach into the session model.
#pragma once

namespace SessionAccess {

// A question runs now (makes an empty current session when there is none).
bool inQuestion();
// Lost base, first pass: stop the current session's running poll, if any, and
// save the session; nothing when there is no current session.
void stopRunningPollAndSave();
// Stop acceptance during a question: stop the poll, save, point the results
// chart at it and store the chart's picture with the poll, in this order.
void finishRunningPoll();

} // namespace SessionAccess
