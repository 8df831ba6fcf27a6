/*
 * Runs the node server from tools/webservice-standin as a child process for one test, learns its
 * port from the first line it prints, and talks to it over HTTP on 127.0.0.1. start must succeed
 * before serviceUrl, control and the helpers built on them mean anything, since all of them use
 * m_port. stop, which the destructor also runs, ends the process. setMode, vote and state are
 * blocking GETs under /control/. calls, handledInOrder and handledStepsInOrder each read the calls
 * list from a fresh state answer. writeConfig writes a configuration file that points at the SOAP
 * address.
 */
#include "standin.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMap>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>

// Only looks node up on the PATH; whether the server's packages are installed is checked by start.
bool StandIn::nodeAvailable()
{
    return !QStandardPaths::findExecutable(QStringLiteral("node")).isEmpty();
}

StandIn::StandIn() = default;

StandIn::~StandIn()
{
    stop();
}

// Each call builds a new QProcess into m_process. Returns true only when a line starting with
// "listening " arrives and names a non-zero port.
bool StandIn::start(const QStringList &arguments)
{
    const QString folder = QStringLiteral(TALLIX_SOURCE_DIR "/tools/webservice-standin");
    // Checking for the soap package up front reports a missing install by name, rather than as a
    // missing port line.
    if (!QFile::exists(folder + QStringLiteral("/node_modules/soap/package.json"))) {
        m_error = QStringLiteral("the stand-in's packages are not installed (run scripts/setup.sh)");
        return false;
    }
    m_process = std::make_unique<QProcess>();
    m_process->setWorkingDirectory(folder);
    // Standard error is kept apart so it cannot mix into the port line read from standard output;
    // it is read only for the failure message.
    m_process->setProcessChannelMode(QProcess::SeparateChannels);
    // Port 0 is passed and the real port is read back below; the caller's arguments come after the
    // fixed ones.
    m_process->start(QStandardPaths::findExecutable(QStringLiteral("node")),
                     QStringList{QStringLiteral("server.js"), QStringLiteral("--port"), QStringLiteral("0"),
                                 QStringLiteral("--exit-with-stdin")}
                         + arguments);
    if (!m_process->waitForStarted(30000)) {
        m_error = m_process->errorString();
        return false;
    }
    QByteArray out;
    // One deadline bounds the whole wait for the first line, however many partial reads it takes.
    const QDeadlineTimer deadline(60000);
    while (!out.contains('\n') && !deadline.hasExpired()) {
        // The max with 1 keeps the wait positive once the deadline has nearly run out. A read that
        // times out, or a process that ends, leaves the loop.
        if (!m_process->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        out += m_process->readAllStandardOutput();
    }
    // Without a newline, indexOf gives -1 and left(-1) keeps all of out, so a partial line still
    // reaches the check and the error text.
    const QByteArray line = out.left(out.indexOf('\n')).trimmed();
    if (!line.startsWith("listening ")) {
        m_error = QStringLiteral("no port: %1 %2").arg(QString::fromUtf8(out),
                                                        QString::fromUtf8(m_process->readAllStandardError()));
        return false;
    }
    // mid(10) skips "listening " (10 characters), so "listening 43817" gives 43817. A rest that is
    // not a number parses as 0, and start then returns false.
    m_port = quint16(line.mid(10).toUInt());
    return m_port != 0;
}

void StandIn::stop()
{
    if (!m_process)
        return;
    // Closing the input first lets the server end by itself (start passed --exit-with-stdin); kill
    // follows only after 10 s without an exit.
    m_process->closeWriteChannel();
    if (!m_process->waitForFinished(10000)) {
        m_process->kill();
        m_process->waitForFinished(10000);
    }
    // After the reset, a second stop, such as the destructor's after an explicit one, returns at
    // once.
    m_process.reset();
}

QString StandIn::serviceUrl() const
{
    return QStringLiteral("http://127.0.0.1:%1/service").arg(m_port);
}

// Blocks in a nested event loop until the reply finishes or 30 s pass. An unfinished reply gives
// an empty body, which parses to an empty object, as does any JSON that is not an object.
QJsonObject StandIn::control(const QString &path, const QString &query)
{
    QNetworkAccessManager network;
    QUrl url(QStringLiteral("http://127.0.0.1:%1/control/%2").arg(m_port).arg(path));
    url.setQuery(query);
    QNetworkReply *reply = network.get(QNetworkRequest(url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    // With the loop as context object, the timer is dropped with the loop and never fires into a
    // destroyed one.
    QTimer::singleShot(30000, &loop, &QEventLoop::quit);
    loop.exec();
    const QByteArray body = reply->isFinished() ? reply->readAll() : QByteArray();
    reply->abort();
    reply->deleteLater();
    return QJsonDocument::fromJson(body).object();
}

void StandIn::setMode(const QString &name, const QString &method, int count, int delayMs)
{
    // Values go into the query unescaped. An empty method, and a count or delay of 0 or less,
    // leave their keys out: ("hang", "FetchVotesMAC", 0, 600000) gives
    // name=hang&method=FetchVotesMAC&delay=600000.
    QString query = QStringLiteral("name=") + name;
    if (!method.isEmpty())
        query += QStringLiteral("&method=") + method;
    if (count > 0)
        query += QStringLiteral("&count=%1").arg(count);
    if (delayMs > 0)
        query += QStringLiteral("&delay=%1").arg(delayMs);
    control(QStringLiteral("mode"), query);
}

void StandIn::vote(const QString &student, const QString &answer, int idx)
{
    QString query = QStringLiteral("student=%1&vote=%2").arg(student, answer);
    // idx 0 sends no idx key at all.
    if (idx > 0)
        query += QStringLiteral("&idx=%1").arg(idx);
    control(QStringLiteral("vote"), query);
}

int StandIn::calls(const QString &method)
{
    int n = 0;
    // Each matching entry adds the bool true as 1.
    for (const QJsonValue &c : state().value(QStringLiteral("calls")).toArray())
        n += c.toObject().value(QStringLiteral("method")).toString() == method;
    return n;
}

QStringList StandIn::handledInOrder()
{
    // Keyed by the handled number, so values() comes out in ascending order of it; two calls with
    // the same number keep only the one read last.
    QMap<int, QString> handled;
    // Matches IdX="n", with an optional space before the equals sign, and captures the digits.
    static const QRegularExpression idx(QStringLiteral("IdX ?=\"(\\d+)\""));
    for (const QJsonValue &c : state().value(QStringLiteral("calls")).toArray()) {
        const QJsonObject call = c.toObject();
        if (!call.contains(QStringLiteral("handled")))
            continue;
        const QJsonObject params = call.value(QStringLiteral("params")).toObject();
        const QString method = call.value(QStringLiteral("method")).toString();
        QString about = method;
        // Session start and end get no number. For any other method, the first IdX found in
        // pVarCourseDtl followed by pVarDetails is appended: EndPollingMAC with IdX="2" gives
        // "EndPollingMAC 2".
        if (method != QLatin1String("StartSessionMAC") && method != QLatin1String("EndSessionMAC")) {
            const QRegularExpressionMatch m = idx.match(params.value(QStringLiteral("pVarCourseDtl")).toString()
                                                        + params.value(QStringLiteral("pVarDetails")).toString());
            if (m.hasMatch())
                about += QLatin1Char(' ') + m.captured(1);
        }
        handled.insert(call.value(QStringLiteral("handled")).toInt(), about);
    }
    return handled.values();
}

QStringList StandIn::handledStepsInOrder()
{
    QStringList steps = handledInOrder();
    // Only exact "FetchVotesMAC" entries are removed, that is, those where no IdX was found.
    steps.removeAll(QStringLiteral("FetchVotesMAC"));
    return steps;
}

QString StandIn::writeConfig(const QString &folder, const QString &extraServiceAttributes,
                             const QString &loginElement) const
{
    // The file name is fixed, so a second write into the same folder replaces the first.
    const QString path = QDir(folder).filePath(QStringLiteral("Web_Voting_Config.Xml"));
    QFile file(path);
    // An empty string tells the caller the file could not be opened.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    // The extra attributes and the login element are inserted verbatim, so callers pass ready-made
    // XML fragments.
    const QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<WebVoting>\n"
                                        "  <Service wsHost=\"%1\" wsNameSpace=\"http://tallix.invalid/webvoting/\" %2/>\n"
                                        "  %3\n</WebVoting>\n")
                             .arg(serviceUrl(), extraServiceAttributes, loginElement);
    file.write(text.toUtf8());
    return path;
}
