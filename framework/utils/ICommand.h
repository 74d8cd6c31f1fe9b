#pragma once

namespace Vantrel {

/// A reversible action for CommandProcessor.
class ICommand {
public:
    virtual ~ICommand() = default;
    virtual void Execute() = 0;
    virtual void Undo() = 0;
};

} // namespace Vantrel
