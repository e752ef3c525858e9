#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// An error the programs show or log with its text; every layer raises this kind.
class ClubError : public std::exception
{
public:
    explicit ClubError(QString message) : m_message(std::move(message)), m_utf8(m_message.toUtf8()) {}
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    QString m_message;
    QByteArray m_utf8;
};
