/*
 * Keeps one process-wide table of enumeration names by type, created on first use.
 */
#include "engine/Enum.h"

#include <map>

namespace engine::detail {
namespace {
std::map<std::type_index, EnumInfo>& enums() {
    static std::map<std::type_index, EnumInfo> table;
    return table;
}
} // namespace

const EnumInfo* findEnum(std::type_index type) {
    auto& t = enums();
    auto it = t.find(type);
    return it == t.end() ? nullptr : &it->second;
}

// emplace leaves an existing entry alone, so pointers from findEnum stay valid.
void addEnum(std::type_index type, EnumInfo info) { enums().emplace(type, std::move(info)); }

} // namespace engine::detail
