/*
 * Loads, saves and removes one sms_ptype contact for a contact window. load remembers the row in
 * m_loaded, with its fid when the table has one; save and remove then pick that row through
 * whereLoaded, by fid or, without a key, by all five values. Each database step runs through
 * OperatorActions::run with its failure caption. Whether the table has a key is asked once and
 * cached.
 */
#include "contactBook.h"

#include "clubDb.h"
#include "operatorAction.h"
#include "prompter.h"
#include "textChecks.h"
#include "timeText.h"

namespace {

const QString Caption = QStringLiteral("系统提示");
// The column order shared by valuesOf, contactOf and whereLoaded; the update and insert statements
// list the columns in this same order.
const QStringList Columns{QStringLiteral("fname"), QStringLiteral("fphone"), QStringLiteral("fadg"),
                          QStringLiteral("fmail"), QStringLiteral("ftype")};

QVariantList valuesOf(const Contact &c)
{
    return {c.name, c.phone, c.address, c.mail, c.type};
}

Contact contactOf(const QVariantList &values)
{
    return {textOf(values.value(0)), textOf(values.value(1)), textOf(values.value(2)), textOf(values.value(3)),
            textOf(values.value(4))};
}

} // namespace

ContactBook::ContactBook(OperatorActions &actions) : m_actions(actions), m_db(actions.db()) {}

bool ContactBook::hasKey(ClubDb &db)
{
    try {
        // The statement returns no rows but fails when fid is missing. A lost connection is
        // rethrown rather than taken for a missing key.
        db.rows(QStringLiteral("select fid from sms_ptype where 1 = 0"));
        return true;
    } catch (const DbError &e) {
        if (e.connectionLost())
            throw;
        // An older contact book without a key column.
        return false;
    }
}

bool ContactBook::keyed()
{
    // A lost connection throws before the assignment, leaving m_hasKey empty, so the next call
    // asks again.
    if (!m_hasKey)
        m_hasKey = hasKey(m_db);
    return *m_hasKey;
}

std::optional<Contact> ContactBook::load(const QString &phone, const QVariant &key)
{
    // Cleared before the action so that a read that fails leaves no contact loaded and a count of
    // 0.
    m_loaded.reset();
    m_withNumber = 0;
    m_actions.run(QStringLiteral("读取联系人失败"), [&] {
        m_loaded.reset();
        m_withNumber = m_db.GetSqlCount(QStringLiteral("select fphone from sms_ptype where fphone = ?"), {phone});
        if (keyed()) {
            // The chosen contact itself; one deleted meanwhile is not replaced by another with
            // the same number.
            const QList<QVariantList> rows =
                key.isNull() ? m_db.rows(QStringLiteral("select fid, fname, fphone, fadg, fmail, ftype from sms_ptype "
                                                        "where fphone = ? order by fid"),
                                         {phone})
                             : m_db.rows(QStringLiteral("select fid, fname, fphone, fadg, fmail, ftype from sms_ptype "
                                                        "where fid = ?"),
                                         {key});
            // With no key given, "order by fid" makes this the contact with the smallest key. The
            // values skip the fid column so that they line up with Columns.
            if (!rows.isEmpty())
                m_loaded = Loaded{rows.first().first(), rows.first().mid(1)};
        } else {
            const QList<QVariantList> rows =
                m_db.rows(QStringLiteral("select fname, fphone, fadg, fmail, ftype from sms_ptype where fphone = ?"), {phone});
            if (!rows.isEmpty())
                m_loaded = Loaded{{}, rows.first()};
        }
    });
    if (!m_loaded)
        return std::nullopt;
    return contactOf(m_loaded->values);
}

std::pair<QString, QVariantList> ContactBook::whereLoaded() const
{
    // Precondition: a contact is loaded; save and remove call this only then.
    if (!m_loaded->fid.isNull())
        return {QStringLiteral("fid = ?"), {m_loaded->fid}};
    // Without a key the contact is the row holding every value it was loaded with; an empty
    // column (NULL) matches only an empty column.
    QStringList conditions;
    QVariantList binds;
    for (int i = 0; i < Columns.size(); ++i) {
        const QVariant &v = m_loaded->values.value(i);
        // Each column takes two binds: the loaded value, and 1 when it was NULL or 0 otherwise. So
        // a NULL column matches through the "is null" branch, and a filled one only by equality.
        conditions << QStringLiteral("(%1 = ? or (%1 is null and ? = 1))").arg(Columns.at(i));
        binds << (v.isNull() ? QVariant(QString()) : v) << (v.isNull() ? 1 : 0);
    }
    return {conditions.join(QStringLiteral(" and ")), binds};
}

bool ContactBook::save(const Contact &boxes)
{
    // Blanks alone do not count as a phone: "  " trims to empty and nothing is written.
    if (trimControl(boxes.phone).isEmpty()) {
        m_actions.prompter().information(Caption, QStringLiteral("电话不能为空，联系人没有保存"));
        return false;
    }
    const QVariantList values = valuesOf(boxes);
    Loaded written;
    const bool saved = m_actions.run(QStringLiteral("联系人保存失败"), [&] {
        // The write and the key lookup commit together; an exception leaves commit unreached.
        Transaction unit(m_db);
        if (m_loaded) {
            const auto [where, binds] = whereLoaded();
            m_db.ExecSql(QStringLiteral("update sms_ptype set fname = ?, fphone = ?, fadg = ?, fmail = ?, ftype = ? where ")
                             + where,
                         values + binds);
            written = Loaded{m_loaded->fid, values};
        } else {
            m_db.ExecSql(QStringLiteral("insert into sms_ptype (fname, fphone, fadg, fmail, ftype) values (?, ?, ?, ?, ?)"),
                         values);
            written = Loaded{{}, values};
            // The new row's fid is read back as the highest key with its phone and name.
            if (keyed())
                written.fid = m_db.GetSqlValue(QStringLiteral("select max(fid) from sms_ptype where fphone = ? and fname = ?"),
                                               {boxes.phone, boxes.name})
                                  .toLongLong();
        }
        unit.commit();
    });
    // A failed write leaves m_loaded as it was, so the next 修改 aims at the same row.
    if (!saved)
        return false;
    // An added contact counts as loaded from now on: a second 修改 changes it instead of adding
    // another.
    m_loaded = written;
    m_actions.prompter().information(Caption, QStringLiteral("数据修改成功"));
    return true;
}

bool ContactBook::remove()
{
    if (!m_loaded) {
        m_actions.prompter().information(Caption, QStringLiteral("这个号码没有联系人资料，没有可删除的数据"));
        return false;
    }
    // Any answer but Ok cancels, including a closed box.
    if (m_actions.prompter().ask({Caption, QStringLiteral("您确定要删除符合条件的数据吗？"), Prompter::Icon::Question,
                                  Prompter::Buttons::OkCancel})
        != Prompter::Answer::Ok)
        return false;
    const bool deleted = m_actions.run(QStringLiteral("联系人删除失败"), [&] {
        const auto [where, binds] = whereLoaded();
        m_db.ExecSql(QStringLiteral("delete from sms_ptype where ") + where, binds);
    });
    // Only a successful delete forgets the contact; a second 删除 then reports there is nothing to
    // delete.
    if (deleted)
        m_loaded.reset();
    return deleted;
}
