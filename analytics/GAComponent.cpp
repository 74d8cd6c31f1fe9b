/*
 * Forwards level progression from scene components to one service shared by the whole process.
 */
#include "analytics/GAComponent.h"

#include "analytics/LocalProgressionAnalytics.h"

#include <string>

namespace ironroad {

namespace {
std::shared_ptr<IProgressionAnalytics>& serviceSlot() {
    static std::shared_ptr<IProgressionAnalytics> slot;
    return slot;
}
} // namespace

void GAComponent::setService(std::shared_ptr<IProgressionAnalytics> service) { serviceSlot() = std::move(service); }

IProgressionAnalytics& GAComponent::service() {
    auto& slot = serviceSlot();
    // Made on first use and again after setService(nullptr), so there is always an object to
    // return. The reference holds only while the slot keeps that service.
    if (!slot) slot = std::make_shared<LocalProgressionAnalytics>();
    return *slot;
}

void GAComponent::onCreated() { service().initialize(); }

void GAComponent::Events(GAProgressionStatus status, std::int32_t level) { service().addProgressionEvent(status, std::to_string(level)); }

} // namespace ironroad
