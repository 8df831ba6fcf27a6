// The registration window's calls answered from a script: each call takes the
// next queued answer of its kind (a test that makes a call it queued nothing
// for fails), records what it was asked, and answers on the next turn of the
// event loop, as the real client does. An answer can be held back until the
// test releases it.
#pragma once

#include "webvoting/registrationcalls.h"

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <gtest/gtest.h>

#include <deque>

class FakeCalls final : public Registration::Calls
{
public:
    struct Asked
    {
        QString method;
        QStringList arguments;
    };

    void answer(Registration::Answer::Outcome outcome, const QString &document = QString())
    {
        m_answers.push_back({outcome, document});
    }
    void answerDocument(const QString &document) { answer(Registration::Answer::Document, document); }
    // The next answers wait for release().
    void hold(bool held) { m_held = held; }
    void release()
    {
        auto waiting = std::move(m_waiting);
        m_waiting.clear();
        for (auto &deliver : waiting)
            deliver();
    }
    qsizetype waiting() const { return m_waiting.size(); }

    void fetchUniversities(const QString &zipCode, QObject *context, Done done) override
    {
        ask(QStringLiteral("GetUnivMAC"), {zipCode}, context, std::move(done));
    }
    void fetchCourseDetails(const QString &email, const QString &password, QObject *context, Done done) override
    {
        ask(QStringLiteral("FetchCourseDetailsMAC"), {email, password}, context, std::move(done));
    }
    void registerInstructor(const QString &payload, const QString &email, const QString &password, QObject *context,
                            Done done) override
    {
        ask(QStringLiteral("RegisterInstructorMAC"), {payload, email, password}, context, std::move(done));
    }
    QString savedEmail() override { return email; }
    QString savedPassword() override { return password; }
    bool offersRemoteBases() override { return remoteBases; }
    bool saveLogin(const QString &e, const QString &p, QString &why) override
    {
        if (!saveRefusal.isEmpty()) {
            why = saveRefusal;
            return false;
        }
        saved << e << p;
        return true;
    }

    QString email;
    QString password;
    bool remoteBases = false;
    QStringList saved;
    // When set, saveLogin fails with this reason.
    QString saveRefusal;
    QList<Asked> asked;

private:
    void ask(const QString &method, const QStringList &arguments, QObject *context, Done done)
    {
        asked.append({method, arguments});
        if (m_answers.empty()) {
            ADD_FAILURE() << "no answer queued for " << method.toStdString();
            return;
        }
        const Registration::Answer answer = m_answers.front();
        m_answers.pop_front();
        QPointer<QObject> alive(context);
        auto deliver = [alive, answer, done = std::move(done)] {
            if (alive)
                done(answer);
        };
        if (m_held)
            m_waiting.push_back(std::move(deliver));
        else
            QTimer::singleShot(0, context, std::move(deliver));
    }

    std::deque<Registration::Answer> m_answers;
    std::vector<std::function<void()>> m_waiting;
    bool m_held = false;
};
