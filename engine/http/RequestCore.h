#pragma once
// What both HTTP back ends (libcurl on the desktop, fetch in the browser) do the same way, so
// that a request's outcome, its log lines and its callback never differ between them: how an
// answer becomes a success or an error, how the request dropped for room fails, and how the
// completions are handed back.

#include "engine/Log.h"
#include "engine/http/HttpClient.h"
#include "engine/http/HttpResult.h"

#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace engine::http_core {

/// curl's CURLE_ABORTED_BY_CALLBACK: the code of a request dropped for room, on both back ends.
inline constexpr int kDroppedCode = 42;

/// Settles `r` once its transfer ended with r.curlCode and r.status set: a transport failure
/// keeps `transportError`, an answer of 400 or more is an error naming its status.
inline void settle(HttpResult& r, std::string transportError) {
    if (r.curlCode != 0) {
        r.success = false;
        r.error = std::move(transportError);
    } else if (r.status >= 400) {
        r.success = false;
        std::string error("The requested URL returned error: "); // appended: GCC 12 -O3 warns falsely on literal + temporary
        error += std::to_string(r.status);
        r.error = std::move(error);
    } else {
        r.success = true;
        r.error.clear();
    }
}

/// The oldest request made room for another: one warning naming it, and its failure.
inline void markDropped(HttpResult& r) {
    log::warning(formatText("HTTP: {0} requests in flight, the most allowed: dropped the oldest, {1}",
                            {std::to_string(HttpClient::kMaxInFlight), r.url}));
    r.success = false;
    r.curlCode = kDroppedCode;
    r.error = "dropped: more than " + std::to_string(HttpClient::kMaxInFlight) + " requests were in flight";
}

/// Runs the callbacks of the completed requests in order and empties the list. A callback that
/// throws is logged and the others still run. Called after the bookkeeping, so that a callback
/// may start or cancel requests freely.
template <class Request> void complete(std::vector<std::unique_ptr<Request>>& done) {
    for (auto& r : done) {
        if (!r->callback) continue;
        try {
            r->callback(r->result);
        } catch (const std::exception& ex) {
            log::error(formatText("HTTP: completion of {0} threw: {1}", {r->result.url, ex.what()}));
        } catch (...) {
            log::error(formatText("HTTP: completion of {0} threw an unknown exception", {r->result.url}));
        }
    }
    done.clear();
}

} // namespace engine::http_core
