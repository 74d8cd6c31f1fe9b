#pragma once
// Small text helpers shared by the tests that run the executable through a shell.

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace ironroad::apptest {

/// The text as one single-quoted shell word.
inline std::string quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

/// A whole file's text ("" when it cannot be read).
inline std::string slurp(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace ironroad::apptest
