#pragma once

#include "clubError.h"

#include <QList>
#include <QString>
#include <utility>

// connect.ini: the club's settings file beside each program. GBK text, or UTF-8 when it starts
// with a byte-order mark or is written in UTF-8 without one (what Linux editors save); a write
// keeps the file's encoding, line ends and mode. Sections and keys matched without regard to
// case, values after the first "=". Nothing is cached: every read opens the file, as the
// programs expect when the settings dialog or another program has just written it.
// A connect.ini that cannot be written: the message names the file, forOperator() also says
// why, in the operator's words.
class IniWriteError : public ClubError
{
public:
    IniWriteError(const QString &path, QString forOperator);
    const QString &forOperator() const { return m_forOperator; }

private:
    QString m_forOperator;
};

class IniFile
{
public:
    explicit IniFile(QString path) : m_path(std::move(path)) {}

    // connect.ini in the folder of the running executable.
    static IniFile besideExecutable();

    const QString &path() const { return m_path; }

    // The value of the key; the default when the file or the key is absent; "" when the key
    // is present with nothing after "=".
    QString read(const QString &section, const QString &key, const QString &defaultValue = {}) const;

    // Replaces the key's line or adds it (creating section and file); every other line stays.
    // Raises IniWriteError "Unable to write to <file>" when the file cannot be written.
    void write(const QString &section, const QString &key, const QString &value) const;

    using Entry = std::pair<QString, QString>; // key, value
    // Writes several keys of one section in one step: each replaces its line or is added in
    // the given order, every other line stays, and the file is replaced once, so a reader
    // sees all of the new values or none. Raises as write() does; nothing is written then.
    void write(const QString &section, const QList<Entry> &entries) const;

    static constexpr qsizetype MaxValueBytes = 2047;

private:
    QString m_path;
};
