#include "clubHandlers.h"

#include "collector.h"

ClubHandlers::ClubHandlers(Collector &hub) : m_hub(hub) {}

ClubDb &ClubHandlers::db()
{
    return m_hub.db();
}
