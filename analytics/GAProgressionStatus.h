#pragma once

namespace ironroad {

/// Progression status of the game-analytics service. Undefined is never passed.
enum class GAProgressionStatus { Undefined = 0, Start = 1, Complete = 2, Fail = 3 };

/// "start", "complete", "fail" ("undefined" for anything else).
const char* progressionStatusName(GAProgressionStatus status);

} // namespace ironroad
