/*
 * Pins down a recorder that names its folders but records nothing. The folder functions are plain
 * path arithmetic on the data folder, while the recorder's methods must leave its state and its
 * events untouched.
 */
#include "analytics/RecordManager.h"

#include <gtest/gtest.h>

#include <filesystem>

using Tessavo::RecordManager;

TEST(RecordManager, FoldersSitUnderRecordsBesideTheDataFolder) {
    struct Case {
        const char* dataDir;
        const char* video;
        const char* images;
    };
    // The path is normalised, then its last piece gives way to Records: "/a/b/./c/../data" becomes
    // "/a/b/data", so the result sits in "/a/b". A trailing slash does not count as a piece.
    const Case cases[] = {
        {"/a/b/data", "/a/b/Records/Video", "/a/b/Records/ScreenShots"},
        {"/a/b/data/", "/a/b/Records/Video", "/a/b/Records/ScreenShots"},
        {"/a/b/./c/../data", "/a/b/Records/Video", "/a/b/Records/ScreenShots"},
        {"/data", "/Records/Video", "/Records/ScreenShots"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dataDir);
        EXPECT_EQ(RecordManager::VideoFolder(c.dataDir), std::filesystem::path(c.video));
        EXPECT_EQ(RecordManager::ImageFolder(c.dataDir), std::filesystem::path(c.images));
        EXPECT_FALSE(std::filesystem::exists(c.video)) << "folders are never created";
    }
    // A relative data folder becomes absolute.
    auto video = RecordManager::VideoFolder("rel/data");
    EXPECT_TRUE(video.is_absolute());
    EXPECT_EQ(video, (std::filesystem::current_path() / "rel" / "Records" / "Video").lexically_normal());
}

TEST(RecordManager, RecorderRecordsNothingAndRaisesNothing) {
    RecordManager recorder;
    // Shared by the three handlers and read at the very end, so it covers ScreenShot, StartVideo
    // and StopVideo together.
    int raised = 0;
    recorder.OnDelayEvent.add([&](std::int32_t) { ++raised; });
    recorder.OnBeforeStartVideoEvent.add([&] { ++raised; });
    recorder.OnVideoStopedEvent.add([&] { ++raised; });

    EXPECT_FALSE(recorder.IsVideoRecording());
    recorder.ScreenShot();
    engine::Routine routine = recorder.StartVideo(3, 10.0f);
    ASSERT_TRUE(routine);
    // After release the test owns the coroutine and must destroy it, but not before its promise
    // has been read.
    auto handle = routine.release();
    handle.resume(); // its first step
    EXPECT_TRUE(handle.done());
    EXPECT_EQ(handle.promise().wait.kind, engine::WaitKind::None) << "it must not wait";
    handle.destroy();
    EXPECT_FALSE(recorder.IsVideoRecording());
    recorder.StopVideo();
    EXPECT_FALSE(recorder.IsVideoRecording());
    EXPECT_EQ(raised, 0);
}
