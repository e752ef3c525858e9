/*
 * Tests IniFile, which reads and writes keys of named sections in the shared connect.ini. Reads
 * match section and key names without regard to case and trim blanks; they return the default only
 * when the file or the key is absent. Writes change only the lines they must and keep the file's
 * comments, line ends, other sections and encoding (GBK, or UTF-8 with or without a byte-order
 * mark), and also its owner and mode. Failed writes raise an IniWriteError that carries a Chinese
 * notice for the operator. Several tests fork a child that writes as another user; those that need
 * the superuser skip otherwise.
 */
#include "asPlainUser.h"
#include "clubError.h"
#include "fullDisk.h"
#include "gbk.h"
#include "iniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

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
    void utf8WithoutBom_data();
    void utf8WithoutBom();
    void utf8Values_data();
    void utf8Values();
    void gbkStaysGbk_data();
    void gbkStaysGbk();
    void unwritableFileRaises();
    void fileWritableInFolderThatIsNot();
    void longValueIsCut();
    void writeKeepsOwnerAndMode_data();
    void writeKeepsOwnerAndMode();
    void fullDiskLeavesTheFile_data();
    void fullDiskLeavesTheFile();

private:
    // Writes the bytes to a new file, connect<n>.ini, in m_dir. The static counter gives every
    // call, across all tests and data rows, its own name, so no case reads a file that another
    // case changed.
    QString writeFile(const QByteArray &bytes);
    // Lives as long as the test object, so every file that writeFile makes is removed after the
    // last test.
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

    // The base file has CRLF line ends, blanks around a key, an empty value, a value that itself
    // holds '=', and a second section with a key that connect lacks.
    const QByteArray base = "[connect]\r\nautocj=1\r\nautolp=\r\n  FLC = 2  \r\n"
                            "connectstring=Provider=SQLite;Data Source=club.db\r\n"
                            "[other]\r\nfsb=9\r\n";
    QTest::newRow("present") << base << "autocj" << "x" << "1";
    QTest::newRow("absent key gives the default") << base << "zbxbtime" << "22:00:00" << "22:00:00";
    QTest::newRow("empty value is empty, not the default") << base << "autolp" << "x" << "";
    QTest::newRow("names without regard to case, value trimmed") << base << "flc" << "" << "2";
    // Only the first '=' splits the key from the value, so the connection string keeps its own '='
    // signs.
    QTest::newRow("value after the first =") << base << "CONNECTSTRING" << "" << "Provider=SQLite;Data Source=club.db";
    QTest::newRow("key of another section") << base << "fsb" << "none" << "none";
    // The header [Connect] matches connect without regard to case, and the GBK bytes of the value
    // are decoded on read.
    QTest::newRow("GBK value") << (QByteArray("[Connect]\nsmsqm=") + gbk::encode(QStringLiteral("【足浴会所】")) + "\n")
                               << "smsqm" << "" << QStringLiteral("【足浴会所】");
    // Lines starting with ';' are skipped, so the commented autocj=0 does not count, and the
    // blanks inside and around the brackets are ignored.
    QTest::newRow("section with blanks, comment lines") << QByteArray("; settings\n [ connect ] \n;autocj=0\nautocj=1\n")
                                                        << "autocj" << "" << "1";
}

void TestIniFile::reads()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, key);
    QFETCH(QString, defaultValue);
    QFETCH(QString, expected);
    // Every row reads section connect from a fresh file.
    QCOMPARE(IniFile(writeFile(file)).read(QStringLiteral("connect"), key, defaultValue), expected);
}

void TestIniFile::absentFileGivesDefault()
{
    // The file is never made. Reading must not fail, and without a default it gives the empty
    // text.
    const IniFile ini(m_dir.filePath(QStringLiteral("missing.ini")));
    QCOMPARE(ini.read(QStringLiteral("connect"), QStringLiteral("zbsbtime"), QStringLiteral("12:00:00")), QStringLiteral("12:00:00"));
    QVERIFY(ini.read(QStringLiteral("connect"), QStringLiteral("connectstring")).isEmpty());
}

void TestIniFile::writeKeepsOtherLines()
{
    const QByteArray before = "; shared by the club's programs\r\n[connect]\r\nconnectstring=Provider=SQLite;Data Source=club.db\r\n"
                              "flc=2\r\nfdate=2026-12-01\r\n\r\n[boards]\r\nx=1\r\n";
    const QString path = writeFile(before);
    // A mode that differs from what a new file gets, so the final stat shows that the write kept
    // the file's own mode.
    QVERIFY(::chmod(qPrintable(path), 0640) == 0);
    const IniFile ini(path);
    // The key matches fdate without regard to case, and its line is rewritten under the name given
    // here. The CRLF ends, the comment and the [boards] section stay byte for byte.
    ini.write(QStringLiteral("connect"), QStringLiteral("FDATE"), QStringLiteral("2026-12-12"));
    // A new key goes after the section's last key line and before its blank line. Because the file
    // holds ASCII only, the value is written in GBK.
    ini.write(QStringLiteral("connect"), QStringLiteral("smsqm"), QStringLiteral("签名"));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    const QByteArray after = f.readAll();
    QCOMPARE(after, QByteArray("; shared by the club's programs\r\n[connect]\r\nconnectstring=Provider=SQLite;Data Source=club.db\r\n"
                               "flc=2\r\nFDATE=2026-12-12\r\nsmsqm=") + gbk::encode(QStringLiteral("签名"))
                 + "\r\n\r\n[boards]\r\nx=1\r\n");
    QCOMPARE(ini.read(QStringLiteral("connect"), QStringLiteral("smsqm")), QStringLiteral("签名"));
    struct stat st {};
    QVERIFY(::stat(qPrintable(path), &st) == 0);
    QCOMPARE(st.st_mode & 07777, mode_t(0640)); // the file's own mode stays
}

void TestIniFile::writeAddsSectionAndOwnerOnlyFile()
{
    const QString path = m_dir.filePath(QStringLiteral("new.ini"));
    // Neither the file nor the section exists, so the write makes both, with CRLF line ends.
    IniFile(path).write(QStringLiteral("connect"), QStringLiteral("autocj"), QStringLiteral("1"));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QCOMPARE(f.readAll(), QByteArray("[connect]\r\nautocj=1\r\n"));
    // A file the write makes itself has no group or other read or write bits.
    QCOMPARE(QFile::permissions(path) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                         | QFileDevice::WriteOther),
             QFileDevice::Permissions());
}

void TestIniFile::writeSeveralKeysInOneStep()
{
    const QString path = writeFile("[connect]\nconnectstring=Provider=SQLite;Data Source=club.db\nautocj=0\n"
                                   "; kept\n\n[smsgate]\nsmsuser=u\n");
    const IniFile ini(path);
    // The list form applies all pairs in one rewrite. New keys follow the section's last line,
    // which here is the comment, and the repeated key's line takes the name of its last pair.
    ini.write(QStringLiteral("connect"), {{QStringLiteral("autocj"), QStringLiteral("1")},
                                          {QStringLiteral("fdate"), QStringLiteral("2026-12-12")},
                                          {QStringLiteral("ftqxd"), QStringLiteral("5")},
                                          {QStringLiteral("FDATE"), QStringLiteral("2026-12-19")}});
    // A section not in the file is added at its end, with the \n line ends the file already uses.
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
    // A UTF-8 byte-order mark makes the file UTF-8. The read decodes it, and the write keeps the
    // mark and writes the new value as UTF-8.
    const QString path = writeFile(QByteArray("\xEF\xBB\xBF[connect]\nflc=") + QStringLiteral("二楼").toUtf8() + "\n");
    const IniFile ini(path);
    QCOMPARE(ini.read(QStringLiteral("connect"), QStringLiteral("flc")), QStringLiteral("二楼"));
    ini.write(QStringLiteral("connect"), QStringLiteral("fsb"), QStringLiteral("吧台"));
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    QCOMPARE(f.readAll(), QByteArray("\xEF\xBB\xBF[connect]\nflc=") + QStringLiteral("二楼").toUtf8() + "\nfsb="
                              + QStringLiteral("吧台").toUtf8() + "\n");
}

namespace {
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
} // namespace

void TestIniFile::utf8WithoutBom_data()
{
    QTest::addColumn<QByteArray>("newline");
    QTest::newRow("Linux line ends") << QByteArray("\n");
    QTest::newRow("Windows line ends") << QByteArray("\r\n");
}

void TestIniFile::utf8WithoutBom()
{
    // what a Linux editor saves: UTF-8, no byte-order mark
    QFETCH(QByteArray, newline);
    // With no byte-order mark, the encoding must be told from the bytes; both kinds of line end
    // must survive the write unchanged.
    const QByteArray before = "[connect]" + newline + "smsqm=" + QStringLiteral("【泉舍足浴】").toUtf8() + newline + "flc="
        + QStringLiteral("一楼").toUtf8() + newline;
    const QString path = writeFile(before);
    const IniFile ini(path);
    QCOMPARE(ini.read(QStringLiteral("connect"), QStringLiteral("smsqm")), QStringLiteral("【泉舍足浴】"));
    QCOMPARE(ini.read(QStringLiteral("connect"), QStringLiteral("flc")), QStringLiteral("一楼"));
    ini.write(QStringLiteral("connect"), QStringLiteral("fsb"), QStringLiteral("吧台"));
    QCOMPARE(bytesOf(path), before + "fsb=" + QStringLiteral("吧台").toUtf8() + newline);
}

void TestIniFile::utf8Values_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("Chinese") << QStringLiteral("泉舍足浴");
    QTest::newRow("full-width forms only") << QStringLiteral("ＡＢ１２");
    QTest::newRow("Latin letters in a word") << QStringLiteral("Pässwort");
    QTest::newRow("Latin letters and Chinese") << QStringLiteral("Café 一楼");
}

void TestIniFile::utf8Values()
{
    // a UTF-8 file whose only text beyond ASCII is the value
    QFETCH(QString, value);
    // Only the value's bytes show that the file is UTF-8, so even these few characters must be
    // enough to decide.
    const QByteArray before = "[connect]\nsmspwd=" + value.toUtf8() + "\n";
    const QString path = writeFile(before);
    const IniFile ini(path);
    QCOMPARE(ini.read(QStringLiteral("connect"), QStringLiteral("smspwd")), value);
    ini.write(QStringLiteral("connect"), QStringLiteral("fsb"), QStringLiteral("吧台"));
    QCOMPARE(bytesOf(path), before + "fsb=" + QStringLiteral("吧台").toUtf8() + "\n");
}

void TestIniFile::gbkStaysGbk_data()
{
    QTest::addColumn<QString>("value");
    QTest::newRow("GBK bytes that are no UTF-8") << QStringLiteral("【足浴会所】");
    // the GBK bytes of these form valid UTF-8 (Cyrillic, Greek and Latin letters)
    QTest::newRow("GBK bytes that are valid UTF-8") << QStringLiteral("一楼");
    QTest::newRow("GBK bytes valid UTF-8 as a whole, mixed") << QStringLiteral("泉水 雪碧 啤酒");
    QTest::newRow("valid UTF-8 only at the start") << QStringLiteral("一楼吧台");
    QTest::newRow("泉水") << QStringLiteral("泉水");
    QTest::newRow("雪碧") << QStringLiteral("雪碧");
    QTest::newRow("啤酒") << QStringLiteral("啤酒");
    QTest::newRow("reads as a Latin-1 sign alone") << QStringLiteral("楼");
    // one CJK character (両) beside one that is neither Chinese nor a Latin letter in a word
    QTest::newRow("唷颁浮: an Arabic letter beside a CJK one") << QStringLiteral("唷颁浮");
    // four bytes that read as one character beyond the Basic Multilingual Plane
    for (const char *floor : {"皓博", "皓东", "馥华", "皎华", "翊安", "窦长"})
        QTest::newRow(floor) << QString::fromUtf8(floor);
}

void TestIniFile::gbkStaysGbk()
{
    QFETCH(QString, value);
    // The value's GBK bytes are the only sign of the encoding; for several rows they also decode
    // as valid UTF-8. Reading must still give the Chinese text, and the write must add GBK, not
    // UTF-8.
    const QByteArray before = "[connect]\r\nflc=" + gbk::encode(value) + "\r\n";
    const QString path = writeFile(before);
    const IniFile ini(path);
    QCOMPARE(ini.read(QStringLiteral("connect"), QStringLiteral("flc")), value);
    ini.write(QStringLiteral("connect"), QStringLiteral("fsb"), QStringLiteral("吧台"));
    QCOMPARE(bytesOf(path), before + "fsb=" + gbk::encode(QStringLiteral("吧台")) + "\r\n");

    // a file of plain ASCII is the club's GBK
    const QString ascii = writeFile("[connect]\nflc=2\n");
    // A file of ASCII alone is taken as GBK, so a Chinese value is written as GBK bytes.
    IniFile(ascii).write(QStringLiteral("connect"), QStringLiteral("smsqm"), value);
    QCOMPARE(bytesOf(ascii), "[connect]\nflc=2\nsmsqm=" + gbk::encode(value) + "\n");
}

void TestIniFile::fileWritableInFolderThatIsNot()
{
    // The folder is the administrator's, the file the operator's: nothing can be made beside
    // the file, the file itself can be written.
    QTemporaryDir admin;
    QVERIFY(admin.isValid());
    const QString path = admin.filePath(QStringLiteral("connect.ini"));
    const QByteArray before = "[connect]\r\nflc=" + gbk::encode(QStringLiteral("二楼")) + "\r\nautocj=0\r\n";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    QVERIFY(::chmod(qPrintable(path), 0640) == 0);
    const uid_t operatorUid = AsPlainUser::uid(); // root writes everywhere: run as nobody
    QVERIFY(::chown(qPrintable(path), operatorUid, ::getegid()) == 0);
    // With mode 0555 nothing can be made beside connect.ini, so the write has to go into the file
    // itself. The superuser ignores these bits, which is why, as root, the child drops to
    // operatorUid instead.
    QVERIFY(::chmod(qPrintable(admin.path()), 0755) == 0);
    if (::geteuid() != 0)
        QVERIFY(::chmod(qPrintable(admin.path()), 0555) == 0);

    // The write runs in a forked child so that setuid never touches the test process. Exit code 0
    // means written, 1 means an exception, and 3 means the child could not change user.
    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        if (::geteuid() == 0 && ::setuid(operatorUid) != 0)
            ::_exit(3);
        try {
            IniFile(path).write(QStringLiteral("connect"), QStringLiteral("autocj"), QStringLiteral("1"));
            ::_exit(0);
        } catch (...) {
            ::_exit(1);
        }
    }
    int status = 0;
    QVERIFY(::waitpid(child, &status, 0) == child);
    ::chmod(qPrintable(admin.path()), 0755);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    QCOMPARE(bytesOf(path), "[connect]\r\nflc=" + gbk::encode(QStringLiteral("二楼")) + "\r\nautocj=1\r\n");
    struct stat st {};
    QVERIFY(::stat(qPrintable(path), &st) == 0);
    // Writing in place keeps the file itself, so its mode and owner stay as they were.
    QCOMPARE(st.st_mode & 07777, mode_t(0640));
    QCOMPARE(st.st_uid, operatorUid);
}

void TestIniFile::unwritableFileRaises()
{
    // The folder is missing. message() gives the English text, while the IniWriteError's
    // forOperator names the missing folder for the operator.
    const QString path = m_dir.filePath(QStringLiteral("no/such/folder/connect.ini"));
    try {
        IniFile(path).write(QStringLiteral("connect"), QStringLiteral("fdate"), QStringLiteral("2026-12-12"));
        QFAIL("no error raised");
    } catch (const ClubError &e) {
        QCOMPARE(e.message(), QStringLiteral("Unable to write to ") + path);
        const auto *why = dynamic_cast<const IniWriteError *>(&e);
        QVERIFY(why);
        QCOMPARE(why->forOperator(), QStringLiteral("无法写入配置文件 %1：文件夹 %2 不存在").arg(path, m_dir.filePath(QStringLiteral("no/such/folder"))));
    }
}

void TestIniFile::longValueIsCut()
{
    // The 3000-byte value comes back as 2047 characters.
    const QByteArray value(3000, 'a');
    const QString path = writeFile("[connect]\nconnectstring=" + value + "\n");
    QCOMPARE(IniFile(path).read(QStringLiteral("connect"), QStringLiteral("connectstring")).size(), 2047);
    // in a UTF-8 file, 682 characters of three bytes fit
    const QString chinese(700, QChar(0x697C)); // 楼
    const QString utf8 = writeFile("[connect]\nsmsqm=" + chinese.toUtf8() + "\n");
    // 700 characters of three bytes each make 2100 bytes. 682 of them take 2046 bytes, and a 683rd
    // would take 2049, past 2047, so the cut falls between whole characters.
    QCOMPARE(IniFile(utf8).read(QStringLiteral("connect"), QStringLiteral("smsqm")), chinese.left(682));
}

void TestIniFile::writeKeepsOwnerAndMode_data()
{
    QTest::addColumn<bool>("superuser"); // the write is made by the superuser, else by another user
    QTest::addColumn<uint>("mode");
    QTest::newRow("set up by the superuser for the club's user: replaced, handed back") << true << 0600u;
    QTest::newRow("the club's user's, group-readable: replaced, handed back") << true << 0640u;
    QTest::newRow("another user's, group-writable: written in place") << false << 0664u;
}

void TestIniFile::writeKeepsOwnerAndMode()
{
    // The club's user owns connect.ini; the write comes from someone else. The next program the
    // club's user starts must still read it.
    QFETCH(bool, superuser);
    QFETCH(uint, mode);
    // Handing the file to another owner takes the superuser.
    if (::geteuid() != 0)
        QSKIP("another user's file takes the superuser to make");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A folder open to all lets a writer who does not own the file replace it with a new file.
    QVERIFY(::chmod(qPrintable(dir.path()), 0777) == 0); // the writer may replace the file
    const QString path = dir.filePath(QStringLiteral("connect.ini"));
    const QByteArray before = "[connect]\r\nflc=2\r\n";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    const uid_t clubUser = AsPlainUser::uid();
    const gid_t clubGroup = 4321;
    QVERIFY(::chown(qPrintable(path), clubUser, clubGroup) == 0);
    QVERIFY(::chmod(qPrintable(path), mode) == 0);

    const pid_t child = ::fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        // a user of the file's group, not its owner
        if (!superuser && (::setgroups(0, nullptr) != 0 || ::setgid(clubGroup) != 0 || ::setuid(4322) != 0))
            ::_exit(3);
        try {
            IniFile(path).write(QStringLiteral("connect"), QStringLiteral("fdate"), QStringLiteral("2026-12-12"));
            ::_exit(0);
        } catch (...) {
            ::_exit(1);
        }
    }
    int status = 0;
    QVERIFY(::waitpid(child, &status, 0) == child);
    QVERIFY(WIFEXITED(status));
    QCOMPARE(WEXITSTATUS(status), 0);
    // Whichever way the file is written, it ends with the new key and keeps the club user's owner,
    // group and mode.
    QCOMPARE(bytesOf(path), before + "fdate=2026-12-12\r\n");
    struct stat st {};
    QVERIFY(::stat(qPrintable(path), &st) == 0);
    QCOMPARE(st.st_uid, clubUser);
    QCOMPARE(st.st_gid, clubGroup);
    QCOMPARE(uint(st.st_mode & 07777), mode);
    // A write that replaces the file leaves no temporary file beside it.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("connect.ini")});
}

void TestIniFile::fullDiskLeavesTheFile_data()
{
    QTest::addColumn<bool>("inPlace");
    QTest::newRow("replaced in one step") << false;
    QTest::newRow("written in place: the folder is not the program's") << true;
}

void TestIniFile::fullDiskLeavesTheFile()
{
    QFETCH(bool, inPlace);
    FullDisk disk;
    if (!disk.isMounted())
        QSKIP("a full disk takes the superuser to mount");
    // nearly a page: the new text needs a second one, which the disk does not have
    const QString path = disk.filePath(QStringLiteral("connect.ini"));
    const QByteArray before = "; " + QByteArray(4000, '-') + "\r\n[connect]\r\nflc=" + gbk::encode(QStringLiteral("二楼")) + "\r\n";
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(before);
    }
    // fill takes the space that is left, so no write can get another block.
    QVERIFY(disk.fill());
    // A 200-character value, so the new line cannot fit in the space left in the file's last
    // block.
    const QString value(200, QLatin1Char('9'));
    {
        std::optional<AsPlainUser> plain;
        if (inPlace) {
            // For this row the write runs under an AsPlainUser given the file's path, and holds()
            // must be true for the row to reach the in-place write. Its block ends it before the
            // checks that follow.
            plain.emplace(QStringList{path});
            QVERIFY(plain->holds());
        }
        try {
            IniFile(path).write(QStringLiteral("connect"), QStringLiteral("fdate"), value);
            QFAIL("the write was reported done");
        } catch (const IniWriteError &e) {
            // Both ways of writing must report the full disk with the notice that the file is
            // unchanged.
            QCOMPARE(e.forOperator(), QStringLiteral("无法写入配置文件 %1：磁盘已满，文件未改变").arg(path));
        }
    }
    // After the failed write the file holds the old bytes, and no leftover file sits beside it.
    QCOMPARE(bytesOf(path), before);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), (QStringList{QStringLiteral("connect.ini")}));

    // with room, the same write goes through
    disk.free();
    // A fresh optional, because the first one ended with its block. The same write, now with room,
    // must succeed the same way.
    std::optional<AsPlainUser> plain;
    if (inPlace)
        plain.emplace(QStringList{path});
    IniFile(path).write(QStringLiteral("connect"), QStringLiteral("fdate"), value);
    // The 200 ASCII digits are the same bytes in GBK and Latin-1.
    QCOMPARE(bytesOf(path), before + "fdate=" + value.toLatin1() + "\r\n");
}

QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
