#pragma once
// Runs commands and undoes them in the order they were run (first in, first out: Undo takes
// back the oldest command still held, not the newest).

#include "framework/utils/ICommand.h"

#include <deque>
#include <memory>

namespace Vantrel {

class CommandProcessor {
public:
    /// `maxCount` is only a hint for the first storage; the queue grows without bound.
    explicit CommandProcessor(int maxCount = 0);

    /// Appends the command, then executes it. A null command is ignored.
    void Process(std::shared_ptr<ICommand> command);
    /// Removes the oldest command and undoes it; nothing when empty.
    void Undo();
    std::size_t Count() const { return commands.size(); }

    std::deque<std::shared_ptr<ICommand>> commands;
};

} // namespace Vantrel
