#pragma once

#include <string>

namespace Tessavo::Interfaces {

/// Something that can be reported as one event request.
class ITessavoEventPathGenerator {
public:
    virtual ~ITessavoEventPathGenerator() = default;
    /// The full request URL of the event: `apiRoot` followed by its own path pieces.
    virtual std::string GenerateEventPath(const std::string& apiRoot) const = 0;
};

} // namespace Tessavo::Interfaces
