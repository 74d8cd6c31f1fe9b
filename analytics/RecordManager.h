#pragma once
// Where screen captures and video recordings belong, and a recorder that records nothing on
// this platform. Both folders sit under "Records" beside the data folder (in its parent):
//   <data folder>/../Records/Video and <data folder>/../Records/ScreenShots, absolute and
//   normalised. Neither is created here.

#include "engine/Routine.h"
#include "engine/SignalHub.h"

#include <cstdint>
#include <filesystem>

namespace Tessavo {

class RecordManager {
public:
    /// Start delay of a recording, in seconds. Never raised.
    engine::Signal<std::int32_t> OnDelayEvent;
    /// Before a recording starts. Never raised.
    engine::Signal<> OnBeforeStartVideoEvent;
    /// After a recording stopped. Never raised.
    engine::Signal<> OnVideoStopedEvent;

    /// For the running world's data folder (WorldConfig::dataDir); with no world or an empty data
    /// folder, the working directory stands in for it. Computed anew on every call.
    static std::filesystem::path VideoFolder();
    static std::filesystem::path ImageFolder();
    static std::filesystem::path VideoFolder(const std::filesystem::path& dataDir);
    static std::filesystem::path ImageFolder(const std::filesystem::path& dataDir);

    void ScreenShot() {}
    bool IsVideoRecording() const { return _videoStarted; }
    /// A routine that ends at its first step without waiting or recording; both arguments are ignored.
    engine::Routine StartVideo(std::int32_t delay, float duration);
    void StopVideo() {}

private:
    bool _videoStarted = false;
};

} // namespace Tessavo
