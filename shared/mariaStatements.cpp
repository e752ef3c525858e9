/*
 * Runs statements through the MariaDB client's prepared-statement calls, keeping one prepared
 * handle per SQL text in a cache of limited size. run() gets the handle from prepared(), binds
 * each QVariant through bindParam() into a Param that holds its bytes until execution, and
 * executes. For a result set it stores the whole result, sizes one Column buffer per column, binds
 * those buffers and turns each fetched row into QVariants with columnValue(). The constructor
 * makes watchThenSleep() the link's wait; answerBy() sets the thread-local socket and deadline
 * that the wait consults.
 */
#include "mariaStatements.h"

#include <QDateTime>
#include <QMetaType>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <mysql.h>
#include <poll.h>
#include <vector>

namespace {

// How long a wait for the server first watches the socket before it sleeps.
constexpr auto WatchBeforeSleeping = std::chrono::microseconds(200);

// The link whose waits end by a deadline (see answerBy), and the deadline.
thread_local my_socket answerSocket = -1;
// Both are thread-local, so answerBy() on one thread never shortens waits on another; a socket of
// -1 means no link has a deadline.
thread_local QDeadlineTimer answerDeadline(QDeadlineTimer::Forever);

// The client library's wait for its socket. A statement's answer mostly arrives within a fraction
// of a millisecond; a thread put to sleep for it must be woken again, which on a busy or
// virtual machine costs more than the statement itself. So the wait first watches the socket for
// a moment, and only then sleeps as the library would (up to the link's timeout).
int watchThenSleep(my_socket fd, my_bool forReading, int timeoutMs)
{
    // Only the socket named by answerBy() is limited, and only while its deadline is finite; other
    // links keep their own time-out.
    if (fd == answerSocket && !answerDeadline.isForever()) {
        const qint64 left = answerDeadline.remainingTime();
        if (left <= 0)
            return 0; // as at the link's time-out
        // A negative timeoutMs (no limit) becomes the time left; otherwise the smaller one is
        // used, e.g. 30000 ms with 1200 ms left waits 1200 ms.
        timeoutMs = timeoutMs < 0 ? static_cast<int>(left) : static_cast<int>(std::min<qint64>(timeoutMs, left));
    }
    pollfd p{fd, static_cast<short>(forReading ? POLLIN : POLLOUT), 0};
    const auto until = std::chrono::steady_clock::now() + WatchBeforeSleeping;
    // Polls with a zero timeout until the watch time runs out; it returns at once when the socket
    // is ready or on a real error, and an EINTR just polls again.
    do {
        const int ready = ::poll(&p, 1, 0);
        if (ready > 0 || (ready < 0 && errno != EINTR))
            return ready;
    } while (std::chrono::steady_clock::now() < until);
    // The sleeping poll is started again whenever a signal interrupts it.
    int ready;
    do {
        ready = ::poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready;
}

// Prefixes "QMYSQL: " like Qt's driver messages and passes the server's error number as the native
// code.
QSqlError stmtError(const char *what, MYSQL_STMT *stmt)
{
    return QSqlError(QStringLiteral("QMYSQL: ") + QLatin1String(what), QString::fromUtf8(mysql_stmt_error(stmt)),
                     QSqlError::StatementError, QString::number(mysql_stmt_errno(stmt)));
}

// Only these types are read into a MYSQL_TIME; MYSQL_TYPE_TIME is not among them, so it is fetched
// as text.
bool isTimeOrDate(enum_field_types t)
{
    return t == MYSQL_TYPE_DATE || t == MYSQL_TYPE_DATETIME || t == MYSQL_TYPE_TIMESTAMP;
}

bool isInteger(enum_field_types t)
{
    return t == MYSQL_TYPE_TINY || t == MYSQL_TYPE_SHORT || t == MYSQL_TYPE_LONG || t == MYSQL_TYPE_INT24
           || t == MYSQL_TYPE_LONGLONG || t == MYSQL_TYPE_YEAR;
}

// Columns of these types are fetched as text and parsed in columnValue().
bool isNumber(enum_field_types t)
{
    return t == MYSQL_TYPE_FLOAT || t == MYSQL_TYPE_DOUBLE || t == MYSQL_TYPE_DECIMAL || t == MYSQL_TYPE_NEWDECIMAL;
}

bool isText(enum_field_types t)
{
    return t == MYSQL_TYPE_STRING || t == MYSQL_TYPE_VAR_STRING || t == MYSQL_TYPE_VARCHAR || t == MYSQL_TYPE_BLOB
           || t == MYSQL_TYPE_TINY_BLOB || t == MYSQL_TYPE_MEDIUM_BLOB || t == MYSQL_TYPE_LONG_BLOB
           || t == MYSQL_TYPE_JSON || t == MYSQL_TYPE_GEOMETRY;
}

// The type a column's values take, as Qt's driver gives them.
QMetaType columnType(const MYSQL_FIELD &f)
{
    // Example: a TINYINT UNSIGNED column gives UChar, a plain TINYINT gives Char, and YEAR gives
    // Int whatever its flags.
    const bool isUnsigned = f.flags & UNSIGNED_FLAG;
    switch (f.type) {
    case MYSQL_TYPE_TINY:
        return QMetaType(isUnsigned ? QMetaType::UChar : QMetaType::Char);
    case MYSQL_TYPE_SHORT:
        return QMetaType(isUnsigned ? QMetaType::UShort : QMetaType::Short);
    case MYSQL_TYPE_LONG:
    case MYSQL_TYPE_INT24:
        return QMetaType(isUnsigned ? QMetaType::UInt : QMetaType::Int);
    case MYSQL_TYPE_YEAR:
        return QMetaType(QMetaType::Int);
    case MYSQL_TYPE_LONGLONG:
        return QMetaType(isUnsigned ? QMetaType::ULongLong : QMetaType::LongLong);
    case MYSQL_TYPE_FLOAT:
    case MYSQL_TYPE_DOUBLE:
    case MYSQL_TYPE_DECIMAL:
    case MYSQL_TYPE_NEWDECIMAL:
        return QMetaType(QMetaType::Double);
    case MYSQL_TYPE_DATE:
        return QMetaType(QMetaType::QDate);
    case MYSQL_TYPE_DATETIME:
    case MYSQL_TYPE_TIMESTAMP:
        return QMetaType(QMetaType::QDateTime);
    default:
        // a binary string (charset 63) is bytes; every other text is UTF-8 on this link
        if (isText(f.type) && (f.flags & BINARY_FLAG) && f.charsetnr == 63)
            return QMetaType(QMetaType::QByteArray);
        return QMetaType(QMetaType::QString);
    }
}

// Every integer column is fetched into one long long; this narrows it to the column's type, e.g. a
// signed TINYINT of -5 falls to the default and gives int -5.
QVariant integerValue(QMetaType type, long long raw)
{
    switch (type.id()) {
    case QMetaType::UChar: // a value is never a char variant, a typed NULL is
    case QMetaType::UInt:
        return QVariant(static_cast<uint>(raw));
    case QMetaType::Short:
        return QVariant::fromValue(static_cast<short>(raw));
    case QMetaType::UShort:
        return QVariant::fromValue(static_cast<ushort>(raw));
    case QMetaType::LongLong:
        return QVariant(static_cast<qlonglong>(raw));
    case QMetaType::ULongLong:
        return QVariant(static_cast<qulonglong>(raw));
    default:
        return QVariant(static_cast<int>(raw));
    }
}

// Room for one column of one row.
struct Column
{
    // type is the Qt type handed back; fieldType is the server type and decides which of the
    // buffers below is bound.
    QMetaType type;
    enum_field_types fieldType = MYSQL_TYPE_NULL;
    long long integer = 0;
    MYSQL_TIME time{};
    // Only one of integer, time or text is bound for a column, depending on fieldType.
    std::vector<char> text;
    // Set by the fetch to the value's full length, even when it did not fit into text.
    unsigned long length = 0;
    my_bool isNull = 0;
    // Set through the binding's error pointer when the value did not fit into its buffer.
    my_bool truncated = 0;
};

// What one bound value needs to live until the statement has run.
struct Param
{
    // The MYSQL_BIND points into these members, so a Param must not move until the statement has
    // run.
    long long integer = 0;
    double number = 0;
    MYSQL_TIME time{};
    QByteArray bytes;
    unsigned long length = 0;
    my_bool isNull = 0;
};

void bindParam(MYSQL_BIND &b, Param &p, const QVariant &v)
{
    // Zeroing leaves is_null, length and is_unsigned unset for every type that does not set them.
    std::memset(&b, 0, sizeof b);
    if (v.isNull()) {
        p.isNull = 1;
        b.buffer_type = MYSQL_TYPE_NULL;
        b.is_null = &p.isNull;
        return;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
        // All signed integers, Bool as 0 or 1, are sent as 64 bits.
        p.integer = v.toLongLong();
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &p.integer;
        return;
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
        // Unsigned values share the 64-bit buffer with is_unsigned set, so a value above the
        // signed range keeps its bits.
        p.integer = static_cast<long long>(v.toULongLong());
        b.buffer_type = MYSQL_TYPE_LONGLONG;
        b.buffer = &p.integer;
        b.is_unsigned = 1;
        return;
    case QMetaType::Float:
    case QMetaType::Double:
        p.number = v.toDouble();
        b.buffer_type = MYSQL_TYPE_DOUBLE;
        b.buffer = &p.number;
        return;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime: {
        // A QDate fills only the date fields and a QTime only the time fields; the rest stay 0
        // from Param's initialisation.
        const bool hasDate = v.metaType().id() != QMetaType::QTime;
        const bool hasTime = v.metaType().id() != QMetaType::QDate;
        const QDateTime dt = v.metaType().id() == QMetaType::QDateTime ? v.toDateTime() : QDateTime();
        const QDate date = v.metaType().id() == QMetaType::QDateTime ? dt.date() : v.toDate();
        const QTime time = v.metaType().id() == QMetaType::QDateTime ? dt.time() : v.toTime();
        if (hasDate) {
            p.time.year = static_cast<unsigned>(date.year());
            p.time.month = static_cast<unsigned>(date.month());
            p.time.day = static_cast<unsigned>(date.day());
        }
        if (hasTime) {
            p.time.hour = static_cast<unsigned>(time.hour());
            p.time.minute = static_cast<unsigned>(time.minute());
            p.time.second = static_cast<unsigned>(time.second());
            // Milliseconds become microseconds: 250 ms gives 250000.
            p.time.second_part = static_cast<unsigned long>(time.msec()) * 1000;
        }
        p.time.time_type = hasDate && hasTime ? MYSQL_TIMESTAMP_DATETIME : hasDate ? MYSQL_TIMESTAMP_DATE : MYSQL_TIMESTAMP_TIME;
        b.buffer_type = hasDate && hasTime ? MYSQL_TYPE_DATETIME : hasDate ? MYSQL_TYPE_DATE : MYSQL_TYPE_TIME;
        b.buffer = &p.time;
        b.buffer_length = sizeof p.time;
        return;
    }
    case QMetaType::QByteArray:
        p.bytes = v.toByteArray();
        b.buffer_type = MYSQL_TYPE_BLOB;
        break;
    default:
        // Any other type, QString among them, is sent as its UTF-8 text.
        p.bytes = v.toString().toUtf8();
        b.buffer_type = MYSQL_TYPE_STRING;
        break;
    }
    // The length is taken after the bytes are stored, and the buffer points at the Param's own
    // copy.
    p.length = static_cast<unsigned long>(p.bytes.size());
    b.buffer = p.bytes.data();
    b.buffer_length = p.length;
    b.length = &p.length;
}

QVariant columnValue(const Column &c)
{
    // A NULL comes back as a null QVariant of the column's type, so the caller still sees the
    // type.
    if (c.isNull)
        return QVariant(c.type);
    // The date comes from the MYSQL_TIME; second_part is in microseconds, so 123456 gives 123 ms.
    if (c.type.id() == QMetaType::QDateTime || c.type.id() == QMetaType::QDate) {
        const QDate date(static_cast<int>(c.time.year), static_cast<int>(c.time.month), static_cast<int>(c.time.day));
        if (c.type.id() == QMetaType::QDate)
            return date;
        return QDateTime(date, QTime(static_cast<int>(c.time.hour), static_cast<int>(c.time.minute),
                                     static_cast<int>(c.time.second), static_cast<int>(c.time.second_part / 1000)));
    }
    if (isInteger(c.fieldType))
        return integerValue(c.type, c.integer);
    const char *data = c.text.data();
    // The smaller of the reported length and the buffer size keeps the read inside text when a
    // value was cut short.
    const auto size = static_cast<qsizetype>(std::min<size_t>(c.length, c.text.size()));
    if (c.type.id() == QMetaType::QByteArray)
        return QByteArray(data, size);
    const QString text = QString::fromUtf8(data, size);
    // Numbers are parsed from their text: "12.50" gives 12.5, and text that does not parse gives
    // an invalid QVariant.
    if (c.type.id() == QMetaType::Double) {
        bool ok = false;
        const double d = text.toDouble(&ok);
        return ok ? QVariant(d) : QVariant();
    }
    return text;
}

} // namespace

// Owns a statement handle and closes it when destroyed, which happens when the cache drops it.
struct MariaStatements::Prepared
{
    MYSQL_STMT *stmt = nullptr;
    unsigned long params = 0;
    ~Prepared()
    {
        if (stmt)
            mysql_stmt_close(stmt);
    }
};

// Every wait of this link, Qt's own statements included, goes through watchThenSleep() from here
// on.
MariaStatements::MariaStatements(st_mysql *link, size_t capacity) : m_link(link), m_capacity(capacity)
{
    // every wait of this link, Qt's own statements included
    mysql_optionsv(m_link, MARIADB_OPT_IO_WAIT, &watchThenSleep);
}

MariaStatements::~MariaStatements()
{
    // Clears the deadline only on the destroying thread, and only when it names this link's
    // socket.
    if (answerSocket == mysql_get_socket(m_link))
        answerSocket = -1;
}

void MariaStatements::answerBy(const QDeadlineTimer &deadline)
{
    // Forever sets the socket to -1, so the wait ignores answerDeadline.
    answerSocket = deadline.isForever() ? -1 : mysql_get_socket(m_link);
    answerDeadline = deadline;
}

MariaStatements::Prepared &MariaStatements::prepared(const QString &sql)
{
    auto it = m_cache.find(sql);
    if (it != m_cache.end())
        return *it->second;
    // When full, the whole cache is cleared rather than one entry, closing every handle it held.
    if (m_cache.size() >= m_capacity)
        m_cache.clear();
    auto p = std::make_unique<Prepared>();
    p->stmt = mysql_stmt_init(m_link);
    // With no statement handle yet, the error is read from the link.
    if (!p->stmt)
        throw Failure{QSqlError(QStringLiteral("QMYSQL: Unable to prepare statement"), QString::fromUtf8(mysql_error(m_link)),
                                QSqlError::StatementError, QString::number(mysql_errno(m_link)))};
    const QByteArray text = sql.toUtf8();
    // On failure the unique_ptr closes the handle as the exception leaves.
    if (mysql_stmt_prepare(p->stmt, text.constData(), static_cast<unsigned long>(text.size())) != 0)
        throw Failure{stmtError("Unable to prepare statement", p->stmt)};
    const my_bool updateMaxLength = 1;
    // Makes storing a result fill each field's max_length, which sizes the text buffers in run().
    mysql_stmt_attr_set(p->stmt, STMT_ATTR_UPDATE_MAX_LENGTH, &updateMaxLength);
    p->params = mysql_stmt_param_count(p->stmt);
    return *m_cache.emplace(sql, std::move(p)).first->second;
}

MariaStatements::Result MariaStatements::run(const QString &sql, const QVariantList &binds)
{
    Prepared &p = prepared(sql);
    MYSQL_STMT *stmt = p.stmt;
    // The error is read before erasing, since erasing destroys the Prepared and closes the handle;
    // p must not be used after this runs.
    auto failed = [&](const char *what) {
        Failure f{stmtError(what, stmt)};
        mysql_stmt_free_result(stmt);
        // a statement that lost its link with it is prepared anew on the next connection
        m_cache.erase(sql);
        return f;
    };

    // A count mismatch is raised before anything is bound and keeps the statement cached.
    if (p.params != static_cast<unsigned long>(binds.size()))
        throw Failure{QSqlError(QStringLiteral("QMYSQL: Unable to bind value"),
                                QStringLiteral("The statement takes %1 values, %2 were given").arg(p.params).arg(binds.size()),
                                QSqlError::StatementError)};
    std::vector<MYSQL_BIND> inBinds(binds.size());
    // Sized once and never grown, since the bindings hold pointers into its elements.
    std::vector<Param> params(binds.size());
    for (qsizetype i = 0; i < binds.size(); ++i)
        bindParam(inBinds[i], params[i], binds.at(i));
    // A statement without parameters is not bound at all.
    if (!inBinds.empty() && mysql_stmt_bind_param(stmt, inBinds.data()) != 0)
        throw failed("Unable to bind value");
    if (mysql_stmt_execute(stmt) != 0)
        throw failed("Unable to execute statement");

    Result result;
    const unsigned int columns = mysql_stmt_field_count(stmt);
    // No columns: the statement returns no rows, so only the affected-row count is returned.
    if (columns == 0) {
        result.affected = static_cast<qint64>(mysql_stmt_affected_rows(stmt));
        return result;
    }
    result.isSelect = true;
    // Storing the whole result on the client makes the max lengths known before buffers are bound.
    if (mysql_stmt_store_result(stmt) != 0)
        throw failed("Unable to store statement results");
    // the sizes are known once the whole result is here
    MYSQL_RES *meta = mysql_stmt_result_metadata(stmt);
    if (!meta)
        throw failed("Unable to store statement results");
    const MYSQL_FIELD *fields = mysql_fetch_fields(meta);
    std::vector<Column> cols(columns);
    std::vector<MYSQL_BIND> outBinds(columns);
    for (unsigned int i = 0; i < columns; ++i) {
        Column &c = cols[i];
        MYSQL_BIND &b = outBinds[i];
        std::memset(&b, 0, sizeof b);
        c.type = columnType(fields[i]);
        c.fieldType = fields[i].type;
        // Integers of every width share one long long, with the column's unsigned flag.
        if (isInteger(c.fieldType)) {
            b.buffer_type = MYSQL_TYPE_LONGLONG;
            b.buffer = &c.integer;
            b.buffer_length = sizeof c.integer;
            b.is_unsigned = (fields[i].flags & UNSIGNED_FLAG) ? 1 : 0;
        } else if (isTimeOrDate(c.fieldType)) {
            b.buffer_type = c.fieldType;
            b.buffer = &c.time;
            b.buffer_length = sizeof c.time;
        } else {
            // texts, and numbers read as their text the way the server writes them
            size_t room = std::max<size_t>(fields[i].max_length, isNumber(c.fieldType) ? fields[i].length : 0);
            c.text.assign(std::max<size_t>(room, 64) + 1, '\0');
            b.buffer_type = c.type.id() == QMetaType::QByteArray ? MYSQL_TYPE_BLOB : MYSQL_TYPE_STRING;
            b.buffer = c.text.data();
            b.buffer_length = static_cast<unsigned long>(c.text.size());
        }
        // Every kind of column reports its length, its NULL and its truncation into its Column.
        b.length = &c.length;
        b.is_null = &c.isNull;
        b.error = &c.truncated;
    }
    // fields belongs to meta, so it is freed only after the loop has read the types.
    mysql_free_result(meta);
    if (mysql_stmt_bind_result(stmt, outBinds.data()) != 0)
        throw failed("Unable to bind outvalues");

    for (;;) {
        const int rc = mysql_stmt_fetch(stmt);
        if (rc == MYSQL_NO_DATA)
            break;
        // A return of 1 is an error; MYSQL_DATA_TRUNCATED still gives a row, and each of its
        // columns is checked below.
        if (rc == 1)
            throw failed("Unable to fetch data");
        QVariantList row;
        row.reserve(columns);
        for (unsigned int i = 0; i < columns; ++i) {
            Column &c = cols[i];
            // Only text buffers are fetched again; integers and times fill their fixed buffers.
            if (rc == MYSQL_DATA_TRUNCATED && c.truncated && !c.text.empty()) {
                // a value longer than the room made for it: read it again whole
                std::vector<char> whole(c.length + 1, '\0');
                // A copy of the binding with a buffer of the full length, read from offset 0; the
                // bound buffer stays as it was for later rows.
                MYSQL_BIND again = outBinds[i];
                again.buffer = whole.data();
                again.buffer_length = static_cast<unsigned long>(whole.size());
                if (mysql_stmt_fetch_column(stmt, &again, i, 0) != 0)
                    throw failed("Unable to fetch data");
                // The text buffer is replaced in a copy, so c keeps the buffer the statement is
                // bound to.
                Column full = c;
                full.text = std::move(whole);
                row.append(columnValue(full));
                continue;
            }
            row.append(columnValue(c));
        }
        result.rows.append(std::move(row));
    }
    // Freeing the result lets the cached statement run again.
    mysql_stmt_free_result(stmt);
    return result;
}
