#pragma once
// What ReflectionExtensions throws for a member or constructor it cannot find or call;
// what() names the class and the member.

#include <stdexcept>
#include <string>

namespace Vantrel {

class ReflectionError : public std::runtime_error {
public:
    explicit ReflectionError(const std::string& message) : std::runtime_error(message) {}
};

} // namespace Vantrel
