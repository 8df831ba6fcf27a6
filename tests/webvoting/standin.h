// Starts the web-service stand-in (tools/webservice-standin) on 127.0.0.1
// with a port of its own, and talks to its control side. Each test that
// needs it starts one and stops it at its end.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class StandIn
{
public:
    // True when the program "node" is on the path.
    static bool nodeAvailable();

    StandIn();
    ~StandIn();
    StandIn(const StandIn &) = delete;
    StandIn &operator=(const StandIn &) = delete;

    // Starts it (extra arguments after the server's own); false with the
    // reason in error() when it did not come up.
    bool start(const QStringList &arguments = {});
    void stop();
    QString error() const { return m_error; }

    quint16 port() const { return m_port; }
    // The SOAP address, http://127.0.0.1:<port>/service.
    QString serviceUrl() const;
    // GET /control/<path>?<query>: the JSON answer (empty on failure).
    QJsonObject control(const QString &path, const QString &query = QString());
    QJsonObject state() { return control(QStringLiteral("state")); }
    void setMode(const QString &name, const QString &method = QString(), int count = 0, int delayMs = 0);

    // A browser student's vote (of question `idx`; 0: the question open).
    void vote(const QString &student, const QString &answer, int idx = 0);
    // The calls of `method` that reached it.
    int calls(const QString &method);
    // The calls it handled, in the order it handled them, each as its method
    // and, for a question's calls, the question's number ("EndPollingMAC 2");
    // the calls it never handled (held, dropped, answered by a fault) are
    // not among them.
    QStringList handledInOrder();
    // The same without the vote fetches.
    QStringList handledStepsInOrder();
    bool handled(const QString &call) { return handledInOrder().contains(call); }

    // Writes a configuration file for it into `folder`; returns the path.
    QString writeConfig(const QString &folder, const QString &extraServiceAttributes = QString(),
                        const QString &loginElement = QString()) const;

private:
    std::unique_ptr<QProcess> m_process;
    quint16 m_port = 0;
    QString m_error;
};
