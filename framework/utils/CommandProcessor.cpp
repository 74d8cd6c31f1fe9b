/*
 * Each command enters the queue before it executes and leaves it before it is undone, so one that
 * throws in Execute stays queued.
 */
#include "framework/utils/CommandProcessor.h"

namespace Vantrel {

CommandProcessor::CommandProcessor(int) {}

void CommandProcessor::Process(std::shared_ptr<ICommand> command) {
    if (!command) return;
    commands.push_back(command);
    command->Execute();
}

void CommandProcessor::Undo() {
    if (commands.empty()) return;
    auto command = std::move(commands.front());
    commands.pop_front();
    command->Undo();
}

} // namespace Vantrel
