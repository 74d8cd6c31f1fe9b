#pragma once
// Names of enumerations, for authored data and log lines.

#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace engine {

struct EnumInfo {
    std::string name;
    std::vector<std::pair<std::string, long long>> values;

    std::optional<long long> valueOf(std::string_view n) const {
        for (auto& [k, v] : values)
            if (k == n) return v;
        return std::nullopt;
    }
    const std::string* nameOf(long long v) const {
        for (auto& [k, val] : values)
            if (val == v) return &k;
        return nullptr;
    }
    std::string namesList() const {
        std::string s;
        for (auto& [k, v] : values) s += (s.empty() ? "" : ", ") + k;
        return s;
    }
};

namespace detail {
const EnumInfo* findEnum(std::type_index type);
void addEnum(std::type_index type, EnumInfo info);
} // namespace detail

/// Registers the names of enumeration E; a second call for the same type is ignored.
template <class E> void registerEnum(std::string name, std::initializer_list<std::pair<const char*, E>> values) {
    if (detail::findEnum(typeid(E))) return;
    EnumInfo info{std::move(name), {}};
    for (auto& [n, v] : values) info.values.emplace_back(n, static_cast<long long>(v));
    detail::addEnum(typeid(E), std::move(info));
}

template <class E> const EnumInfo* enumInfo() { return detail::findEnum(typeid(E)); }

/// The registered name of a value, or its number when it has none.
template <class E> std::string enumName(E value) {
    if (const EnumInfo* info = enumInfo<E>())
        if (const std::string* n = info->nameOf(static_cast<long long>(value))) return *n;
    return std::to_string(static_cast<long long>(value));
}

} // namespace engine
