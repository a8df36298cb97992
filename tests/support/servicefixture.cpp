/*
 * Runs localservice as a child process for tests. start() makes certificates with a script in a
 * temporary folder and launches the service on a free local port with that folder's database. It
 * then reads the service's output until the service prints the address it listens on. post() and
 * get() send HTTPS requests that trust the generated CA, each blocking in a local event loop until
 * done; stop() ends the process, and the destructor calls it.
 */
#include "servicefixture.h"

#include "xhttp.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>

#include <algorithm>

namespace {

constexpr int StartTimeoutMs = 60000;
constexpr int StopTimeoutMs = 15000;
constexpr int TransferTimeoutMs = 30000;

const char ListeningPrefix[] = "listening on ";

struct Line
{
    QString name;
    QString value;
};

// "xkey" gives the name xkey with an empty value; "a=b=c" gives the name a and the value "b=c".
Line splitLine(const QString &line)
{
    const qsizetype eq = line.indexOf(u'=');
    return eq < 0 ? Line{line, QString()} : Line{line.left(eq), line.mid(eq + 1)};
}

} // namespace

ServiceFixture::ServiceFixture(QStringList extraArgs) : m_extraArgs(std::move(extraArgs)) {}

ServiceFixture::~ServiceFixture()
{
    stop();
}

bool ServiceFixture::start()
{
    if (!m_dir.isValid()) {
        m_error = QStringLiteral("no temporary folder: %1").arg(m_dir.errorString());
        return false;
    }
    const QString certs = m_dir.filePath(QStringLiteral("certs"));
    QProcess makeCerts;
    makeCerts.setProcessChannelMode(QProcess::ForwardedChannels);
    makeCerts.start(QStringLiteral("bash"),
                    {QStringLiteral(ZEPO_SOURCE_DIR "/scripts/make-certs.sh"), certs});
    if (!makeCerts.waitForFinished(StartTimeoutMs) || makeCerts.exitCode() != 0) {
        m_error = QStringLiteral("make-certs.sh failed");
        return false;
    }

    m_process = std::make_unique<QProcess>();
    // Only stderr is forwarded, so stdout stays readable for the address line.
    m_process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Port 0 lets the system choose a free port; the real one arrives in the address line.
    QStringList args{QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                     QStringLiteral("--cert"),   certs + QStringLiteral("/server.pem"),
                     QStringLiteral("--key"),    certs + QStringLiteral("/server.key"),
                     QStringLiteral("--db"),     dbFile(),
                     QStringLiteral("--demo")};
    m_process->start(QStringLiteral(ZEPO_BIN_DIR "/localservice"), args + m_extraArgs);
    if (!m_process->waitForStarted(StartTimeoutMs)) {
        m_error = QStringLiteral("localservice did not start: %1").arg(m_process->errorString());
        return false;
    }

    QDeadlineTimer deadline(StartTimeoutMs);
    while (!deadline.hasExpired()) {
        while (m_process->canReadLine()) {
            const QString line = QString::fromUtf8(m_process->readLine()).trimmed();
            if (line.startsWith(QLatin1String(ListeningPrefix))) {
                // sizeof counts the closing NUL, hence the - 1: "listening on X" gives m_url "X/".
                m_url = line.mid(int(sizeof ListeningPrefix) - 1) + u'/';
                return true;
            }
        }
        // Checked after draining the output, so an address printed just before exit is still
        // taken.
        if (m_process->state() != QProcess::Running) {
            m_error =
                QStringLiteral("localservice ended with code %1 before listening").arg(m_process->exitCode());
            return false;
        }
        // Waits for more output, at least 1 ms at a time, until the deadline.
        m_process->waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime())));
    }
    m_error = QStringLiteral("localservice did not report its address in time");
    return false;
}

bool ServiceFixture::stop()
{
    // When not running, the result is true only if the process already ended normally with code 0;
    // a process that never started gives false.
    if (!m_process || m_process->state() == QProcess::NotRunning)
        return m_process && m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
    m_process->terminate();
    if (!m_process->waitForFinished(StopTimeoutMs)) {
        // A forced end after the second wait counts as a failed stop, whatever the exit code.
        m_process->kill();
        m_process->waitForFinished(StopTimeoutMs);
        return false;
    }
    return m_process->exitStatus() == QProcess::NormalExit && m_process->exitCode() == 0;
}

QString ServiceFixture::url() const
{
    return m_url;
}

QString ServiceFixture::caFile() const
{
    return m_dir.filePath(QStringLiteral("certs/ca.pem"));
}

QByteArray ServiceFixture::caCertificates() const
{
    QFile file(caFile());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString ServiceFixture::dbFile() const
{
    return m_dir.filePath(QStringLiteral("ledger.db"));
}

qint64 ServiceFixture::processId() const
{
    return m_process ? m_process->processId() : 0;
}

// A reply that is not a JSON object reads as an empty object.
QJsonObject ServiceFixture::post(const QStringList &fields) const
{
    return QJsonDocument::fromJson(postBody(signedBody(fields))).object();
}

QByteArray ServiceFixture::postBody(const QByteArray &body) const
{
    return send(QStringLiteral("/"), &body, nullptr);
}

QByteArray ServiceFixture::get(const QString &path, int *status) const
{
    return send(path, nullptr, status);
}

QByteArray ServiceFixture::send(const QString &path, const QByteArray *body, int *status) const
{
    QSslConfiguration ssl = QSslConfiguration::defaultConfiguration();
    // Trusts the CA that start() generated in place of the default list.
    ssl.setCaCertificates(QSslCertificate::fromData(caCertificates()));
    ssl.setPeerVerifyMode(QSslSocket::VerifyPeer);

    QUrl target(m_url);
    // The given path replaces whatever m_url carries, so url "X/" with "/" posts to the root.
    target.setPath(path);
    QNetworkRequest request(target);
    request.setSslConfiguration(ssl);
    request.setTransferTimeout(TransferTimeoutMs);
    request.setHeader(QNetworkRequest::ContentTypeHeader,
                      QByteArrayLiteral("application/x-www-form-urlencoded"));

    // The manager and the loop live only for this call. The loop returns when the reply finishes,
    // which the 30 s transfer timeout also forces.
    QNetworkAccessManager network;
    QNetworkReply *reply = body ? network.post(request, *body) : network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();

    const QByteArray content = reply->readAll();
    // Left at 0 when the reply has no HTTP status, such as after a connection failure.
    if (status)
        *status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    reply->deleteLater();
    return content;
}

QByteArray ServiceFixture::signedBody(const QStringList &fields)
{
    QStringList sorted = fields;
    // stable_sort keeps equal lines in the caller's order.
    std::stable_sort(sorted.begin(), sorted.end(), xhttp::lineLessThan);

    QString signedText;
    QByteArray body;
    for (const QString &field : std::as_const(sorted)) {
        const Line line = splitLine(field);
        // Only the values are signed, in sorted order. For example, lines s=A and t=1 in that
        // order sign "A1" and give the body "s=A&t=1&sign=" plus md5Hex("A1").
        signedText += line.value;
        body += line.name.toUtf8().toPercentEncoding() + '=' + line.value.toUtf8().toPercentEncoding() + '&';
    }
    return body + "sign=" + md5Hex(signedText).toLatin1();
}

QString ServiceFixture::md5Hex(const QString &text)
{
    // Lowercase hex of the MD5 of the text's UTF-8 bytes.
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}
