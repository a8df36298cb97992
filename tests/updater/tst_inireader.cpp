/*
 * Tests IniReader's lookup of one key in one section. Data-driven rows write a file into a
 * temporary folder and compare whether a value is found and what it is; further cases cover a
 * missing file and the reader's size bound, including a link to an endless device. The file is
 * always named sys_sys.ini, as the updater reads it.
 */
#include "inireader.h"

#include <QTemporaryDir>
#include <QtTest>

#include <optional>

class TestIniReader : public QObject
{
    Q_OBJECT

private slots:
    void value_data();
    void value();
    void missingFile();
    void oversizeFile_data();
    void oversizeFile();
};

void TestIniReader::value_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<bool>("present");
    QTest::addColumn<QString>("value");

    // Columns: raw file bytes, the section and key asked for, whether a value must be found, and
    // the expected value when it is.
    QTest::newRow("plain") << QByteArray("[sys]\ndurl=http://a/\n") << "sys"
                           << "durl" << true << "http://a/";
    QTest::newRow("names ignore case") << QByteArray("[SYS]\nDURL=x\n") << "Sys"
                                       << "dUrl" << true << "x";
    QTest::newRow("blanks trimmed, CRLF") << QByteArray("  [ sys ] \r\n  durl =  x y  \r\n") << "sys"
                                          << "durl" << true << "x y";
    // An empty value still counts as found: the optional holds "", unlike a missing key.
    QTest::newRow("empty value is present") << QByteArray("[sys]\ndurl=\n") << "sys"
                                            << "durl" << true << "";
    // Only the first '=' splits name from value; later ones stay in the value.
    QTest::newRow("value keeps its '='") << QByteArray("[sys]\ndurl=http://a/?b=c\n") << "sys"
                                         << "durl" << true << "http://a/?b=c";
    QTest::newRow("first key wins") << QByteArray("[sys]\ndurl=1\ndurl=2\n") << "sys"
                                    << "durl" << true << "1";
    // Only the first [sys] section is searched, so a durl under a later repeat of [sys] is not
    // found.
    QTest::newRow("first section wins") << QByteArray("[sys]\na=1\n[other]\n[sys]\ndurl=2\n") << "sys"
                                        << "durl" << false << "";
    QTest::newRow("other section") << QByteArray("[other]\ndurl=x\n") << "sys"
                                   << "durl" << false << "";
    QTest::newRow("before any section") << QByteArray("durl=x\n[sys]\n") << "sys"
                                        << "durl" << false << "";
    QTest::newRow("comment") << QByteArray("[sys]\n;durl=x\n") << "sys"
                             << "durl" << false << "";
    // The UTF-8 byte order mark before the first header must not stop "[sys]" from matching, and
    // the value is decoded as UTF-8.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF[sys]\nname=升级\n") << "sys"
                                    << "name" << true << QStringLiteral("升级");
}

void TestIniReader::value()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(bool, present);
    QFETCH(QString, value);

    QTemporaryDir dir;
    QFile file(dir.filePath("sys_sys.ini"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();

    // has_value() separates an absent key from an empty value.
    const std::optional<QString> found = IniReader(file.fileName()).value(section, key);
    QCOMPARE(found.has_value(), present);
    if (present)
        QCOMPARE(*found, value);
}

void TestIniReader::missingFile()
{
    QTemporaryDir dir;
    // A missing file gives no value rather than an error.
    QVERIFY(!IniReader(dir.filePath("sys_sys.ini")).value("sys", "durl"));
}

void TestIniReader::oversizeFile_data()
{
    QTest::addColumn<QString>("target"); // the file sys_sys.ini links to, or none
    QTest::addColumn<qint64>("padding"); // bytes of comment after the key
    QTest::addColumn<bool>("present");
    // The written file is these 22 bytes plus `padding` bytes of 'x' that continue the ';' comment
    // line, so "at the bound" makes it exactly MaxFileSize bytes and one more byte crosses the
    // bound.
    const qint64 keyLines = QByteArray("[sys]\ndurl=http://a/\n;").size();
    // /dev/zero never ends; the reader must give up with no value instead of reading forever.
    QTest::newRow("a link to an endless device") << "/dev/zero" << qint64(0) << false;
    QTest::newRow("a byte past the bound") << "" << IniReader::MaxFileSize - keyLines + 1 << false;
    QTest::newRow("at the bound") << "" << IniReader::MaxFileSize - keyLines << true;
}

void TestIniReader::oversizeFile()
{
    QFETCH(QString, target);
    QFETCH(qint64, padding);
    QFETCH(bool, present);
    QTemporaryDir dir;
    const QString path = dir.filePath("sys_sys.ini");
    if (target.isEmpty()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[sys]\ndurl=http://a/\n;" + QByteArray(padding, 'x'));
    } else {
        // On Unix QFile::link makes a symbolic link, so the reader opens the device through the
        // ini file's name.
        QVERIFY(QFile::link(target, path));
    }
    QCOMPARE(IniReader(path).value("sys", "durl").has_value(), present);
}

QTEST_APPLESS_MAIN(TestIniReader)
#include "tst_inireader.moc"
