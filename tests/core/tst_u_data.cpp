/*
 * Exercises the shared data layer from u_data.h: the Tf_data setup of sysmain and the print grids,
 * product settings and CA files, the time, bill number and rounding helpers, the server reply
 * rules, and the jsonset tree readers and writers. init gives every test a fresh temporary program
 * folder, reloads product settings, resets shared state and routes user messages into m_shown, so
 * tests can compare what would have been shown. cleanup removes the sink, the fixed clock and the
 * folder again. Cases written with single quotes pass through quoted and parsed before reaching
 * the json functions.
 */
#include "u_data.h"

#include "platform/core/clock.h"
#include "platform/core/productsettings.h"
#include "platform/core/programfolder.h"
#include "platform/core/usermessage.h"

#include <QFile>
#include <QSslCertificate>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

namespace {
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
// Gives an empty array when the file cannot be opened.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}
// JSON in the cases is written with ' for " so that it needs no escapes.
QString quoted(QString text)
{
    // Every single quote is swapped, including one after a backslash, so a case can hold an
    // escaped double quote inside a JSON string.
    return text.replace(QLatin1Char('\''), QLatin1Char('"'));
}

Json parsed(const QString &text)
{
    return json::parse(quoted(text));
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
        // Tf_data and productsettings read hdd_set.ini and product.ini from this folder, so each
        // test starts with neither file present.
        programfolder::setForTesting(m_dir->path());
        // Settings are read again only on reload, so it follows the folder change here and the
        // file writes in productIniOverridesDefaults.
        productsettings::reload();
        resetSharedStateForTesting();
        m_shown.clear();
        // Messages meant for the user are collected in order, for replyRule and numericReplyRule
        // to compare.
        usermessage::setSink([this](const QString &text) { m_shown.append(text); });
    }

    void cleanup()
    {
        // An empty sink and an empty clock source undo the capture and any fixed time set by a
        // test.
        usermessage::setSink({});
        Clock::setSource({});
        programfolder::setForTesting(QString());
        productsettings::reload();
    }

    void defaultsWithoutHddSetIni()
    {
        Tf_data data;
        // Constructing Tf_data makes the global f_data point at it, and with no hdd_set.ini every
        // sysmain field takes its built-in value.
        QCOMPARE(f_data, &data);
        QCOMPARE(sysmain.date_set, 2);
        QCOMPARE(sysmain.font, QString("default"));
        QCOMPARE(sysmain.fontsize, 10);
        QCOMPARE(sysmain.perpage, QString("20"));
        QCOMPARE(sysmain.frmbig, false);
        QCOMPARE(sysmain.qd, QString("pc"));
        QCOMPARE(sysmain.charset, 134);
        // The url comes from product settings, not from hdd_set.ini.
        QCOMPARE(sysmain.url, productsettings::defaults().url);
        QVERIFY(sysmain.sauth.isEmpty());
        QVERIFY(sysmain.jsonset.is_null());
        QCOMPARE(ScaleRate, 1.0);
        // Both print grids start as 5 by 5 with one fixed row and one fixed column.
        for (const StringGrid *grid : {&PrintMaster, &PrintDetail}) {
            QCOMPARE(grid->rowCount(), 5);
            QCOMPARE(grid->columnCount(), 5);
            QCOMPARE(grid->fixedRows(), 1);
            QCOMPARE(grid->fixedColumns(), 1);
        }
        // Reading defaults must not create the ini file.
        QVERIFY(!QFile::exists(m_dir->filePath("hdd_set.ini")));
    }

    void readsHddSetIni()
    {
        // Keys under [myset] fill the display settings while qd is read from [sys]; frmbig=1 reads
        // as true and the font name is UTF-8.
        writeFile(m_dir->filePath("hdd_set.ini"),
                  "[myset]\nfont=宋体\nfontsize=12\nperpage=50\nfrmbig=1\ndate_set=1\n[sys]\nqd=web\n");
        Tf_data data;
        QCOMPARE(sysmain.font, QString("宋体"));
        QCOMPARE(sysmain.fontsize, 12);
        QCOMPARE(sysmain.perpage, QString("50"));
        QCOMPARE(sysmain.frmbig, true);
        QCOMPARE(sysmain.date_set, 1);
        QCOMPARE(sysmain.qd, QString("web"));
        // HddSetIni is bound to the file in the program folder.
        QCOMPARE(HddSetIni.fileName(), m_dir->filePath("hdd_set.ini"));
    }

    void printGridFill()
    {
        Tf_data data;
        // clean empties cells that were set before it.
        PrintMaster.setCell(4, 4, "old");
        PrintMaster.clean();
        PrintMaster.setColumnCount(12);
        PrintMaster.setHint("主表");
        // setCell takes the column first: column 11 exists after widening to 12 columns even with
        // only 5 rows, while column 12 is past the end and the write is dropped.
        PrintMaster.setCell(11, 1, "x");
        PrintMaster.setCell(12, 1, "outside");
        // Widening the columns leaves the row count as it was.
        QCOMPARE(PrintMaster.rowCount(), 5);
        QCOMPARE(PrintMaster.columnCount(), 12);
        QCOMPARE(PrintMaster.cell(4, 4), QString());
        QCOMPARE(PrintMaster.cell(11, 1), QString("x"));
        QCOMPARE(PrintMaster.cell(12, 1), QString());

        // A receipt sends no line grid: 0 columns, and the fixed column goes with them.
        PrintDetail.setColumnCount(0);
        QCOMPARE(PrintDetail.columnCount(), 0);
        QCOMPARE(PrintDetail.fixedColumns(), 0);
        // Growing the rows afterwards keeps what row 0 already holds and leaves the new cells
        // empty.
        PrintDetail.setColumnCount(3);
        PrintDetail.setRowCount(1);
        PrintDetail.setCell(0, 0, "序号");
        PrintDetail.setRowCount(3);
        QCOMPARE(PrintDetail.cell(0, 0), QString("序号"));
        QCOMPARE(PrintDetail.cell(0, 2), QString());
    }

    void productIniOverridesDefaults()
    {
        // Keys in product.ini replace defaults; upurl is absent and keeps its default.
        writeFile(m_dir->filePath("product.ini"),
                  "[product]\nurl=https://127.0.0.1:9999/\ncafile=ca.pem\ntemplateowner=owner01\n");
        // cafile is relative, so filePath resolves it against the program folder, where the CA is
        // copied.
        QFile::copy(ZEPO_TEST_DATA "/u_data/extra-ca.pem", m_dir->filePath("ca.pem"));
        productsettings::reload();
        const ProductSettings &product = productsettings::current();
        QCOMPARE(product.url, QString("https://127.0.0.1:9999/"));
        QCOMPARE(product.templateOwner, QString("owner01"));
        QCOMPARE(product.upurl, productsettings::defaults().upurl);
        QCOMPARE(productsettings::filePath(product.cafile), m_dir->filePath("ca.pem"));
        const QList<QSslCertificate> certificates =
            QSslCertificate::fromData(productsettings::caCertificates(), QSsl::Pem);
        QCOMPARE(certificates.size(), 1);
        QCOMPARE(certificates.first().subjectInfo(QSslCertificate::CommonName).value(0),
                 QString("Zepo test extra CA"));

        // A Tf_data built after reload copies the overridden url into sysmain.
        Tf_data data;
        QCOMPARE(sysmain.url, QString("https://127.0.0.1:9999/"));
    }

    void caFileMissingGivesNone()
    {
        ProductSettings settings = productsettings::defaults();
        settings.cafile = m_dir->filePath("absent.pem");
        // A named but missing file logs a warning and yields nothing.
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("cafile .*absent.pem not found"));
        QVERIFY(productsettings::caCertificates(settings).isEmpty());
        // An empty cafile also yields nothing.
        settings.cafile.clear();
        QVERIFY(productsettings::caCertificates(settings).isEmpty());
    }

    // Only the certificate blocks are handed on; a file without any gives none.
    void caFileCertificates_data()
    {
        const QByteArray ca = readFile(ZEPO_TEST_DATA "/u_data/extra-ca.pem");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("certificates");
        QTest::newRow("text around the certificate") << "# extra CA\n" + ca + "trailing text\n" << 1;
        QTest::newRow("twice") << ca + ca << 2;
        QTest::newRow("no certificate") << QByteArray("not a certificate\n") << 0;
        // Markers alone are not enough: a block whose body does not decode is dropped.
        QTest::newRow("damaged block")
            << QByteArray("-----BEGIN CERTIFICATE-----\n*not base64*\n-----END CERTIFICATE-----\n") << 0;
        // Cutting the file before its END line leaves a block that opens but never closes, which
        // counts as none.
        QTest::newRow("unended block") << ca.left(ca.indexOf("-----END")) << 0;
    }

    void caFileCertificates()
    {
        QFETCH(QByteArray, content);
        QFETCH(int, certificates);
        writeFile(m_dir->filePath("ca.pem"), content);
        ProductSettings settings = productsettings::defaults();
        settings.cafile = m_dir->filePath("ca.pem");
        // Only rows with no certificate expect the warning naming the file.
        if (certificates == 0)
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression("no certificate in .*ca.pem"));
        const QByteArray pem = productsettings::caCertificates(settings);
        QCOMPARE(QSslCertificate::fromData(pem, QSsl::Pem).size(), certificates);
        // Counting BEGIN markers shows that text outside the blocks and dropped blocks are not
        // passed on.
        QCOMPARE(pem.count("-----BEGIN"), certificates);
    }

    void unixTimeStr_data()
    {
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QString>("expected");
        // The wall clock is read as if it were UTC, whatever the PC's zone.
        QTest::newRow("epoch plus eight hours") << QDateTime(QDate(1970, 1, 1), QTime(8, 0)) << "0";
        QTest::newRow("2024-05-01 12:00:00") << QDateTime(QDate(2024, 5, 1), QTime(12, 0)) << "1714536000";
        // 12:00:01.999 gives 1714536001: the fraction is cut, not rounded.
        QTest::newRow("milliseconds dropped")
            << QDateTime(QDate(2024, 5, 1), QTime(12, 0, 1, 999)) << "1714536001";
    }

    void unixTimeStr()
    {
        QFETCH(QDateTime, now);
        QFETCH(QString, expected);
        // setFixed makes UnixTimeStr read this moment instead of the real clock.
        Clock::setFixed(now);
        QCOMPARE(UnixTimeStr(), expected);
    }

    void newBillNo_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<int>("r");
        QTest::addColumn<QString>("expected");
        // The number is the date, a hyphen, hours and minutes, then the seconds plus the draw in
        // two digits: 14:32:59 with draw 38 gives 59 + 38 = 97, the largest tail, and 00:00:00
        // with 10 gives 10.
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
        // The stub records the bounds it was asked for and returns the row's draw, so the result
        // is fixed; every row checks the bounds 10 and 38.
        setRandomDrawForTesting([&](int lowest, int highest) {
            range = {lowest, highest};
            return r;
        });
        // An empty argument puts nothing before the date.
        QCOMPARE(NewBillNo(QString()), expected);
        QCOMPARE(range, qMakePair(10, 38));
    }

    void newBillNoDrawsInRange()
    {
        Clock::setFixed(QDateTime(QDate(2024, 5, 1), QTime(10, 0, 0)));
        for (int i = 0; i < 200; ++i) {
            // At 10:00:00 the seconds are 0, so the tail from position 13 (eight date digits, a
            // hyphen, four time digits) is the draw itself.
            const int tail = NewBillNo().mid(13).toInt();
            QVERIFY2(tail >= 10 && tail <= 38, qPrintable(QString::number(tail)));
        }
    }

    void roundDec_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        // 2.675 is held in binary as slightly less than 2.675, so 2.675 × 100 is a little under
        // 267.5; the row still expects 2.68.
        QTest::newRow("2.675") << 2 << 2.675 << 2.68;
        QTest::newRow("zero") << 2 << 0.0 << 0.0;
        // Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
        QTest::newRow("2.5 no decimals") << 0 << 2.5 << 3.0;
        QTest::newRow("negative half") << 2 << -2.675 << -2.68;
        QTest::newRow("negative 2.5 no decimals") << 0 << -2.5 << -3.0;
        // Neither 0.1 + 0.2 nor 3 × 1.15 is exact in binary; both must land on the two-decimal
        // value.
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

    void moneyInCents_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // These differences should be zero but are computed in binary; moneyToStr must print 0 and
        // roundMoney must give 0.
        QTest::newRow("a difference that should be nothing") << 100 - 30.1 - 69.9 << "0";
        QTest::newRow("noise above zero") << 0.55 - (0.08 + 0.47) << "0";
        QTest::newRow("noise below zero") << 0.7 - (0.02 + 0.68) << "0";
        QTest::newRow("a sum of cents") << 0.1 + 0.2 << "0.3";
        QTest::newRow("half a cent") << 2.675 << "2.68";
        // Trailing zeros are dropped: 0.3, not 0.30, and -19.9, not -19.90.
        QTest::newRow("below zero") << -19.9 << "-19.9";
        // An eleven-digit amount keeps its half and prints without exponent notation.
        QTest::newRow("eleven digits and cents") << 12345678901.5 << "12345678901.5";
    }

    void moneyInCents()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(moneyToStr(value), text);
        const double cents = roundMoney(value);
        // roundMoney gives the amount rounded to cents as a double equal to the text read back.
        QCOMPARE(cents, text.toDouble());
        // Never a zero with a minus, which would show as "-0".
        QVERIFY(cents != 0 || !std::signbit(cents));
    }

    void dateFormats()
    {
        // The formats are set before any conversion; dates are year-month-day with hyphens and
        // times use two-digit fields, so 9:05:04 prints as 09:05:04.
        SetDateFormats();
        const QDateTime moment(QDate(2024, 3, 7), QTime(9, 5, 4));
        QCOMPARE(DateToStr(moment.date()), QString("2024-03-07"));
        QCOMPARE(TimeToStr(moment.time()), QString("09:05:04"));
        QCOMPARE(DateTimeToStr(moment), QString("2024-03-07 09:05:04"));
        QCOMPARE(StrToDate("2024-12-31"), QDate(2024, 12, 31));
        // Text in another layout gives an invalid date rather than a guess.
        QVERIFY(!StrToDate("31.12.2024").isValid());
    }

    void replyRule_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("numbers 200") << "{'ret':200,'data':{'code':200,'msg':''}}" << true << QStringList();
        // ret and data.code may be numbers or texts; 200 in either form passes and nothing is
        // shown.
        QTest::newRow("texts 200") << "{'ret':'200','data':{'code':'200'}}" << true << QStringList();
        // On failure the msg is shown: from data when code fails, from the top level when ret
        // fails.
        QTest::newRow("code 500") << "{'ret':200,'data':{'code':500,'msg':'单号重复'}}" << false
                                  << QStringList{"单号重复"};
        QTest::newRow("network error") << "{'ret':404,'msg':'网络异常'}" << false << QStringList{"网络异常"};
        // The text is compared as it stands, so ' 200' with a leading blank is not 200.
        QTest::newRow("text 200 with blank") << "{'ret':' 200','msg':'x'}" << false << QStringList{"x"};
    }

    void replyRule()
    {
        QFETCH(QString, reply);
        QFETCH(bool, passes);
        QFETCH(QStringList, shown);
        QCOMPARE(ReplyOk(parsed(reply)), passes);
        QCOMPARE(m_shown, shown);
    }

    void replyRuleMissingMemberEndsSilently_data()
    {
        QTest::addColumn<QString>("reply");
        // Each reply lacks a member the rule needs at that point; ReplyOk throws ReplyError and
        // shows nothing.
        QTest::newRow("no ret") << "{'data':{'code':200}}";
        QTest::newRow("no data") << "{'ret':200}";
        QTest::newRow("data not an object") << "{'ret':200,'data':[]}";
        // A failing ret with no msg to show also throws.
        QTest::newRow("no msg on failure") << "{'ret':500}";
        QTest::newRow("ret null") << "{'ret':null,'msg':'x'}";
    }

    void replyRuleMissingMemberEndsSilently()
    {
        QFETCH(QString, reply);
        QVERIFY_THROWS_EXCEPTION(ReplyError, ReplyOk(parsed(reply)));
        QVERIFY(m_shown.isEmpty());
    }

    void numericReplyRule_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("retAsNumber");
        QTest::addColumn<bool>("passes");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("numbers") << "{'ret':200,'data':{'code':200}}" << true << true << QStringList();
        // With retAsNumber set, 200 written as text fails for both ret and code.
        QTest::newRow("text code fails")
            << "{'ret':200,'data':{'code':'200','msg':'m'}}" << true << false << QStringList{"m"};
        QTest::newRow("text ret fails")
            << "{'ret':'200','msg':'r','data':{'code':200}}" << true << false << QStringList{"r"};
        // With retAsNumber false, ret may be the text 200.
        QTest::newRow("text ret read as text")
            << "{'ret':'200','data':{'code':200}}" << false << true << QStringList();
        // Unlike ReplyOk, missing members do not throw: a missing ret shows a fixed fallback
        // message, and a missing code or data shows an empty message.
        QTest::newRow("no ret, no msg") << "{'data':{'code':200}}" << true << false
                                        << QStringList{"网络开小差啦！请换电脑测试一下，是不是网络不好用！"};
        QTest::newRow("no code, no msg") << "{'ret':200,'data':{}}" << true << false << QStringList{""};
        QTest::newRow("no data") << "{'ret':200}" << true << false << QStringList{""};
    }

    void numericReplyRule()
    {
        QFETCH(QString, reply);
        QFETCH(bool, retAsNumber);
        QFETCH(bool, passes);
        QFETCH(QStringList, shown);
        QCOMPARE(ReplyOkNumeric(parsed(reply), retAsNumber), passes);
        QCOMPARE(m_shown, shown);
    }

    void loadJsonset_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<int>("num_dj");
        QTest::addColumn<int>("num_sl");
        QTest::addColumn<int>("num_je");
        QTest::addColumn<QString>("djformat");
        QTest::addColumn<QString>("slformat");
        // The price and quantity formats are #0. followed by one zero per decimal: 3 gives #0.000
        // and 0 gives #0. with nothing after the point.
        QTest::newRow("all given") << "{'mainset':{'num_dj':3,'num_sl':1,'num_je':4}}" << 3 << 1 << 4
                                   << "#0.000"
                                   << "#0.0";
        QTest::newRow("num_dj 0") << "{'mainset':{'num_dj':0,'num_sl':2,'num_je':2}}" << 0 << 2 << 2 << "#0."
                                  << "#0.00";
        QTest::newRow("num_dj 4") << "{'mainset':{'num_dj':4}}" << 4 << 2 << 2 << "#0.0000"
                                  << "#0.00";
        // Only numbers are taken: a text '3' or a Boolean leaves the default 2, while 3.0 counts
        // as 3.
        QTest::newRow("num_dj text") << "{'mainset':{'num_dj':'3','num_sl':3}}" << 2 << 3 << 2 << "#0.00"
                                     << "#0.000";
        QTest::newRow("num_sl Boolean") << "{'mainset':{'num_dj':1,'num_sl':true}}" << 1 << 2 << 2 << "#0.0"
                                        << "#0.00";
        QTest::newRow("num_dj whole float") << "{'mainset':{'num_dj':3.0}}" << 3 << 2 << 2 << "#0.000"
                                            << "#0.00";
        // A missing member, or a missing or non-object mainset, leaves those counts at 2.
        QTest::newRow("num_dj missing") << "{'mainset':{'num_sl':0}}" << 2 << 0 << 2 << "#0.00"
                                        << "#0.";
        QTest::newRow("no mainset") << "{'spbase':{}}" << 2 << 2 << 2 << "#0.00"
                                    << "#0.00";
        QTest::newRow("mainset not an object") << "{'mainset':[1]}" << 2 << 2 << 2 << "#0.00"
                                               << "#0.00";
    }

    void loadJsonset()
    {
        QFETCH(QString, tree);
        Tf_data data;
        // LoadJsonset fills the counts and keeps the whole tree; SetDisplayFormats then derives
        // djformat and slformat from the counts, so it must run after.
        LoadJsonset(parsed(tree));
        SetDisplayFormats();
        QTEST(sysmain.num_dj, "num_dj");
        QTEST(sysmain.num_sl, "num_sl");
        QTEST(sysmain.num_je, "num_je");
        QTEST(sysmain.djformat, "djformat");
        QTEST(sysmain.slformat, "slformat");
        // The stored tree dumps exactly as the input, unknown sections included.
        QCOMPARE(json::dump(sysmain.jsonset), json::dump(parsed(tree)));
    }

    void loadJsonsetRefusesNonObject()
    {
        // Only an object is accepted as the root; an array or a string throws ReplyError.
        QVERIFY_THROWS_EXCEPTION(ReplyError, LoadJsonset(json::parse(QString("[]"))));
        QVERIFY_THROWS_EXCEPTION(ReplyError, LoadJsonset(json::parse(QString("\"x\""))));
    }

    void treeReaders()
    {
        LoadJsonset(parsed(QString("{'spbase':{'b_spother1':{'title':'颜色','visible':false},"
                                   "'b_spother2':{'title':'','visible':true},"
                                   "'b_spother3':{'title':7,'visible':'1'},'b_spno':{}}}")));
        QVERIFY(JsonsetHasSection("spbase"));
        QVERIFY(!JsonsetHasSection("ruku"));
        QVERIFY(JsonsetHasMember("spbase", "b_spno"));
        QVERIFY(!JsonsetHasMember("ruku", "fother1"));
        // JsonsetTitle gives the title only when it is a string; a number, a missing title or a
        // missing section all give empty text.
        QCOMPARE(JsonsetTitle("spbase", "b_spother1"), QString("颜色"));
        QCOMPARE(JsonsetTitle("spbase", "b_spother2"), QString(""));
        QCOMPARE(JsonsetTitle("spbase", "b_spother3"), QString(""));
        QCOMPARE(JsonsetTitle("spbase", "b_spno"), QString(""));
        QCOMPARE(JsonsetTitle("ruku", "fother1"), QString(""));
        // JsonsetVisible returns the stored Boolean; a text '1' or a missing section falls back to
        // the default argument.
        QCOMPARE(JsonsetVisible("spbase", "b_spother1"), false);
        QCOMPARE(JsonsetVisible("spbase", "b_spother2", false), true);
        QCOMPARE(JsonsetVisible("spbase", "b_spother3", false), false);
        QCOMPARE(JsonsetVisible("money", "mother1", true), true);
    }

    void saveTree_data()
    {
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("jsonstr");
        // mainset as JsonsetReplaceMainset writes it when every count is 2.
        const QString mainset =
            "'mainset':{'num_dj':2,'num_sl':2,'num_je':2,'sys_djformat':'#0.00','sys_slformat':'#0.00'}";
        // Once quoted runs, the title of b_spother3 holds an escaped double quote, so the rows
        // also check that a quote inside a title comes back escaped in jsonstr.
        const QString spbase = "'spbase':{'b_spother1':{'title':'颜色','visible':true},"
                               "'b_spother2':{'title':'','visible':false},"
                               "'b_spother3':{'title':'a\\'b','visible':true},"
                               "'b_spno':{'title':'货号','visible':true}}";
        // The sections JsonsetAddMissing appends when absent: each member has an empty title and
        // visible true, except b_spno, which carries its own title.
        const QString defaultRuku =
            "'ruku':{'fother1':{'title':'','visible':true},"
            "'fother2':{'title':'','visible':true},'fother3':{'title':'','visible':true}}";
        const QString defaultSpbase = "'spbase':{'b_spother1':{'title':'','visible':true},"
                                      "'b_spother2':{'title':'','visible':true},"
                                      "'b_spother3':{'title':'','visible':true},"
                                      "'b_spno':{'title':'货号','visible':true}}";
        const QString money = "'money':{'mother1':{'title':'经手人','visible':true}}";

        // A section already present stays untouched, and missing ones go after all existing
        // members in the order they were added, ruku first.
        QTest::newRow("inbound without ruku") << "{" + mainset + "," + spbase + "}"
                                              << "inbound"
                                              << "{" + mainset + "," + spbase + "," + defaultRuku + "}";
        QTest::newRow("inbound without ruku and spbase")
            << "{" + mainset + "," + money + "}"
            << "inbound"
            << "{" + mainset + "," + money + "," + defaultRuku + "," + defaultSpbase + "}";
        // Members the code does not know, even nested nulls, survive and keep their place.
        QTest::newRow("inbound keeps unknown members")
            << "{'later':[1,{'b':null}]," + mainset + "}"
            << "inbound"
            << "{'later':[1,{'b':null}]," + mainset + "," + defaultRuku + "," + defaultSpbase + "}";
        // mainset is rewritten where it stands with exactly five members in a fixed order; extra
        // is dropped and num_sl 1 gives the format #0.0.
        QTest::newRow("general drops extra mainset member")
            << "{'spbase':{},'mainset':{'extra':'x','num_je':3,'num_dj':2,'num_sl':1},'money':{}}"
            << "general"
            << "{'spbase':{},'mainset':{'num_dj':2,'num_sl':1,'num_je':3,'sys_djformat':'#0.00',"
               "'sys_slformat':'#0.0'},'money':{}}";
        // The text '3' is not a number, so num_dj is written as 2; num_je is missing and also
        // becomes 2, and num_sl 0 gives #0.
        QTest::newRow("general writes num_je as read")
            << "{'money':{},'mainset':{'num_dj':'3','num_sl':0}}"
            << "general"
            << "{'money':{},'mainset':{'num_dj':2,'num_sl':0,'num_je':2,'sys_djformat':'#0.00','sys_slformat'"
               ":'#0.'}}";
        // Without mainset, the rewritten one is appended at the end.
        QTest::newRow("general without mainset appends it") << "{" + money + "}"
                                                            << "general"
                                                            << "{" + money + "," + mainset + "}";
        // JsonsetWrite replaces the title and visible of members that exist, leaving other members
        // and sections as they were.
        QTest::newRow("write in place") << "{" + spbase + "," + money + "}"
                                        << "write"
                                        << "{'spbase':{'b_spother1':{'title':'颜色','visible':true},"
                                           "'b_spother2':{'title':'尺寸 \\'大\\'','visible':true},"
                                           "'b_spother3':{'title':'a\\'b','visible':true},"
                                           "'b_spno':{'title':'货号','visible':false}}," +
                                               money + "}";
        const QString spother = "{'title':'颜色','visible':true}";
        const QString written2 = "'b_spother2':{'title':'尺寸 \\'大\\'','visible':true}";
        const QString writtenNo = "'b_spno':{'title':'货号','visible':false}";
        // Missing members are inserted by their place in the known member order: b_spother2
        // between b_spother1 and b_spother3, b_spno after b_spother3.
        QTest::newRow("write adds a member in table order")
            << "{'spbase':{'b_spother1':" + spother + ",'b_spother3':" + spother + "}}"
            << "write"
            << "{'spbase':{'b_spother1':" + spother + "," + written2 + ",'b_spother3':" + spother + "," +
                   writtenNo + "}}";
        // The insert goes right before the next known member present, b_spno, after unknown
        // members ahead of it; b_spno is then overwritten in place.
        QTest::newRow("write adds before the next member, past unknown ones")
            << "{'spbase':{'extra':1,'b_spno':{'title':'x','visible':true},'later':2}}"
            << "write"
            << "{'spbase':{'extra':1," + written2 + "," + writtenNo + ",'later':2}}";
        // With no known member after it, the new member goes at the end, after unknown ones.
        QTest::newRow("write adds at the end when no later member is there")
            << "{'spbase':{'b_spother1':" + spother + ",'extra':1}}"
            << "write"
            << "{'spbase':{'b_spother1':" + spother + ",'extra':1," + written2 + "," + writtenNo + "}}";
    }

    void saveTree()
    {
        QFETCH(QString, tree);
        QFETCH(QString, action);
        QFETCH(QString, jsonstr);
        Tf_data data;
        // The token and the fixed clock feed the last two save fields; t is 1714536000, as in
        // unixTimeStr.
        sysmain.token = "tok123";
        Clock::setFixed(QDateTime(QDate(2024, 5, 1), QTime(12, 0)));
        LoadJsonset(parsed(tree));
        SetDisplayFormats();
        if (action == "inbound") {
            JsonsetAddMissing("ruku");
            JsonsetAddMissing("spbase");
        } else if (action == "general") {
            JsonsetReplaceMainset();
        } else {
            // A title with double quotes checks escaping in the dumped text.
            JsonsetWrite("spbase", "b_spother2", "尺寸 \"大\"", true);
            JsonsetWrite("spbase", "b_spno", "货号", false);
        }
        // The fields are the target name, the tree dumped without spaces, the token and the time,
        // in that order.
        const QStringList fields = JsonsetSaveFields();
        QCOMPARE(fields, QStringList({"s=wkuser.jsonset", "jsonstr=" + quoted(jsonstr), "token=tok123",
                                      "t=1714536000"}));
    }

    void writeMakesMissingPartsObjects()
    {
        // A section that is not an object, and a member that is not an object, are each replaced
        // by an object holding title and visible.
        LoadJsonset(parsed(QString("{'ruku':5,'chuku':{'fother1':'x'}}")));
        JsonsetWrite("ruku", "fother1", "批次", true);
        JsonsetWrite("chuku", "fother1", "", false);
        QCOMPARE(json::dump(sysmain.jsonset), quoted("{'ruku':{'fother1':{'title':'批次','visible':true}},"
                                                     "'chuku':{'fother1':{'title':'','visible':false}}}"));
    }

    void rights_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("rights");
        // SplitRights splits on commas and trims nothing; an empty text gives an empty list, not
        // one empty code.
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
        // HasRight reads sysmain.sauth, so the list is stored there first.
        sysmain.sauth = SplitRights(text);
        // HasRight matches codes exactly, so ' 1' does not grant 1.
        QCOMPARE(HasRight("1"), rights.contains("1"));
    }

private:
    // Recreated in each init so every test gets an empty folder; reset deletes the previous one.
    QScopedPointer<QTemporaryDir> m_dir;
    // Filled by the sink set in init and cleared at the start of each test.
    QStringList m_shown;
};

QTEST_GUILESS_MAIN(TestUData)
#include "tst_u_data.moc"
