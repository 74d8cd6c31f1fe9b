/*
 * Maps each status to the lower-case word written in progression records; values outside the
 * enumeration also give "undefined".
 */
#include "analytics/GAProgressionStatus.h"

namespace ironroad {

const char* progressionStatusName(GAProgressionStatus status) {
    switch (status) {
    case GAProgressionStatus::Start: return "start";
    case GAProgressionStatus::Complete: return "complete";
    case GAProgressionStatus::Fail: return "fail";
    default: return "undefined";
    }
}

} // namespace ironroad
