/*
 * Stands in for a social-network SDK with one log line.
 */
#include "analytics/LoggingSocialSdk.h"

#include "engine/Log.h"

namespace Tessavo {

void LoggingSocialSdk::Init() { engine::log::info("Social network SDK initialized"); }

} // namespace Tessavo
