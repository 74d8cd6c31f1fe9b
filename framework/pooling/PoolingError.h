#pragma once
// What the pooling system throws when a request cannot be met. Nothing has changed when it is
// thrown; what() names what was asked ("PoolingSystem.GetObject('Bullet'): no pool ...").

#include <stdexcept>
#include <string>

namespace Vantrel {

class PoolingError : public std::runtime_error {
public:
    explicit PoolingError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace Vantrel
