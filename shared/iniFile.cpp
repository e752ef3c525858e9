#include "iniFile.h"

#include "clubError.h"
#include "gbk.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <algorithm>

namespace {

const QByteArray Bom("\xEF\xBB\xBF");

struct IniText
{
    bool utf8 = false;
    bool bom = false;
    QByteArray newline = "\r\n";
    QList<QByteArray> lines; // raw lines without their line ends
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

// A file without a byte-order mark is UTF-8 when all of it is valid UTF-8 and it holds some
// text beyond ASCII, Chinese among it. GBK Chinese hardly ever forms valid UTF-8, and where a
// short text does, it reads as accented Latin, Greek or Cyrillic letters, never as Chinese: such
// a file stays GBK.
bool writtenInUtf8(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return false;
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x800; });
}

IniText load(const QString &path, bool *exists)
{
    IniText text;
    QFile file(path);
    *exists = file.open(QIODevice::ReadOnly);
    if (!*exists)
        return text;
    QByteArray bytes = file.readAll();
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

// Why a write failed, in the operator's words.
QString whyUnwritable(const QString &path, const QSaveFile &file)
{
    const QFileInfo info(path);
    if (!info.absoluteDir().exists())
        return QStringLiteral("文件夹 %1 不存在").arg(QDir::toNativeSeparators(info.absolutePath()));
    if (info.exists() && !info.isWritable())
        return QStringLiteral("文件只读，或本程序没有写入它的权限");
    if (!info.exists() && file.error() == QFileDevice::OpenError)
        return QStringLiteral("本程序没有在文件夹 %1 中建文件的权限").arg(QDir::toNativeSeparators(info.absolutePath()));
    if (file.error() == QFileDevice::ResourceError)
        return QStringLiteral("磁盘已满");
    return QStringLiteral("写入出错，文件未改变");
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

    // The file holds the connection string with its password: a new one is the owner's only;
    // an existing one keeps its mode. Where the folder is the administrator's and only the file
    // is the operator's, no file can be made beside it: the file is then written in place.
    QSaveFile file(m_path);
    file.setDirectWriteFallback(true);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok && !exists)
        ok = file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ok = ok && file.write(bytes) == bytes.size() && file.commit();
    if (!ok)
        throw IniWriteError(m_path, whyUnwritable(m_path, file));
}
