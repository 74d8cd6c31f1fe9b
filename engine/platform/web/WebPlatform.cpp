#include "engine/platform/web/WebPlatform.h"

#include "engine/Log.h"
#include "engine/World.h"

#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdlib>

// clang-format off
EM_JS(char*, ironroad_query_string, (), {
    var query = (typeof location == "object" && location.search) ? location.search.substring(1) : "";
    var bytes = lengthBytesUTF8(query) + 1;
    var text = _malloc(bytes);
    stringToUTF8(query, text, bytes);
    return text;
});

EM_JS(void, ironroad_page_notify, (const char* what, int code, const char* text), {
    if (typeof Module.ironroadPage == "function") Module.ironroadPage(UTF8ToString(what), code, UTF8ToString(text));
});

// The file's bytes go to the page as a Blob; false when the file cannot be read.
EM_JS(int, ironroad_offer_download, (const char* path, const char* name), {
    var bytes;
    try {
        bytes = FS.readFile(UTF8ToString(path));
    } catch (e) {
        return 0;
    }
    if (typeof Module.ironroadPage == "function")
        Module.ironroadPage("download", 0, UTF8ToString(name), new Blob([bytes], { type: "text/plain" }));
    return 1;
});
// clang-format on

namespace engine::web {
namespace {

struct Lifecycle {
    World* world = nullptr; // the world the page serves
    bool focused = true;
    bool paused = false;
    bool watching = false;
    bool shownOnce = false;
};

Lifecycle& lifecycle() {
    static Lifecycle l;
    return l;
}

void setFocus(bool focused) {
    Lifecycle& l = lifecycle();
    if (l.focused == focused) return;
    l.focused = focused;
    if (l.world) l.world->dispatchFocus(focused);
}

void setPaused(bool paused) {
    Lifecycle& l = lifecycle();
    if (l.paused == paused) return;
    l.paused = paused;
    if (l.world) l.world->dispatchPause(paused);
}

// Hidden is the page's background (a phone's app switcher, another tab); focus is the window's.
EM_BOOL onVisibility(int, const EmscriptenVisibilityChangeEvent* event, void*) {
    log::info(event->hidden ? "page hidden" : "page visible");
    setPaused(event->hidden != 0);
    return EM_FALSE;
}

EM_BOOL onFocus(int type, const EmscriptenFocusEvent*, void*) {
    setFocus(type == EMSCRIPTEN_EVENT_FOCUS);
    return EM_FALSE;
}

// SDL reports positions in the canvas's CSS pixels; the screen is in drawable pixels.
float pixelRatio(Uint32 windowId) {
    SDL_Window* window = windowId ? SDL_GetWindowFromID(windowId) : nullptr;
    if (!window) return 1.0f;
    int w = 0, h = 0, pw = 0, ph = 0;
    SDL_GetWindowSize(window, &w, &h);
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    return w > 0 && pw > 0 ? static_cast<float>(pw) / static_cast<float>(w) : 1.0f;
}

Sint32 scaled(Sint32 v, float ratio) { return static_cast<Sint32>(static_cast<float>(v) * ratio + 0.5f); }

} // namespace

std::string queryString() {
    char* text = ironroad_query_string();
    std::string query = text ? text : "";
    std::free(text);
    return query;
}

const char* dataDir() { return "/data"; }

void watchLifecycle(World& world) {
    Lifecycle& l = lifecycle();
    l.world = &world;
    if (l.watching) return;
    l.watching = true;
    if (emscripten_set_visibilitychange_callback(nullptr, EM_FALSE, onVisibility) != EMSCRIPTEN_RESULT_SUCCESS)
        log::warning("page: cannot follow the page's visibility; hiding the page will not pause the game");
    emscripten_set_blur_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onFocus);
    emscripten_set_focus_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, EM_FALSE, onFocus);
    EmscriptenVisibilityChangeEvent now{};
    if (emscripten_get_visibility_status(&now) == EMSCRIPTEN_RESULT_SUCCESS && now.hidden) onVisibility(0, &now, nullptr);
}

bool adaptEvent(SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING: return false; // a page ends with its tab
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_HIDDEN: return false; // watchLifecycle's callbacks raise these at once
        default: return true;
        }
    case SDL_KEYDOWN:
    case SDL_KEYUP: return event.key.keysym.sym != SDLK_ESCAPE; // the browser's key (leaves full screen); never quits
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const float r = pixelRatio(event.button.windowID);
        event.button.x = scaled(event.button.x, r);
        event.button.y = scaled(event.button.y, r);
        return true;
    }
    case SDL_MOUSEMOTION: {
        const float r = pixelRatio(event.motion.windowID);
        event.motion.x = scaled(event.motion.x, r);
        event.motion.y = scaled(event.motion.y, r);
        event.motion.xrel = scaled(event.motion.xrel, r);
        event.motion.yrel = scaled(event.motion.yrel, r);
        return true;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP:
        // Finger positions are fractions of the canvas; with no window named the input layer
        // maps them through the screen's size, which is the drawable size.
        event.tfinger.windowID = 0;
        return true;
    default: return true;
    }
}

void stopWatching() { lifecycle().world = nullptr; }

void frameShown() {
    Lifecycle& l = lifecycle();
    if (l.shownOnce) return;
    l.shownOnce = true;
    ironroad_page_notify("first-frame", 0, "");
}

void runEnded(int exitCode) { ironroad_page_notify("ended", exitCode, ""); }

void showFault(const std::string& text) { ironroad_page_notify("fault", 1, text.c_str()); }

void fightChanged(bool fighting) { ironroad_page_notify("fight", fighting ? 1 : 0, ""); }

void betweenLevels() { ironroad_page_notify("between-levels", 0, ""); }

void offerDownload(const std::string& path, const std::string& name) {
    if (!ironroad_offer_download(path.c_str(), name.c_str()))
        log::warning("page: " + path + " cannot be read; there is nothing to download");
}

} // namespace engine::web

// For tests that drive the page: the active root objects named `name` in the world the page
// serves (spawned bullets, for one), through Module.ccall("ironroad_count_objects", ...).
extern "C" EMSCRIPTEN_KEEPALIVE int ironroad_count_objects(const char* name) {
    engine::World* world = engine::web::lifecycle().world;
    if (!world || !name) return -1;
    int count = 0;
    for (engine::SceneObject* root : world->roots())
        if (root && root->name() == name && root->activeInHierarchy()) ++count;
    return count;
}
