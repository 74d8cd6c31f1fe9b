/*
 * Drives a scene from start to restart through a class-wide registry. The component's callbacks
 * translate engine moments into event dispatches and into update passes of the current state,
 * while the static functions let other code request state changes, saves and restarts. Since the
 * registry outlives a scene, each start first drops old listeners and stale object handles before
 * new data is published.
 */
#include "framework/Bootstrap.h"

#include "engine/Log.h"
#include "engine/World.h"
#include "framework/GameData.h"

namespace Vantrel {

void Bootstrap::bind(engine::ClassBuilder<Bootstrap>& c) {
    c.runOrder(500);
    c.field("config", &Bootstrap::config);
}

void Bootstrap::onCreated() {
    // Clearing has to happen at creation: by this component's first run, components with a lower
    // run order have already added their listeners for this scene.
    OnSaveEvent.clear();
    OnGamePreStartEvent.clear();
    OnGameStartEvent.clear();
    OnStateChangedEvent.clear();
}

void Bootstrap::onFirstRun() {
    if (!config)
        engine::log::error(engine::formatText("Bootstrap on '{0}': field 'config' is not set; systems get no config", {object().path()}));
    else
        itemsToInject.push_back(config);
    // The earlier scenes' records stay in the list, but not what they held of those scenes.
    for (const auto& item : itemsToInject)
        if (auto* game = dynamic_cast<GameData*>(item.get())) game->ForgetGoneObjects();
    // Added after the clean-up loop on purpose, because ForgetGoneObjects would also throw away
    // the spare records a new GameData has just prepared.
    itemsToInject.push_back(std::make_shared<GameData>());
    OnGamePreStartEvent.dispatch();
    OnGameStartEvent.dispatch();
}

void Bootstrap::onFrame() {
    // Held for the pass: a state is never freed under its own systems.
    if (std::shared_ptr<GameState> state = currentState) state->RunUpdate();
}

void Bootstrap::onPhysicsStep() {
    if (std::shared_ptr<GameState> state = currentState) state->RunFixedUpdate();
}

void Bootstrap::onFocusChanged(bool focused) {
    if (!focused) SaveGame();
}

void Bootstrap::onPauseChanged(bool paused) {
    if (paused) SaveGame();
}

void Bootstrap::ChangeGameState(EGamestate type) {
    // Stored before the dispatch, so listeners can already read the state being left. On a change
    // from Menu to Game they receive Game and find Menu in lastState.
    lastState = GetCurrentGamestate();
    OnStateChangedEvent.dispatch(type);
}

EGamestate Bootstrap::GetCurrentGamestate() { return currentState ? currentState->Type : EGamestate{}; }

void Bootstrap::SaveGame() { OnSaveEvent.dispatch(); }

void Bootstrap::GameRestart(int sceneIndex) {
    // The size is read again on each pass and the state is held by a copy, so the loop stays valid
    // if a Deactivate call alters gameStates.
    for (std::size_t i = 0; i < gameStates.size(); ++i)
        if (std::shared_ptr<GameState> state = gameStates[i]) state->Deactivate(true);
    SaveGame();
    for (std::size_t i = 0; i < poolsClearHooks_.size(); ++i)
        if (poolsClearHooks_[i].second) poolsClearHooks_[i].second();
    engine::World* world = engine::World::currentOrNull();
    if (!world) {
        // By now the states are deactivated, the save event is raised and the pools are emptied;
        // only the scene load is skipped.
        engine::log::error("Bootstrap.GameRestart: no world to load scene " + std::to_string(sceneIndex) + " in");
        return;
    }
    world->requestSceneLoad(sceneIndex);
}

void Bootstrap::SetPoolsClearHook(const std::string& name, std::function<void()> hook) {
    for (auto it = poolsClearHooks_.begin(); it != poolsClearHooks_.end(); ++it) {
        if (it->first != name) continue;
        if (hook)
            it->second = std::move(hook);
        else
            poolsClearHooks_.erase(it);
        // Leaving at once matters after an erase, which invalidates the iterator the loop would
        // advance.
        return;
    }
    if (hook) poolsClearHooks_.emplace_back(name, std::move(hook));
}

void Bootstrap::ResetRegistry() {
    lastState = EGamestate{};
    currentState.reset();
    gameStates.clear();
    systems.clear();
    itemsToInject.clear();
    OnSaveEvent.clear();
    OnGamePreStartEvent.clear();
    OnGameStartEvent.clear();
    OnStateChangedEvent.clear();
    poolsClearHooks_.clear();
}

} // namespace Vantrel
