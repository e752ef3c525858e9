/*
 * Gives each handler the hub's database and the workstation clock as a date-time value, and builds
 * text-only reply bodies that carry no technician id.
 */
#include "clubHandlers.h"

#include "boardProtocol.h"
#include "clubDb.h"
#include "hubContext.h"

ClubHandlers::ClubHandlers(HubContext &hub) : m_hub(hub) {}

ClubDb &ClubHandlers::db()
{
    return m_hub.db();
}

QVariant ClubHandlers::nowValue()
{
    return m_hub.nowValue();
}

namespace clubhandlers {

QString reply(const char *code, const QString &text)
{
    QString body;
    boardprotocol::BuildReply(QLatin1String(code), {}, {}, {}, text, body);
    return body;
}

} // namespace clubhandlers
