// The browser's entry point: the options come from the page's query string, the data folder is
// the page's (kept in IndexedDB), and the browser's animation frames run the frame loop.

#include "app/Application.h"
#include "app/Options.h"
#include "engine/Log.h"
#include "engine/platform/web/WebPlatform.h"

#include <emscripten.h>

#include <iostream>
#include <memory>

namespace {

std::unique_ptr<ironroad::Application> gApp;

void runFrame(void*) {
    if (gApp->frame()) {
        engine::web::frameShown();
        return;
    }
    emscripten_cancel_main_loop();
    const int code = gApp->exitCode();
    gApp.reset();
    engine::web::runEnded(code);
}

} // namespace

int main() {
    const std::string query = engine::web::queryString();
    ironroad::ParsedOptions parsed = ironroad::Options::parseQuery(query, {"--data-dir", engine::web::dataDir()});
    if (!parsed.warning.empty()) engine::log::warning(parsed.warning);
    if (!parsed.ok()) {
        // The query is anyone's link: its bytes are shown escaped.
        const std::string text = engine::escapeControl("ironroad: " + parsed.error + " (in the page's query string '?" + query + "')");
        engine::log::error(text);
        engine::web::showFault(text);
        return ironroad::Application::kBadCommandLine;
    }
    if (parsed.options.help) {
        std::cout << ironroad::Options::helpText() << std::flush;
        engine::web::runEnded(ironroad::Application::kDone);
        return ironroad::Application::kDone;
    }
    gApp = std::make_unique<ironroad::Application>(std::move(parsed.options));
    if (!gApp->start()) {
        const int code = gApp->exitCode();
        gApp.reset();
        engine::web::runEnded(code);
        return code;
    }
    engine::web::watchLifecycle();
    // 0 frames a second: the browser's animation frame paces the loop. Never returns.
    emscripten_set_main_loop_arg(runFrame, nullptr, 0, 1);
    return 0;
}
