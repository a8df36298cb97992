// Links no network module and runs from a folder without libzeponet.so and
// libzepoprotect.so: what the client does when the modules are missing.

#include "dataprotection.h"
#include "netmodule.h"
#include "usermessage.h"
#include "xhttp.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

class TestNetModule : public QObject
{
    Q_OBJECT

private slots:
    void protectionStoresNothing();
    void requestGetsTheNetworkErrorReply();
};

void TestNetModule::protectionStoresNothing()
{
    QTemporaryDir home;
    // Keys would go under the temporary folder, so the later check that no key file exists looks
    // there and not in the user's home.
    dataprotection::setKeyFolderForTesting(home.filePath(QStringLiteral("zepo")));
    // The load failure must be logged naming libzepoprotect.so; Qt Test fails the case if that
    // warning never comes.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("libzepoprotect.so"));
    QCOMPARE(dataprotection::protect("demo123"), QByteArray());
    QVERIFY(!dataprotection::unprotect("ZP1" + QByteArray(40, 'x')).has_value());
    QVERIFY(!QFile::exists(dataprotection::keyFile()));
    QVERIFY(netmodule::protectionModule() == nullptr);
    QVERIFY(netmodule::protectionLoadError().contains(QLatin1String("libzepoprotect.so")));
}

void TestNetModule::requestGetsTheNetworkErrorReply()
{
    QStringList shown;
    // Messages for the user are collected instead of shown; the previous sink is restored once the
    // request is done.
    usermessage::Sink previous = usermessage::setSink([&shown](const QString &text) { shown << text; });
    QObject form;
    QObject dataModule;
    QString reply;
    QStringList states;
    HttpPost(QStringLiteral("https://127.0.0.1:1/"), {}, {QStringLiteral("s=wkuser.login")},
             HttpCallback(&form, [&reply](const QString &text) { reply = text; }),
             HttpCallback(&dataModule, [&states](const QString &text) { states << text; }));
    // Waits up to 30 seconds until no request is running, so both callbacks have fired before the
    // checks.
    QTRY_COMPARE_WITH_TIMEOUT(xhttp::runningRequests(), 0, 30000);
    usermessage::setSink(std::move(previous));

    // The state callback gets star then end, and both the reply and the user message are built
    // from the module's load error.
    QCOMPARE(states, QStringList({"star", "end"}));
    QCOMPARE(reply, xhttp::networkErrorReply(netmodule::loadError()));
    QCOMPARE(shown, QStringList{xhttp::networkErrorMessage(netmodule::loadError())});
}

QTEST_GUILESS_MAIN(TestNetModule)
#include "tst_netmodule.moc"
