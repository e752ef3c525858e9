#include "clubError.h"
#include "gbk.h"
#include "iniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// connect.ini as the four programs share it.
class TestIniFile : public QObject
{
    Q_OBJECT
private slots:
    void reads_data();
    void reads();
    void absentFileGivesDefault();
    void writeKeepsOtherLines();
    void writeAddsSectionAndOwnerOnlyFile();
    void writeSeveralKeysInOneStep();
    void utf8WithBom();
    void unwritableFileRaises();
    void longValueIsCut();

private:
    QString writeFile(const QByteArray &bytes);
    QTemporaryDir m_dir;
};

QString TestIniFile::writeFile(const QByteArray &bytes)
{
    static int n = 0;
    const QString path = m_dir.filePath(QStringLiteral("connect%1.ini").arg(++n));
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

void TestIniFile::reads_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("defaultValue");
    QTest::addColumn<QString>("expected");

    const QByteArray base = "[connect]\r\nautocj=1\r\nautolp=\r\n  FLC = 2  \r\n"
                            "connectstring=Provider=SQLite;Data Source=club.db\r\n"
                            "[other]\r\nfsb=9\r\n";
    QTest::newRow("present") << base << "autocj" << "x" << "1";
    QTest::newRow("absent key gives the default") << base << "zbxbtime" << "22:00:00" << "22:00:00";
    QTest::newRow("empty value is empty, not the default") << base << "autolp" << "x" << "";
    QTest::newRow("names without regard to case, value trimmed") << base << "flc" << "" << "2";
    QTest::newRow("value after the first =") << base << "CONNECTSTRING" << "" << "Provider=SQLite;Data Source=club.db";
    QTest::newRow("key of another section") << base << "fsb" << "none" << "none";
    QTest::newRow("GBK value") << (QByteArray("[Connect]\nsmsqm=") + gbk::encode(QStringLiteral("【足浴会所】")) + "\n")
                               << "smsqm" << "" << QStringLiteral("【足浴会所】");
    QTest::newRow("section with blanks, comment lines") << QByteArray("; settings\n [ connect ] \n;autocj=0\nautocj=1\n")
                                                        << "autocj" << "" << "1";
}

void TestIniFile::reads()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    QFETCH(QString, expected);
    QCOMPARE(IniFile(writeFile(file)).read(QStringLiteral("connect"), key, defaultValue), expected);
}

void TestIniFile::absentFileGivesDefault()
{
    const IniFile ini(m_dir.filePath(QStringLiteral("missing.ini")));
    QCOMPARE(ini.read(QStringLiteral("connect"), QStringLiteral("zbsbtime"), QStringLiteral("12:00:00")), QStringLiteral("12:00:00"));
    QVERIFY(ini.read(QStringLiteral("connect"), QStringLiteral("connectstring")).isEmpty());
}

void TestIniFile::writeKeepsOtherLines()
{
    const QByteArray before = "; shared by the club's programs\r\n[connect]\r\nconnectstring=Provider=SQLite;Data Source=club.db\r\n"
                              "flc=2\r\nfdate=2026-12-01\r\n\r\n[boards]\r\nx=1\r\n";
    const QString path = writeFile(before);
    const IniFile ini(path);
    ini.write(QStringLiteral("connect"), QStringLiteral("FDATE"), QStringLiteral("2026-12-12"));
    ini.write(QStringLiteral("connect"), QStringLiteral("smsqm"), QStringLiteral("签名"));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray after = f.readAll();
    QCOMPARE(after, QByteArray("; shared by the club's programs\r\n[connect]\r\nconnectstring=Provider=SQLite;Data Source=club.db\r\n"
                               "flc=2\r\nFDATE=2026-12-12\r\nsmsqm=") + gbk::encode(QStringLiteral("签名"))
                 + "\r\n\r\n[boards]\r\nx=1\r\n");
    QCOMPARE(ini.read(QStringLiteral("connect"), QStringLiteral("smsqm")), QStringLiteral("签名"));
}

void TestIniFile::writeAddsSectionAndOwnerOnlyFile()
{
    const QString path = m_dir.filePath(QStringLiteral("new.ini"));
    IniFile(path).write(QStringLiteral("connect"), QStringLiteral("autocj"), QStringLiteral("1"));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QCOMPARE(f.readAll(), QByteArray("[connect]\r\nautocj=1\r\n"));
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                         | QFileDevice::WriteOther),
             QFileDevice::Permissions());
}

void TestIniFile::writeSeveralKeysInOneStep()
{
    const QString path = writeFile("[connect]\nconnectstring=Provider=SQLite;Data Source=club.db\nautocj=0\n"
                                   "; kept\n\n[smsgate]\nsmsuser=u\n");
    const IniFile ini(path);
    ini.write(QStringLiteral("connect"), {{QStringLiteral("autocj"), QStringLiteral("1")},
                                          {QStringLiteral("fdate"), QStringLiteral("2026-12-12")},
                                          {QStringLiteral("ftqxd"), QStringLiteral("5")},
                                          {QStringLiteral("FDATE"), QStringLiteral("2026-12-19")}});
    ini.write(QStringLiteral("boards"), {{QStringLiteral("a"), QStringLiteral("1")}, {QStringLiteral("b"), QStringLiteral("二")}});
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    // new keys after the section's last line, in their order; a key given twice keeps the last value
    QCOMPARE(f.readAll(), QByteArray("[connect]\nconnectstring=Provider=SQLite;Data Source=club.db\nautocj=1\n"
                                     "; kept\nFDATE=2026-12-19\nftqxd=5\n\n[smsgate]\nsmsuser=u\n[boards]\na=1\nb=")
                 + gbk::encode(QStringLiteral("二")) + "\n");
}

void TestIniFile::utf8WithBom()
{
    const QString path = writeFile(QByteArray("\xEF\xBB\xBF[connect]\nflc=") + QStringLiteral("二楼").toUtf8() + "\n");
    const IniFile ini(path);
    QCOMPARE(ini.read(QStringLiteral("connect"), QStringLiteral("flc")), QStringLiteral("二楼"));
    ini.write(QStringLiteral("connect"), QStringLiteral("fsb"), QStringLiteral("吧台"));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF[connect]\nflc=") + QStringLiteral("二楼").toUtf8() + "\nfsb="
                              + QStringLiteral("吧台").toUtf8() + "\n");
}

void TestIniFile::unwritableFileRaises()
{
    const QString path = m_dir.filePath(QStringLiteral("no/such/folder/connect.ini"));
    try {
        IniFile(path).write(QStringLiteral("connect"), QStringLiteral("fdate"), QStringLiteral("2026-12-12"));
        QFAIL("no error raised");
    } catch (const ClubError &e) {
        QCOMPARE(e.message(), QStringLiteral("Unable to write to ") + path);
    }
}

void TestIniFile::longValueIsCut()
{
    const QByteArray value(3000, 'a');
    const QString path = writeFile("[connect]\nconnectstring=" + value + "\n");
    QCOMPARE(IniFile(path).read(QStringLiteral("connect"), QStringLiteral("connectstring")).size(), 2047);
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
