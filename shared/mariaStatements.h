#pragma once

#include <QDeadlineTimer>
#include <QList>
#include <QSqlError>
#include <QString>
#include <QVariantList>
#include <memory>
#include <unordered_map>

struct st_mysql;
struct st_mysql_stmt;

// The club's daily statements on a MariaDB link, prepared once and run through the client
// library itself. Qt's driver resets a prepared statement on the server before every run, which
// costs each statement a second round trip; here a statement costs one. Values are bound, never
// written into the statement's text, and come back as the same types Qt's driver gives. The
// link's waits for the server watch the socket a moment before sleeping (see the source).
class MariaStatements
{
public:
    // A statement the server refused, or a link that broke under it.
    struct Failure
    {
        QSqlError error;
    };

    struct Result
    {
        bool isSelect = false;
        QList<QVariantList> rows;
        qint64 affected = 0;
    };

    // `link` is the open connection Qt's driver made; it outlives this object.
    explicit MariaStatements(st_mysql *link, size_t capacity);
    ~MariaStatements();
    MariaStatements(const MariaStatements &) = delete;
    MariaStatements &operator=(const MariaStatements &) = delete;

    // Until `deadline`, every wait of this link for the server on the calling thread ends by then
    // at the latest, as it would at the link's time-out: a server that has not answered by then
    // counts as lost. QDeadlineTimer::Forever: the link's own time-out.
    void answerBy(const QDeadlineTimer &deadline);

    // Runs a statement with its bound values and reads its whole result. Raises Failure.
    Result run(const QString &sql, const QVariantList &binds);

private:
    struct Prepared;
    Prepared &prepared(const QString &sql);

    st_mysql *m_link;
    size_t m_capacity;
    std::unordered_map<QString, std::unique_ptr<Prepared>> m_cache;
};
