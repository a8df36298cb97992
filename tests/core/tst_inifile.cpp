/*
 * Checks IniFile against files in one temporary folder: reads that fall back to a default, writes
 * that edit lines in place, section and key names that ignore case, number and boolean parsing,
 * and a size bound past which a file reads as empty. Each test names its own file, and put and
 * contents write and read raw bytes around the object so each test can state the exact file
 * contents. Several tests build a second IniFile on the same path to check what was stored, not
 * only what one object remembers.
 */
#include "platform/core/inifile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace {
QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed open records the failure and returns from put only; the calling test goes on and fails
// on its own checks.
void put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}
} // namespace

class TestIniFile : public QObject
{
    Q_OBJECT

private slots:
    void init() { QVERIFY(m_dir.isValid()); }

    void createdOnFirstWriteOnly()
    {
        const QString path = m_dir.filePath("created.ini");
        IniFile ini(path);
        // Reading neither creates the file nor reports the section, so the file appears only at
        // the first write below.
        QCOMPARE(ini.readString("myset", "font", "default"), QString("default"));
        QVERIFY(!ini.sectionExists("myset"));
        QVERIFY(!QFile::exists(path));

        QVERIFY(ini.writeString("myset", "font", "宋体"));
        QCOMPARE(contents(path), QByteArray("[myset]\nfont=宋体\n"));
    }

    void namesIgnoreCase()
    {
        const QString path = m_dir.filePath("case.ini");
        put(path, "[MySet]\nPerPage=50\n");
        IniFile ini(path);
        QCOMPARE(ini.readString("myset", "perpage", "20"), QString("50"));
        QVERIFY(ini.sectionExists("MYSET"));

        // Writing through another spelling changes the existing line, keeping its spelling.
        QVERIFY(ini.writeString("MYSET", "PERPAGE", "30"));
        QCOMPARE(contents(path), QByteArray("[MySet]\nPerPage=30\n"));
    }

    void keysAreNotEscaped()
    {
        const QString path = m_dir.filePath("default.ini");
        IniFile ini(path);
        QVERIFY(ini.writeString("dbg_list", "(Default)", "a b;c"));
        QCOMPARE(contents(path), QByteArray("[dbg_list]\n(Default)=a b;c\n"));
        // A fresh object reads it back, so the key with parentheses and the value with blanks and
        // a semicolon pass through the file unchanged.
        QCOMPARE(IniFile(path).readString("dbg_list", "(Default)", ""), QString("a b;c"));
    }

    void readInteger_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("decimal") << QByteArray("15") << 15;
        QTest::newRow("negative") << QByteArray("-3") << -3;
        QTest::newRow("blanks around") << QByteArray("  7 ") << 7;
        // Both $ and 0x mark hexadecimal: $1F is 31, 0x10 is 16.
        QTest::newRow("hex dollar") << QByteArray("$1F") << 31;
        QTest::newRow("hex 0x") << QByteArray("0x10") << 16;
        QTest::newRow("text") << QByteArray("abc") << -1;
        QTest::newRow("empty") << QByteArray("") << -1;
        QTest::newRow("fraction") << QByteArray("1.5") << -1;
        // 99999999999 exceeds 2147483647, the largest int, so it reads as the default -1 like
        // text, an empty value or a fraction.
        QTest::newRow("too large") << QByteArray("99999999999") << -1;
    }

    void readInteger()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        const QString path = m_dir.filePath("int.ini");
        put(path, "[s]\nk=" + value + "\n");
        QCOMPARE(IniFile(path).readInteger("s", "k", -1), expected);
    }

    void readBool_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("1") << QByteArray("1") << false << true;
        QTest::newRow("0") << QByteArray("0") << true << false;
        QTest::newRow("any non-zero") << QByteArray("-2") << false << true;
        // The default is false here, so this row shows only that True is not read as true; the
        // next row shows text keeps the default.
        QTest::newRow("True is not a number") << QByteArray("True") << false << false;
        QTest::newRow("text keeps default") << QByteArray("yes") << true << true;
    }

    void readBool()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        const QString path = m_dir.filePath("bool.ini");
        put(path, "[s]\nk=" + value + "\n");
        QCOMPARE(IniFile(path).readBool("s", "k", defaultValue), expected);
    }

    void booleansWrittenAsDigits()
    {
        const QString path = m_dir.filePath("bools.ini");
        IniFile ini(path);
        QVERIFY(ini.writeBool("login", "ispwd", true));
        QVERIFY(ini.writeBool("myset", "frmbig", false));
        QVERIFY(ini.writeInteger("myset", "fontsize", 12));
        // Sections appear in the order first written, and booleans as 1 and 0.
        QCOMPARE(contents(path), QByteArray("[login]\nispwd=1\n[myset]\nfrmbig=0\nfontsize=12\n"));
    }

    void keepsLinesCommentsAndOrder()
    {
        const QString path = m_dir.filePath("order.ini");
        put(path, "\xEF\xBB\xBF; kept\r\n[sys]\r\nqd=pc\r\n\r\n[myset]\r\n# note\r\nfont=default\r\nstray "
                  "line\r\n");
        IniFile ini(path);
        QVERIFY(ini.writeString("sys", "extra", "x"));
        QVERIFY(ini.writeString("myset", "font", "黑体"));
        QVERIFY(ini.writeString("login", "u", "ZGVtbw=="));
        // The new key goes after the section's last key line, before its blank line; new lines
        // take the file's CRLF ends, and the leading bytes, comments and the stray line stay.
        QCOMPARE(contents(path),
                 QByteArray("\xEF\xBB\xBF; kept\r\n[sys]\r\nqd=pc\r\nextra=x\r\n\r\n[myset]\r\n"
                            "# note\r\nfont=黑体\r\nstray line\r\n[login]\r\nu=ZGVtbw==\r\n"));
        QCOMPARE(ini.readSection("sys"), QStringList({"qd", "extra"}));
        // The stray line without = stays in the file but is not listed as a value.
        QCOMPARE(ini.readSectionValues("myset"), QStringList({"font=黑体"}));
    }

    void emptyValueIsNotMissing()
    {
        const QString path = m_dir.filePath("empty.ini");
        put(path, "[login]\np=\n");
        // An empty value is returned as it is, not replaced by the fallback.
        QCOMPARE(IniFile(path).readString("login", "p", "fallback"), QString());
    }

    void eraseSection()
    {
        const QString path = m_dir.filePath("erase.ini");
        put(path, "[a]\nx=1\n[grid]\nc1=10\nc2=20\n[b]\ny=2\n");
        IniFile ini(path);
        // Erased through another spelling; only that header and its two keys go, the sections
        // around it stay.
        QVERIFY(ini.eraseSection("GRID"));
        QCOMPARE(contents(path), QByteArray("[a]\nx=1\n[b]\ny=2\n"));
        QVERIFY(!ini.sectionExists("grid"));
        QVERIFY(ini.readSection("grid").isEmpty());
    }

    void lineBreaksCannotAddKeys()
    {
        const QString path = m_dir.filePath("breaks.ini");
        IniFile ini(path);
        // The value carries a section header and a key after line breaks; the checks show neither
        // became a line of its own.
        QVERIFY(ini.writeString("myset", "font", "x\n[login]\r\nispwd=1"));
        QVERIFY(!ini.sectionExists("login"));
        QCOMPARE(ini.readSection("myset"), QStringList({"font"}));
    }

    void seesWritesOfAnotherObject()
    {
        const QString path = m_dir.filePath("shared.ini");
        IniFile reader(path);
        QCOMPARE(reader.readString("g", "k", "none"), QString("none"));
        IniFile writer(path);
        QVERIFY(writer.writeString("g", "k", "written"));
        // The reader's first read came before the file existed, yet it sees the later write, so it
        // does not serve an old copy.
        QCOMPARE(reader.readString("g", "k", "none"), QString("written"));
    }

    void oversizeFileReadsAsEmpty_data()
    {
        QTest::addColumn<QString>("target"); // the file the settings file links to, or none
        QTest::addColumn<qint64>("padding"); // bytes of comment after the key
        QTest::addColumn<bool>("read");
        // Byte count of the text before the padding, so the file is exactly MaxFileSize long in
        // the row at the bound and one byte more in the row before it.
        const qint64 keyLines = QByteArray("[myset]\nfont=宋体\n;").size();
        // A link to /dev/zero has no end; the read must stop at the bound and see no section.
        QTest::newRow("a link to an endless device") << "/dev/zero" << qint64(0) << false;
        QTest::newRow("a byte past the bound") << "" << IniFile::MaxFileSize - keyLines + 1 << false;
        QTest::newRow("at the bound") << "" << IniFile::MaxFileSize - keyLines << true;
    }

    void oversizeFileReadsAsEmpty()
    {
        QFETCH(QString, target);
        QFETCH(qint64, padding);
        QFETCH(bool, read);
        const QString path = m_dir.filePath("hdd_set.ini");
        // QFile::link fails on an existing name and put would write through a link left by the row
        // before, so each row starts without the file.
        QFile::remove(path);
        if (target.isEmpty())
            put(path, "[myset]\nfont=宋体\n;" + QByteArray(padding, 'x'));
        else
            QVERIFY(QFile::link(target, path));
        const IniFile ini(path);
        QCOMPARE(ini.readString("myset", "font", "default"), read ? QString("宋体") : QString("default"));
        QCOMPARE(ini.sectionExists("myset"), read);
    }

    void failedWriteReportsFalse()
    {
        // The folder does not exist, so the write cannot create the file.
        IniFile ini(m_dir.filePath("missing-folder/x.ini"));
        QVERIFY(!ini.writeString("s", "k", "v"));
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
