#pragma once
// The outcome of one HTTP request, handed to its completion callback on the main thread.

#include <string>

namespace engine {

struct HttpResult {
    /// True when the transport finished (curl code 0) and the status is below 400.
    bool success = false;
    /// HTTP status of the last answer received; 0 when none arrived (refused, time-out, bad URL).
    long status = 0;
    /// CURLcode of the transfer (0 = CURLE_OK; 2, CURLE_FAILED_INIT, when libcurl could not be
    /// opened).
    int curlCode = 0;
    /// Empty on success. Otherwise curl's error buffer, else curl_easy_strerror, or for an
    /// answered request with status >= 400 "The requested URL returned error: <status>", or
    /// for a body past HttpClient::kMaxBodyBytes "response larger than <limit> bytes" (curlCode
    /// 23, CURLE_WRITE_ERROR).
    std::string error;
    /// The answer's body as received (also kept for error statuses); empty when it was cut off
    /// for its size.
    std::string body;
    /// The URL as given to HttpClient::get.
    std::string url;
};

} // namespace engine
