#include "u_data.h"

#include "clock.h"
#include "productsettings.h"
#include "programfolder.h"
#include "usermessage.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

class TestUData : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.reset(new QTemporaryDir);
        QVERIFY(m_dir->isValid());
        programfolder::setForTesting(m_dir->path());
        productsettings::reload();
        resetSharedStateForTesting();
        m_shown.clear();
        usermessage::setSink([this](const QString &text) { m_shown.append(text); });
    }

    void cleanup()
    {
        usermessage::setSink({});
        Clock::setSource({});
        programfolder::setForTesting(QString());
        productsettings::reload();
    }

    void defaultsWithoutHddSetIni()
    {
        Tf_data data;
        QCOMPARE(f_data, &data);
        QCOMPARE(sysmain.date_set, 2);
        QCOMPARE(sysmain.font, QString("default"));
        QCOMPARE(sysmain.fontsize, 10);
        QCOMPARE(sysmain.perpage, QString("20"));
        QCOMPARE(sysmain.frmbig, false);
        QCOMPARE(sysmain.qd, QString("pc"));
        QCOMPARE(sysmain.charset, 134);
        QCOMPARE(sysmain.url, productsettings::defaults().url);
        QVERIFY(sysmain.sauth.isEmpty());
        QVERIFY(sysmain.jsonset.is_null());
        QCOMPARE(ScaleRate, 1.0);
        for (const StringGrid *grid : {&PrintMaster, &PrintDetail}) {
            QCOMPARE(grid->rowCount(), 5);
            QCOMPARE(grid->columnCount(), 5);
            QCOMPARE(grid->fixedRows(), 1);
            QCOMPARE(grid->fixedColumns(), 1);
        }
        QVERIFY(!QFile::exists(m_dir->filePath("hdd_set.ini")));
    }

    void readsHddSetIni()
    {
        writeFile(m_dir->filePath("hdd_set.ini"),
                  "[myset]\nfont=宋体\nfontsize=12\nperpage=50\nfrmbig=1\ndate_set=1\n[sys]\nqd=web\n");
        Tf_data data;
        QCOMPARE(sysmain.font, QString("宋体"));
        QCOMPARE(sysmain.fontsize, 12);
        QCOMPARE(sysmain.perpage, QString("50"));
        QCOMPARE(sysmain.frmbig, true);
        QCOMPARE(sysmain.date_set, 1);
        QCOMPARE(sysmain.qd, QString("web"));
        QCOMPARE(HddSetIni.fileName(), m_dir->filePath("hdd_set.ini"));
    }

    void productIniOverridesDefaults()
    {
        writeFile(m_dir->filePath("product.ini"),
                  "[product]\nurl=https://127.0.0.1:9999/\ncafile=ca.pem\ntemplateowner=owner01\n");
        QFile::copy(ZEPO_TEST_DATA "/u_data/extra-ca.pem", m_dir->filePath("ca.pem"));
        productsettings::reload();
        const ProductSettings &product = productsettings::current();
        QCOMPARE(product.url, QString("https://127.0.0.1:9999/"));
        QCOMPARE(product.templateOwner, QString("owner01"));
        QCOMPARE(product.upurl, productsettings::defaults().upurl);
        QCOMPARE(productsettings::filePath(product.cafile), m_dir->filePath("ca.pem"));
        const QList<QSslCertificate> certificates = productsettings::caCertificates();
        QCOMPARE(certificates.size(), 1);
        QCOMPARE(certificates.first().subjectInfo(QSslCertificate::CommonName).value(0),
                 QString("Zepo test extra CA"));

        Tf_data data;
        QCOMPARE(sysmain.url, QString("https://127.0.0.1:9999/"));
    }

    void caFileMissingGivesNone()
    {
        ProductSettings settings = productsettings::defaults();
        settings.cafile = m_dir->filePath("absent.pem");
        QVERIFY(productsettings::caCertificates(settings).isEmpty());
        settings.cafile.clear();
        QVERIFY(productsettings::caCertificates(settings).isEmpty());
    }

    void unixTimeStr_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        // The wall clock is read as if it were UTC, whatever the PC's zone.
        QTest::newRow("epoch plus eight hours") << QDateTime(QDate(1970, 1, 1), QTime(8, 0)) << "0";
        QTest::newRow("2024-05-01 12:00:00") << QDateTime(QDate(2024, 5, 1), QTime(12, 0)) << "1714536000";
        QTest::newRow("milliseconds dropped")
            << QDateTime(QDate(2024, 5, 1), QTime(12, 0, 1, 999)) << "1714536001";
    }

    void unixTimeStr()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        Clock::setFixed(now);
        QCOMPARE(UnixTimeStr(), expected);
    }

    void newBillNo_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("r");
        QTest::addColumn<QString>("expected");
        QTest::newRow("highest") << QTime(14, 32, 59) << 38 << "20240501-143297";
        QTest::newRow("lowest") << QTime(0, 0, 0) << 10 << "20240501-000010";
        QTest::newRow("morning") << QTime(9, 5, 7) << 20 << "20240501-090527";
    }

    void newBillNo()
    {
        QFETCH(QTime, time);
        QFETCH(int, r);
        QFETCH(QString, expected);
        Clock::setFixed(QDateTime(QDate(2024, 5, 1), time));
        QPair<int, int> range;
        setRandomDrawForTesting([&](int lowest, int highest) {
            range = {lowest, highest};
            return r;
        });
        QCOMPARE(NewBillNo(QString()), expected);
        QCOMPARE(range, qMakePair(10, 38));
    }

    void newBillNoDrawsInRange()
    {
        Clock::setFixed(QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0)));
        for (int i = 0; i < 200; ++i) {
            const int tail = NewBillNo().mid(13).toInt();
            QVERIFY2(tail >= 10 && tail <= 38, qPrintable(QString::number(tail)));
        }
    }

    void roundDec_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("2.675") << 2 << 2.675 << 2.68;
        QTest::newRow("zero") << 2 << 0.0 << 0.0;
        QTest::newRow("2.5 no decimals") << 0 << 2.5 << 3.0;
        QTest::newRow("negative half") << 2 << -2.675 << -2.68;
        QTest::newRow("negative 2.5 no decimals") << 0 << -2.5 << -3.0;
        QTest::newRow("base-2 noise") << 2 << 0.1 + 0.2 << 0.3;
        QTest::newRow("line amount") << 2 << 3 * 1.15 << 3.45;
        QTest::newRow("below half a unit") << 0 << 0.3 << 0.0;
        QTest::newRow("below half a cent") << 2 << -0.004 << 0.0;
        QTest::newRow("under one") << 2 << 0.125 << 0.13;
    }

    void roundDec()
    {
        QFETCH(int, decimals);
        QFETCH(double, value);
        QFETCH(double, expected);
        QCOMPARE(RoundDec(decimals, value), expected);
    }

    void dateFormats()
    {
        SetDateFormats();
        const QDateTime moment(QDate(2024, 3, 7), QTime(9, 5, 4));
        QCOMPARE(DateToStr(moment.date()), QString("2024-03-07"));
        QCOMPARE(TimeToStr(moment.time()), QString("09:05:04"));
        QCOMPARE(DateTimeToStr(moment), QString("2024-03-07 09:05:04"));
        QCOMPARE(StrToDate("2024-12-31"), QDate(2024, 12, 31));
        QVERIFY(!StrToDate("31.12.2024").isValid());
    }

    void replyRule_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("numbers 200") << R"({"ret":200,"data":{"code":200,"msg":""}})" << true
                                     << QStringList();
        QTest::newRow("texts 200") << R"({"ret":"200","data":{"code":"200"}})" << true << QStringList();
        QTest::newRow("code 500") << R"({"ret":200,"data":{"code":500,"msg":"单号重复"}})" << false
                                  << QStringList{"单号重复"};
        QTest::newRow("network error")
            << R"({"ret":404,"msg":"网络异常"})" << false << QStringList{"网络异常"};
        QTest::newRow("text 200 with blank") << R"({"ret":" 200","msg":"x"})" << false << QStringList{"x"};
    }

    void replyRule()
    {
        QFETCH(QString, reply);
        QFETCH(bool, passes);
        QFETCH(QStringList, shown);
        QCOMPARE(ReplyOk(json::parse(reply)), passes);
        QCOMPARE(m_shown, shown);
    }

    void replyRuleMissingMemberEndsSilently_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::newRow("no ret") << R"({"data":{"code":200}})";
        QTest::newRow("no data") << R"({"ret":200})";
        QTest::newRow("data not an object") << R"({"ret":200,"data":[]})";
        QTest::newRow("no msg on failure") << R"({"ret":500})";
        QTest::newRow("ret null") << R"({"ret":null,"msg":"x"})";
    }

    void replyRuleMissingMemberEndsSilently()
    {
        QFETCH(QString, reply);
        QVERIFY_THROWS_EXCEPTION(ReplyError, ReplyOk(json::parse(reply)));
        QVERIFY(m_shown.isEmpty());
    }

    void numericReplyRule_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("retAsNumber");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("numbers") << R"({"ret":200,"data":{"code":200}})" << true << true << QStringList();
        QTest::newRow("text code fails")
            << R"({"ret":200,"data":{"code":"200","msg":"m"}})" << true << false << QStringList{"m"};
        QTest::newRow("text ret fails")
            << R"({"ret":"200","msg":"r","data":{"code":200}})" << true << false << QStringList{"r"};
        QTest::newRow("text ret read as text")
            << R"({"ret":"200","data":{"code":200}})" << false << true << QStringList();
        QTest::newRow("no ret, no msg") << R"({"data":{"code":200}})" << true << false
                                        << QStringList{"网络开小差啦！请换电脑测试一下，是不是网络不好用！"};
        QTest::newRow("no code, no msg") << R"({"ret":200,"data":{}})" << true << false << QStringList{""};
        QTest::newRow("no data") << R"({"ret":200})" << true << false << QStringList{""};
    }

    void numericReplyRule()
    {
        QFETCH(QString, reply);
        QFETCH(bool, retAsNumber);
        QFETCH(bool, passes);
        QFETCH(QStringList, shown);
        QCOMPARE(ReplyOkNumeric(json::parse(reply), retAsNumber), passes);
        QCOMPARE(m_shown, shown);
    }

    void rights_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rights");
        QTest::newRow("three codes") << "0,1,99" << QStringList{"0", "1", "99"};
        QTest::newRow("blank stays") << "0, 1" << QStringList{"0", " 1"};
        QTest::newRow("empty") << "" << QStringList();
        QTest::newRow("one") << "5" << QStringList{"5"};
    }

    void rights()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, rights);
        QCOMPARE(SplitRights(text), rights);
        sysmain.sauth = SplitRights(text);
        QCOMPARE(HasRight("1"), rights.contains("1"));
    }

private:
    QScopedPointer<QTemporaryDir> m_dir;
    QStringList m_shown;
};

QTEST_GUILESS_MAIN(TestUData)
#include "tst_u_data.moc"
