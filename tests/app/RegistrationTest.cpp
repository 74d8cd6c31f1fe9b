// Every reflected class of the shipped layers is in the class registry after start-up's
// registration: a class that a layer forgets to register (or a header renamed out of the list)
// would otherwise surface only when a scene names it.

#include "app/Types.h"
#include "engine/ClassRegistry.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Declared {
    std::string name;
    std::string file;
};

// Plain (non-template) declarations only: class templates register per instantiation.
std::vector<Declared> declaredClasses() {
    // The name in "IRONROAD_CLASS( Name ,".
    auto declared = [](const std::string& line) -> std::string {
        const std::string macro = "IRONROAD_CLASS(";
        for (std::size_t at = line.find(macro); at != std::string::npos; at = line.find(macro, at + 1)) {
            std::size_t i = line.find_first_not_of(" \t", at + macro.size());
            if (i == std::string::npos || !(std::isalpha(static_cast<unsigned char>(line[i])) || line[i] == '_')) continue;
            const std::size_t end = line.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789_", i);
            if (end == std::string::npos) continue;
            const std::size_t comma = line.find_first_not_of(" \t", end);
            if (comma != std::string::npos && line[comma] == ',') return line.substr(i, end - i);
        }
        return "";
    };
    std::vector<Declared> found;
    for (const char* layer : {"engine", "framework", "game", "analytics", "util", "extras"}) {
        for (const auto& entry : fs::recursive_directory_iterator(fs::path(IRONROAD_SOURCE_DIR) / layer)) {
            if (!entry.is_regular_file() || entry.path().extension() != ".h") continue;
            std::ifstream in(entry.path());
            std::string line;
            while (std::getline(in, line)) {
                // Examples in comments and the macro's own definition declare nothing.
                const auto start = line.find_first_not_of(" \t");
                if (start == std::string::npos || line.compare(start, 2, "//") == 0 || line[start] == '*' || line[start] == '#') continue;
                if (std::string name = declared(line); !name.empty())
                    found.push_back({std::move(name), fs::relative(entry.path(), IRONROAD_SOURCE_DIR).string()});
            }
        }
    }
    return found;
}

} // namespace

TEST(Registration, EveryDeclaredClassOfTheShippedLayersIsRegisteredAtStartUp) {
    ironroad::registerAllTypes();
    const std::vector<Declared> declared = declaredClasses();
    ASSERT_GT(declared.size(), 50u) << "the declaration pattern no longer matches the headers";
    for (const Declared& d : declared)
        EXPECT_NE(engine::ClassRegistry::instance().find(d.name), nullptr)
            << d.name << " (declared in " << d.file << ") is not registered by registerAllTypes()";
}
