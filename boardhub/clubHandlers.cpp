/*
 * Handlers reach the database through the collector, and "now" is the collector's clock as the
 * dialect's value.
 */
#include "clubHandlers.h"

#include "clock.h"
#include "clubDb.h"
#include "collector.h"

ClubHandlers::ClubHandlers(Collector &hub) : m_hub(hub) {}

ClubDb &ClubHandlers::db()
{
    return m_hub.db();
}

QVariant ClubHandlers::nowValue()
{
    return db().dialect().dateTimeValue(m_hub.clock().now());
}
