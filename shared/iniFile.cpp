#include "iniFile.h"

#include "clubError.h"
#include "fileAccess.h"
#include "gbk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>
#include <QStringDecoder>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

const QByteArray Bom("\xEF\xBB\xBF");

struct IniText
{
    bool utf8 = false;
    bool bom = false;
    QByteArray newline = "\r\n";
    QList<QByteArray> lines; // raw lines without their line ends
    QByteArray raw;          // the file as read
};

// Blanks here are the control characters and space, as the profile readers trim them.
QByteArray trimBlanks(const QByteArray &s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s.at(b)) <= ' ')
        ++b;
    while (e > b && static_cast<unsigned char>(s.at(e - 1)) <= ' ')
        --e;
    return s.mid(b, e - b);
}

bool isCjk(char16_t c)
{
    return (c >= 0x2E80 && c <= 0x9FFF)    // radicals, CJK punctuation, kana, unified ideographs
           || (c >= 0xAC00 && c <= 0xD7AF) // Hangul
           || (c >= 0xF900 && c <= 0xFAFF) // compatibility ideographs
           || (c >= 0xFE30 && c <= 0xFE4F) // vertical forms
           || (c >= 0xFF00 && c <= 0xFFEF); // full-width forms
}

bool isLatinLetter(char16_t c)
{
    return c >= 0xC0 && c <= 0x24F && c != 0xD7 && c != 0xF7;
}

bool isAsciiLetter(QChar c)
{
    return c.unicode() < 0x80 && c.isLetter();
}

// An accented letter inside a word that also holds plain ASCII letters ("Pässwort").
bool inLatinWord(const QString &text, qsizetype at)
{
    if (!isLatinLetter(text.at(at).unicode()))
        return false;
    for (qsizetype i = at - 1; i >= 0 && text.at(i).isLetter(); --i)
        if (isAsciiLetter(text.at(i)))
            return true;
    for (qsizetype i = at + 1; i < text.size() && text.at(i).isLetter(); ++i)
        if (isAsciiLetter(text.at(i)))
            return true;
    return false;
}

// A file without a byte-order mark is UTF-8 when all of it is valid UTF-8 without a character
// beyond the Basic Multilingual Plane, and every character of it beyond ASCII is either Chinese
// (a CJK or full-width character) or an accented Latin letter inside an ASCII word, as in a
// password. GBK Chinese seldom forms valid UTF-8; where it does, it reads as a character beyond
// the BMP (the four bytes of 皓博, 翊安 and the like), or as Cyrillic, Greek, Arabic, symbols or
// Latin letters standing on their own (一楼, 泉水, 楼), now and then beside a CJK character
// (唷颁浮 reads as an Arabic letter and 両): one such character keeps the whole file GBK. A GBK
// name glued to ASCII letters whose bytes read as accented Latin letters ("A锚") is the one case
// taken for UTF-8.
bool writtenInUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return false;
    bool beyondAscii = false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c < 0x80)
            continue;
        if (QChar::isSurrogate(c) || !(isCjk(c) || inLatinWord(text, i)))
            return false;
        beyondAscii = true;
    }
    return beyondAscii;
}

IniText load(const QString &path, bool *exists)
{
    IniText text;
    QFile file(path);
    *exists = file.open(QIODevice::ReadOnly);
    if (!*exists)
        return text;
    QByteArray bytes = file.readAll();
    text.raw = bytes;
    if (bytes.startsWith(Bom)) {
        text.utf8 = text.bom = true;
        bytes.remove(0, Bom.size());
    } else {
        text.utf8 = writtenInUtf8(bytes);
    }
    if (!bytes.contains("\r\n") && bytes.contains('\n'))
        text.newline = "\n";
    for (QByteArray line : bytes.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        text.lines.append(line);
    }
    if (!text.lines.isEmpty() && text.lines.last().isEmpty())
        text.lines.removeLast(); // the file's final line end
    return text;
}

QString toText(const IniText &ini, const QByteArray &bytes)
{
    return ini.utf8 ? QString::fromUtf8(bytes) : gbk::decode(bytes);
}

QByteArray toBytes(const IniText &ini, const QString &text)
{
    return ini.utf8 ? text.toUtf8() : gbk::encode(text);
}

// "[name]" with blanks allowed around; the name as written.
bool sectionName(const QByteArray &line, QByteArray *name)
{
    const QByteArray t = trimBlanks(line);
    if (!t.startsWith('[') || !t.contains(']'))
        return false;
    *name = trimBlanks(t.mid(1, t.indexOf(']') - 1));
    return true;
}

bool sameName(const IniText &ini, const QByteArray &raw, const QString &name)
{
    return toText(ini, raw).compare(name, Qt::CaseInsensitive) == 0;
}

// Index of the key's line inside the section, or -1; *sectionEnd is the line after the
// section's last line (or -1 when the section is missing).
qsizetype findKey(const IniText &ini, const QString &section, const QString &key, qsizetype *sectionEnd)
{
    bool inSection = false;
    *sectionEnd = -1;
    for (qsizetype i = 0; i < ini.lines.size(); ++i) {
        const QByteArray &line = ini.lines.at(i);
        QByteArray name;
        if (sectionName(line, &name)) {
            if (inSection)
                return -1;
            inSection = sameName(ini, name, section);
            if (inSection)
                *sectionEnd = i + 1;
            continue;
        }
        if (!inSection)
            continue;
        if (!trimBlanks(line).isEmpty())
            *sectionEnd = i + 1;
        const qsizetype eq = line.indexOf('=');
        if (eq > 0 && sameName(ini, trimBlanks(line.left(eq)), key))
            return i;
    }
    return -1;
}

// How a write ended: its error, and whether the file holds its old text after a failure.
struct Stored
{
    QFileDevice::FileError error = QFileDevice::NoError;
    bool intact = true;
};

// Why a write of `needed` bytes failed, in the operator's words. A disk that fills part way
// through a write shows as a plain write error: the room left on it tells.
QString whyUnwritable(const QString &path, const Stored &stored, qint64 needed = 0)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        return QStringLiteral("文件夹 %1 不存在").arg(QDir::toNativeSeparators(info.absolutePath()));
    const QString after = stored.intact ? QStringLiteral("，文件未改变") : QStringLiteral("，原内容未能写回，请检查文件");
    if (stored.error == QFileDevice::ResourceError
        || (stored.error == QFileDevice::WriteError && QStorageInfo(info.absolutePath()).bytesAvailable() < needed))
        return QStringLiteral("磁盘已满") + after;
    if (info.exists() && !writableByMe(path))
        return QStringLiteral("文件只读，或本程序没有写入它的权限");
    if (!info.exists() && stored.error == QFileDevice::OpenError)
        return QStringLiteral("本程序没有在文件夹 %1 中建文件的权限").arg(QDir::toNativeSeparators(info.absolutePath()));
    return QStringLiteral("写入出错") + after;
}

// Who the file belongs to, where a replacing write must hand the new file over: the owner and
// group of the file it replaces when they are not this program's own.
struct Owner
{
    bool handOver = false;
#ifdef Q_OS_UNIX
    uid_t uid = 0;
    gid_t gid = 0;
#endif
};

Owner ownerToKeep(const QString &path)
{
    Owner owner;
#ifdef Q_OS_UNIX
    struct stat st;
    if (::stat(QFile::encodeName(path).constData(), &st) == 0 && (st.st_uid != ::geteuid() || st.st_gid != ::getegid())) {
        owner.handOver = true;
        owner.uid = st.st_uid;
        owner.gid = st.st_gid;
    }
#else
    Q_UNUSED(path);
#endif
    return owner;
}

// The new file could not be handed to the old one's owner: nothing was written.
constexpr QFileDevice::FileError OwnerNotKept = QFileDevice::CopyError;

// The file's whole new text in one step: written beside it and put in its place, so a reader
// sees the old file or the new one. The buffered bytes are written out and checked before the
// commit: a full disk shows there, and the old file stays.
QFileDevice::FileError replace(const QString &path, const QByteArray &bytes, bool exists, const Owner &owner)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return file.error() == QFileDevice::NoError ? QFileDevice::OpenError : file.error();
    // The file holds the connection string with its password: a new one is the owner's only;
    // an existing one keeps its mode.
    if (!exists && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner))
        return QFileDevice::PermissionsError;
#ifdef Q_OS_UNIX
    // A file set up by the superuser for the user the programs run as (or the other way round)
    // stays that user's: the program that reads it next must still be able to.
    if (owner.handOver && ::fchown(file.handle(), owner.uid, owner.gid) != 0) {
        file.cancelWriting();
        return OwnerNotKept;
    }
#else
    Q_UNUSED(owner);
#endif
    if (file.write(bytes) != bytes.size() || !file.flush() || file.error() != QFileDevice::NoError) {
        const QFileDevice::FileError error = file.error() == QFileDevice::NoError ? QFileDevice::WriteError : file.error();
        file.cancelWriting();
        return error;
    }
    return file.commit() ? QFileDevice::NoError : file.error();
}

// The file's bytes are on the disk, not only in the system's cache (as a replacing write's
// commit makes sure of): a power cut after "saved" finds the whole new text.
bool onDisk(QFile &file)
{
#ifdef Q_OS_UNIX
    return ::fsync(file.handle()) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

bool writeAt0(QFile &file, const QByteArray &bytes)
{
    return file.seek(0) && file.write(bytes) == bytes.size() && file.flush() && file.resize(bytes.size())
           && file.error() == QFileDevice::NoError && onDisk(file);
}

// Where the folder is the administrator's and only the file is the operator's, nothing can be
// made beside the file: it is written in place. The old text is overwritten, not cut away
// first, and put back when the new one does not fit.
Stored rewriteInPlace(const QString &path, const QByteArray &bytes, const QByteArray &old)
{
    QFile file(path);
    // unbuffered: a write that fails leaves nothing behind to be written later over the old text
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered))
        return {QFileDevice::OpenError};
    if (writeAt0(file, bytes))
        return {};
    const QFileDevice::FileError error = file.error() == QFileDevice::NoError ? QFileDevice::WriteError : file.error();
    file.unsetError();
    return {error, writeAt0(file, old)};
}

// Writes the file's new bytes; `old` are its bytes as read, `exists` whether it was there. A
// file that is another user's (or group's) and may not be handed back to them after a replacing
// write (only the superuser gives a file away) is written in place too: it keeps its owner.
Stored store(const QString &path, const QByteArray &bytes, bool exists, const QByteArray &old)
{
    if (exists && !writableByMe(QFileInfo(path).absolutePath()))
        return rewriteInPlace(path, bytes, old);
    const Owner owner = exists ? ownerToKeep(path) : Owner();
    const QFileDevice::FileError error = replace(path, bytes, exists, owner);
    if (owner.handOver && error == OwnerNotKept)
        return rewriteInPlace(path, bytes, old);
    return {error};
}

} // namespace

IniWriteError::IniWriteError(const QString &path, QString forOperator)
    : ClubError(QStringLiteral("Unable to write to %1").arg(path)),
      m_forOperator(QStringLiteral("无法写入配置文件 %1：%2").arg(QDir::toNativeSeparators(path), forOperator))
{
}

IniFile IniFile::besideExecutable()
{
    return IniFile(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("connect.ini")));
}

QString IniFile::read(const QString &section, const QString &key, const QString &defaultValue) const
{
    bool exists = false;
    const IniText ini = load(m_path, &exists);
    qsizetype sectionEnd = -1;
    const qsizetype at = findKey(ini, section, key, &sectionEnd);
    if (at < 0)
        return defaultValue;
    const QByteArray &line = ini.lines.at(at);
    QByteArray value = trimBlanks(line.mid(line.indexOf('=') + 1));
    if (value.size() > MaxValueBytes) {
        qsizetype keep = MaxValueBytes;
        // a character is read whole or not at all
        while (ini.utf8 && keep > 0 && (static_cast<unsigned char>(value.at(keep)) & 0xC0) == 0x80)
            --keep;
        value = ini.utf8 ? value.left(keep) : gbk::leftChars(value, MaxValueBytes).left(MaxValueBytes);
    }
    return toText(ini, value);
}

void IniFile::write(const QString &section, const QString &key, const QString &value) const
{
    write(section, QList<Entry>{{key, value}});
}

void IniFile::write(const QString &section, const QList<Entry> &entries) const
{
    bool exists = false;
    IniText ini = load(m_path, &exists);
    for (const auto &[key, value] : entries) {
        const QByteArray line = toBytes(ini, key) + '=' + toBytes(ini, value);
        qsizetype sectionEnd = -1;
        const qsizetype at = findKey(ini, section, key, &sectionEnd);
        if (at >= 0) {
            ini.lines[at] = line;
        } else if (sectionEnd >= 0) {
            ini.lines.insert(sectionEnd, line);
        } else {
            ini.lines.append('[' + toBytes(ini, section) + ']');
            ini.lines.append(line);
        }
    }

    QByteArray bytes = ini.bom ? Bom : QByteArray();
    for (const QByteArray &l : std::as_const(ini.lines))
        bytes += l + ini.newline;

    if (const Stored stored = store(m_path, bytes, exists, ini.raw); stored.error != QFileDevice::NoError)
        throw IniWriteError(m_path, whyUnwritable(m_path, stored, bytes.size()));
}

bool IniFile::canWrite(QString *whyNot) const
{
    // found the way write() goes about it, leaving the file as it is
    const bool exists = QFileInfo::exists(m_path);
    QFileDevice::FileError error = QFileDevice::NoError;
    if (exists) {
        QFile file(m_path);
        if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly))
            error = QFileDevice::OpenError;
    } else {
        QSaveFile file(m_path);
        if (file.open(QIODevice::WriteOnly))
            file.cancelWriting();
        else
            error = QFileDevice::OpenError;
    }
    if (error != QFileDevice::NoError && whyNot)
        *whyNot = IniWriteError(m_path, whyUnwritable(m_path, {error})).forOperator();
    return error == QFileDevice::NoError;
}
