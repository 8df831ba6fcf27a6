/*
 * Adapts the browser-voting client to the registration window's calls. Each service method is
 * posted through the client by name, with its parameters. The password is marked secret. The
 * client's CallResult becomes an Answer before it reaches the window's callback. The saved login
 * and the remote-base choice come from the configuration helpers.
 */
#include "webvoting/registrationclient.h"

#include "webvoting/webclient.h"
#include "webvoting/webconfig.h"

namespace Registration {
namespace {

// Maps a NoReply result by its failure. The window then tells "nothing came back" apart from "it
// answered, but not usefully".
Answer noReplyAnswer(const WebVoting::CallResult &result)
{
    using Failure = WebVoting::CallResult::Failure;
    switch (result.failure) {
    case Failure::None:
    case Failure::NoConnection:
    case Failure::TimedOut:
        break;
    case Failure::HttpError:
    case Failure::LoginRefused:
    case Failure::Redirected:
        // It answered, with a status in place of a reply: neither the
        // connection nor the reading is to blame.
        return {Answer::HttpStatus, QString(), result.reason};
    case Failure::TooLarge:
    case Failure::Unreadable:
        // It answered: the connection is not to blame.
        return {Answer::Malformed, QString(), result.reason.isEmpty() ? result.what() : result.reason};
    case Failure::Untrusted:
        return {Answer::Untrusted, QString(), result.reason};
    case Failure::PlainHttp:
        return {Answer::Insecure, QString(), QString()};
    case Failure::BadAddress:
    case Failure::ConfigBroken:
        return {Answer::Misconfigured, QString(), result.what()};
    }
    // None, NoConnection and TimedOut end here, with no reason.
    return {Answer::NoReply, QString(), QString()};
}

// Refused and Ok both become Document, carrying the client's tree. NotConfigured and Empty carry
// no document.
Answer answerOf(const WebVoting::CallResult &result)
{
    using Outcome = WebVoting::CallResult::Outcome;
    switch (result.outcome) {
    case Outcome::NotConfigured:
        return {Answer::NotConfigured, QString()};
    case Outcome::NoReply:
        return noReplyAnswer(result);
    case Outcome::EmptyReply:
        return {Answer::Empty, QString()};
    case Outcome::Refused:
    case Outcome::Ok:
        // The window reads "Status" itself: the registration tells a refusal
        // ("FAIL") from other values.
        return {Answer::Document, result.document, QString(), result.root};
    }
    return {Answer::NoReply, QString()};
}

// A secret with a non-empty value makes the client hold back the call over plain http to a host
// that is not loopback. The outcome is then Insecure.
WebVoting::Param secret(const char *name, const QString &value)
{
    return {QLatin1String(name), value, true};
}

WebVoting::Param plain(const char *name, const QString &value)
{
    return {QLatin1String(name), value, false};
}

} // namespace

ClientCalls::ClientCalls(WebVoting::Client &client)
    : m_client(client)
{
}

void ClientCalls::fetchUniversities(const QString &zipCode, QObject *context, Done done)
{
    // The done callback is moved into the client's completion and is called with the mapped
    // Answer.
    m_client.call(QStringLiteral("GetUnivMAC"), {plain("pVarZipCode", zipCode)}, context,
                  [done = std::move(done)](const WebVoting::CallResult &result) { done(answerOf(result)); });
}

void ClientCalls::fetchCourseDetails(const QString &email, const QString &password, QObject *context, Done done)
{
    // An empty password is sent but does not count as a secret, so it passes the plain-http check.
    m_client.call(QStringLiteral("FetchCourseDetailsMAC"),
                  {plain("pVarInstEmail", email), secret("pVarInstPwd", password)}, context,
                  [done = std::move(done)](const WebVoting::CallResult &result) { done(answerOf(result)); });
}

void ClientCalls::registerInstructor(const QString &payload, const QString &email, const QString &password,
                                     QObject *context, Done done)
{
    m_client.call(QStringLiteral("RegisterInstructorMAC"),
                  {plain("pVarCourseDtl", payload), plain("pVarInstEmail", email), secret("pVarInstPwd", password)},
                  context, [done = std::move(done)](const WebVoting::CallResult &result) { done(answerOf(result)); });
}

QString ClientCalls::savedEmail()
{
    return modGeneralFunctions::FetchUserName();
}

QString ClientCalls::savedPassword()
{
    return modGeneralFunctions::FetchPassword();
}

bool ClientCalls::offersRemoteBases()
{
    return modGeneralFunctions::CheckEnableRemote();
}

bool ClientCalls::saveLogin(const QString &email, const QString &password, QString &why)
{
    // The window's "Save Password" is always ticked.
    if (modGeneralFunctions::SaveInstructorDetails(email, password, true, &why))
        return true;
    // A false result with no reason is taken to mean there is no configuration file.
    if (why.isEmpty())
        why = QStringLiteral("there is no browser-voting configuration file");
    return false;
}

} // namespace Registration
