// The scripts' web requests: a GET of an http or https address that gives
// the page's text or one of the error texts, never a failure. Redirects are
// followed by hand, so each hop is written to the debug log: at most
// MaxRedirects of them, only to http or https, never from https to http,
// relative locations resolved against the address that gave them.
// Certificates are checked as the system's TLS does; nothing is ignored.
// Each attempt waits in the event loop (see ScriptWait) for at most
// AttemptTimeLimit, so the program keeps painting and its timers keep
// running meanwhile.
#pragma once

#include <QString>

namespace HttpRequest {

constexpr int AttemptTimeLimit = 45000; // ms
constexpr int RetryPause = 500;         // ms between attempts
constexpr int MaxRedirects = 10;
// A reply body larger than this is not taken: the call stops receiving and
// gives "Error: Reply larger than 16 MB" (no retry). A request accepts gzip
// and deflate (a zlib stream, or the raw deflate stream many servers send
// under that name); a compressed body counts as it expands, and one that
// does not end whole (cut short or damaged), expands past the limit or
// comes in an encoding not asked for gives "Error: Compressed reply damaged
// or larger than 16 MB when expanded" (no retry).
constexpr qint64 MaxBodyBytes = 16 * 1024 * 1024;
// More retries than this are not made, and none once the running script
// has used up its total budget: a request never holds the program for long.
constexpr int MaxRetries = 5;

// The error codes this client reports in "Error: Recieved TCP error code N"
// are Qt's QNetworkReply::NetworkError numbers: 1 connection refused, 2 the
// other side closed the connection early, 3 host not found, 4 timed out,
// 6 the TLS handshake (a certificate among others) failed, 301 an address
// that is not http or https.
QString get(const QString &url, qint32 retries);

// The address as the debug log shows it: the user part and every query
// value replaced by "***".
QString maskedUrl(const QString &url);

// Tests shorten the waits; a reset puts the defaults back.
void setTimings(int attemptLimit, int retryPause);

} // namespace HttpRequest
