#pragma once
// What the browser build needs from the page around the game (engine/platform/web, built only
// for the browser):
//  - the page's query string, read as the command line (the app turns it into options);
//  - the data folder, which the page keeps in IndexedDB: the page mounts it at dataDir() and
//    loads it before the game starts, and writes it back after every change (see web/pre.js);
//  - the page's lifecycle: hidden -> World::dispatchPause(true), visible -> (false); the
//    window's blur -> World::dispatchFocus(false), focus -> (true). These run at once from the
//    browser's event, not in the next frame: a hidden page gets no animation frames, and the
//    pause's analytics request must leave while the page still runs.
//  - SDL's events adapted to the page: pointer positions in drawable pixels (the canvas is
//    drawn at the device's pixel ratio), SDL's own focus, visibility and quit events dropped.

#include <SDL.h>

#include <string>

namespace engine {
class World;
}

namespace engine::web {

/// The page's query string without its '?' ("seed=1&autoplay=1"); "" when there is none.
std::string queryString();
/// Where the page keeps the data folder ("/data").
const char* dataDir();

/// Follows the page's visibility and focus and raises the lifecycle's events on `world`, the
/// world the page serves, until stopWatching(). Called again, it serves the new world.
void watchLifecycle(World& world);
/// The page serves no world any more (the run has ended): its events are ignored.
void stopWatching();

/// Prepares an SDL event for the frame loop; false when the loop must skip it.
bool adaptEvent(SDL_Event& event);

/// Tells the page that a frame has been shown (the first one removes its loading cover).
void frameShown();
/// Tells the page that the run has ended with `exitCode` (the page says so over the canvas).
void runEnded(int exitCode);
/// Shows a fault that stops the game before it starts, over the canvas (it is in the log too).
void showFault(const std::string& text);

} // namespace engine::web
