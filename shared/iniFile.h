#pragma once

#include "clubError.h"

#include <QList>
#include <QString>
#include <utility>

// connect.ini: the club's settings file beside each program. GBK text, or UTF-8 when it starts
// with a byte-order mark or is written in UTF-8 without one (what Linux editors save); a write
// keeps the file's encoding, line ends, mode, owner and group, and a file it creates is the
// owner's only (it holds the database password). Sections and keys matched without regard to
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
    // The file afterwards holds the whole new text, or, when the write fails (a full disk too),
    // its old text: then IniWriteError "Unable to write to <file>" is raised. The file is
    // replaced in one step, the new one given the old one's owner and group; where its folder
    // cannot be written but the file can, or where the new file may not be given to the old
    // one's owner or group (only the superuser may give a file to another user), it is written
    // in place and its old bytes are put back when the new ones do not fit.
    void write(const QString &section, const QString &key, const QString &value) const;

    // Whether write() could write the file now, checked as write() goes about it and leaving the
    // file as it is; when not, *whyNot gets IniWriteError::forOperator()'s text. Space on the
    // disk is not checked: a write may still fail for want of it.
    bool canWrite(QString *whyNot = nullptr) const;

    using Entry = std::pair<QString, QString>; // key, value
    // Writes several keys of one section in one step: each replaces its line or is added in
    // the given order, every other line stays, and the file is replaced once, so a reader
    // sees all of the new values or none. Raises as write() does; nothing is written then.
    void write(const QString &section, const QList<Entry> &entries) const;

    static constexpr qsizetype MaxValueBytes = 2047;

private:
    QString m_path;
};
