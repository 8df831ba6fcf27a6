// The registration window's calls on the browser-voting client: the three
// service methods of the registration, and the saved login of the client's
// configuration file.
#pragma once

#include "webvoting/registrationcalls.h"

namespace WebVoting {
class Client;
}

namespace Registration {

class ClientCalls final : public Calls
{
public:
    explicit ClientCalls(WebVoting::Client &client);

    void fetchUniversities(const QString &zipCode, QObject *context, Done done) override;
    void fetchCourseDetails(const QString &email, const QString &password, QObject *context, Done done) override;
    void registerInstructor(const QString &payload, const QString &email, const QString &password, QObject *context,
                            Done done) override;
    QString savedEmail() override;
    QString savedPassword() override;
    bool offersRemoteBases() override;
    bool saveLogin(const QString &email, const QString &password, QString &why) override;

private:
    WebVoting::Client &m_client;
};

} // namespace Registration
