/*
 * Keeps the one journal that the probes write into, picks entries from it by their ending, and
 * makes the test classes known by name. Entries stay in call order, and callers empty the list
 * through the reference they get.
 */
#include "Probes.h"

#include "framework/FrameworkTypes.h"

namespace fwtest {

std::vector<std::string>& journal() {
    static std::vector<std::string> entries;
    return entries;
}

void note(const std::string& entry) { journal().push_back(entry); }

std::vector<std::string> journalOf(const std::string& suffix) {
    std::vector<std::string> out;
    // The size is tested first: for an entry shorter than the suffix the unsigned start position
    // would wrap and compare would throw.
    for (const auto& e : journal())
        if (e.size() >= suffix.size() && e.compare(e.size() - suffix.size(), suffix.size(), suffix) == 0) out.push_back(e);
    return out;
}

void LateProbe::onFirstRun() {
    note("late.firstRun");
    currentAtFirstRun = Vantrel::Bootstrap::GetCurrentGamestate();
    // With no current state the result is false, which replaces the field's initial true.
    currentEnteredAtFirstRun = Vantrel::Bootstrap::currentState && Vantrel::Bootstrap::currentState->isInited;
}

void registerProbes() {
    Vantrel::registerFrameworkTypes();
    engine::registerClass<P1>();
    engine::registerClass<P2>();
    engine::registerClass<P3>();
    engine::registerClass<P4>();
    engine::registerClass<P5>();
    engine::registerClass<Inert>();
    engine::registerClass<LateProbe>();
    engine::registerClass<UnloadProbe>();
    engine::registerClass<DerivedWithPrivate>();
    engine::registerClass<NotASystem>();
    engine::registerClass<ScreenA>();
    engine::registerClass<ScreenB>();
    engine::registerClass<ScreenUser>();
}

} // namespace fwtest
