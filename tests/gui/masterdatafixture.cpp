/*
 * start() runs the service and adds the clerk sub-account to the demo ledger. It then points a
 * ClientFixture at the service and signs in as Demo. login() can be called again to switch
 * accounts, and it copies the reply into sysmain. On any failure the reason is kept for
 * errorString().
 */
#include "masterdatafixture.h"

#include "platform/core/json.h"
#include "testaccounts.h"
#include "u_data.h"
#include "xhttp.h"

#include <QDir>
#include <QJsonDocument>
#include <QPixmap>
#include <QTest>
#include <QWidget>

const QString MasterdataFixture::Demo = QStringLiteral("demo01");
const QString MasterdataFixture::DemoPassword = QStringLiteral("demo123");
const QString MasterdataFixture::Clerk = QStringLiteral("clerk01");
const QString MasterdataFixture::ClerkPassword = QStringLiteral("clerk123");

bool MasterdataFixture::start()
{
    m_service = std::make_unique<ServiceFixture>();
    if (!m_service->start()) {
        m_error = m_service->errorString();
        return false;
    }
    // Added through the service before any sign-in, so a test can log in as Clerk later.
    if (!testaccounts::addSubAccount(*m_service, Demo, Clerk, ClerkPassword, QStringLiteral("0,1"))) {
        m_error = QStringLiteral("no demo ledger");
        return false;
    }
    m_client = std::make_unique<ClientFixture>(m_service->url(), m_service->caFile());
    return login(Demo, DemoPassword);
}

bool MasterdataFixture::login(const QString &user, const QString &password)
{
    const QJsonObject reply = m_service->post(
        {QStringLiteral("s=wkuser.login"), QStringLiteral("ver=17"), QStringLiteral("u=") + user,
         QStringLiteral("p=") + ServiceFixture::md5Hex(password), QStringLiteral("t=") + UnixTimeStr()});
    const QJsonObject data = reply.value(QLatin1String("data")).toObject();
    // On a refused login the reply's message is kept, and sysmain keeps its earlier values.
    if (data.value(QLatin1String("code")).toInt() != 200) {
        m_error = data.value(QLatin1String("msg")).toString();
        return false;
    }
    sysmain.token = data.value(QLatin1String("token")).toString();
    sysmain.suser = data.value(QLatin1String("suser")).toString();
    sysmain.sname = data.value(QLatin1String("sname")).toString();
    sysmain.sauth = SplitRights(data.value(QLatin1String("sauth")).toString());
    // The settings tree is loaded before SetDisplayFormats().
    LoadJsonset(json::parse(QJsonDocument(data.value(QLatin1String("jsonset")).toObject()).toJson()));
    SetDisplayFormats();
    return true;
}

QJsonObject MasterdataFixture::post(const QStringList &fields) const
{
    return m_service->post(WithSession(fields));
}

bool MasterdataFixture::waitForRequests(int msecs)
{
    // qWaitFor processes events while it polls, so replies are delivered; it gives false once
    // msecs have passed with requests still running.
    return QTest::qWaitFor([] { return xhttp::runningRequests() == 0; }, msecs);
}

bool MasterdataFixture::shoot(QWidget *form, const char *name)
{
    const QPixmap picture = form->grab();
    const QString folder = qEnvironmentVariable("ZEPO_SHOTS");
    // Without ZEPO_SHOTS nothing is saved; the result only says whether the grab produced a
    // picture.
    if (folder.isEmpty())
        return !picture.isNull();
    // For example, name "customers" with ZEPO_SHOTS=/tmp/s saves /tmp/s/customers.png; false when
    // the save fails.
    return picture.save(QDir(folder).filePath(QLatin1String(name) + QStringLiteral(".png")));
}
