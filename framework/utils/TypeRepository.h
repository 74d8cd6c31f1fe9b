#pragma once
// A store of one value per type, keyed by the type argument of each call.
//
//   TypeRepository<std::shared_ptr<engine::Object>> repo;
//   repo.TryCreateData<GameData>(data);
//   std::shared_ptr<GameData> d = repo.Get<GameData>();
//
// With TValue = std::shared_ptr<Base>, Get<T>() returns std::shared_ptr<T> (empty when the stored
// value is not a T); with TValue = std::any, a T* into the stored value (null when it holds
// something else); otherwise the stored TValue. Get<T>() for a type with no entry throws
// std::out_of_range naming the type.

#include <any>
#include <memory>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <typeindex>
#include <typeinfo>
#include <unordered_map>
#include <utility>

namespace Vantrel {

template <class TValue> class TypeRepository {
public:
    using Map = std::unordered_map<std::type_index, TValue>;

    TypeRepository() = default;
    explicit TypeRepository(Map dataBase) : dataBase_(std::move(dataBase)) {}

    template <class T> auto Get() const {
        auto it = dataBase_.find(std::type_index(typeid(T)));
        if (it == dataBase_.end()) throw std::out_of_range(std::string("TypeRepository.Get: nothing is stored under ") + typeid(T).name());
        if constexpr (IsShared<TValue>::value) {
            return std::dynamic_pointer_cast<T>(it->second);
        } else if constexpr (std::is_same_v<TValue, std::any>) {
            return std::any_cast<T>(&it->second);
        } else {
            return it->second;
        }
    }
    /// Stores `data` under T unless something is stored there already.
    template <class T> void TryCreateData(TValue data) { dataBase_.try_emplace(std::type_index(typeid(T)), std::move(data)); }
    /// Replaces the value under T; never adds one.
    template <class T> void OverrideData(TValue data) {
        auto it = dataBase_.find(std::type_index(typeid(T)));
        if (it != dataBase_.end()) it->second = std::move(data);
    }
    /// Removes the entry of T if there is one; `data` is not looked at.
    template <class T> void Remove(const TValue& data = {}) {
        (void)data;
        dataBase_.erase(std::type_index(typeid(T)));
    }
    template <class T> bool HasType() const { return dataBase_.count(std::type_index(typeid(T))) > 0; }

    const Map& dataBase() const { return dataBase_; }

private:
    template <class V> struct IsShared : std::false_type {};
    template <class B> struct IsShared<std::shared_ptr<B>> : std::true_type {};
    Map dataBase_;
};

} // namespace Vantrel
