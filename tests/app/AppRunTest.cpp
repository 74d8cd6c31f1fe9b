// End-to-end runs of the built executable: the command line, exit codes, headless runs, scene
// faults, validation and screenshots.

#include "tests/support/RunGame.h"
#include <gtest/gtest.h>

#include <stb_image.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

using Outcome = ironroad::testing::GameOutcome;

using ironroad::testing::quote;

using ironroad::testing::slurp;

// Gives each test its own folder with a small assets tree, and runs the real executable as a
// separate process. Tests see only its exit code, its two output streams and the files it leaves.
class AppRunTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time out of each
        // other's folders.
        dir = fs::temp_directory_path() /
              ("ironroad_app_" + std::to_string(::getpid()) + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an interrupted run with the same process id may have left; a missing folder
        // is not an error.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // An own assets folder with the render demo as scene 0.
        assets = dir / "assets";
        // copy_file does not create parent folders, so both must exist before the copies below.
        fs::create_directories(assets / "scenes");
        fs::create_directories(assets / "resources/Materials");
        const fs::path shipped = IRONROAD_DEFAULT_ASSETS;
        fs::copy_file(shipped / "scenes/render_demo.json", assets / "scenes/render_demo.json");
        fs::copy_file(shipped / "resources/Materials/DemoCrate.json", assets / "resources/Materials/DemoCrate.json");
        // The list names one scene, so 0 is the only valid scene number until a test writes
        // another list.
        write("scenes.json", R"({"scenes": ["scenes/render_demo.json"]})");
    }
    void TearDown() override { fs::remove_all(dir); }

    void write(const std::string& relative, const std::string& text) {
        fs::create_directories((assets / relative).parent_path());
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the game is started.
        std::ofstream(assets / relative) << text;
    }

    /// `wrapper` runs the executable inside another command (a virtual X server).
    Outcome run(const std::vector<std::string>& args, bool withOwnFolders = true, const std::string& wrapper = "") {
        ironroad::testing::GameCommand c;
        c.wrapper = wrapper;
        // Relative paths in the arguments, such as a.png, then land in the test's folder.
        c.cwd = dir;
        // These options come first and the test's own follow. A test that repeats --data-dir or
        // --assets counts on the later value being used.
        if (withOwnFolders) c.args = {"--assets", assets.string(), "--data-dir", (dir / "data").string()};
        c.args.insert(c.args.end(), args.begin(), args.end());
        return ironroad::testing::runGame(c);
    }

    fs::path dir, assets;
};

TEST_F(AppRunTest, HelpListsEveryOptionAndTheExitCodes) {
    // Passing false leaves out the fixture's folders, so help is asked for with no other option on
    // the command line.
    Outcome r = run({"--help"}, false);
    EXPECT_EQ(r.code, 0) << r.err;
    for (const char* option : {"--headless", "--size", "--frames", "--dt", "--seed", "--assets", "--scene", "--data-dir", "--input",
                               "--autoplay", "--screenshot", "--screenshot-frame", "--log", "--analytics-url", "--validate", "--help"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option << " missing from:\n" << r.out;
    EXPECT_NE(r.out.find("2 bad command line"), std::string::npos);
}

TEST_F(AppRunTest, VersionAndShortHelpPrintAndExit0) {
    Outcome version = run({"--version"}, false);
    EXPECT_EQ(version.code, 0) << version.err;
    // The version macro is a string literal joined to its neighbours when compiled. Comparing the
    // whole output also rules out extra lines.
    EXPECT_EQ(version.out, "ironroad " IRONROAD_VERSION "\n");
    Outcome help = run({"-h"}, false);
    EXPECT_EQ(help.code, 0) << help.err;
    // A match at position 0 means the output begins with the usage line.
    EXPECT_EQ(help.out.rfind("Usage: ironroad [options]", 0), 0u) << help.out;
}

// An installed tree (bin/ironroad beside share/ironroad/assets), wherever it is put, plays its
// own data rather than the data the executable was built with.
TEST_F(AppRunTest, AnInstalledGameFindsItsDataBesideItsFolder) {
    const fs::path tree = dir / "somewhere/else";
    fs::create_directories(tree / "bin");
    fs::create_directories(tree / "share/ironroad");
    fs::copy_file(IRONROAD_BINARY, tree / "bin/ironroad");
    fs::copy(assets, tree / "share/ironroad/assets", fs::copy_options::recursive);
    // This scene file does not exist anywhere. A message naming it can only come from a run that
    // read this list, which is how the test tells the installed data from the built-in data.
    std::ofstream(tree / "share/ironroad/assets/scenes.json") << R"({"scenes": ["scenes/installed_only.json"]})";
    // Builds the command itself because run() does not choose the executable and would add
    // --assets, which would settle the question under test.
    ironroad::testing::GameCommand c;
    c.binary = tree / "bin/ironroad";
    c.args = {"--validate", "--data-dir", (dir / "data").string()};
    const Outcome r = ironroad::testing::runGame(c);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("scenes/installed_only.json"), std::string::npos) << r.err;
}

TEST_F(AppRunTest, BadCommandLinesExitWithCode2AndSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* fragment;
    };
    // The cases cover unknown names, missing and malformed values, numbers out of range and
    // options that contradict each other. For instance, screenshot frame 5 cannot be reached in a
    // run of 3 frames.
    const Case cases[] = {
        {{"--nope"}, "unknown option '--nope'"},
        {{"--frmaes", "3"}, "unknown option '--frmaes' (did you mean --frames?)"},
        {{"stray"}, "unexpected argument 'stray'"},
        {{"--frames"}, "--frames needs a value"},
        {{"--frames", "ten"}, "--frames: 'ten'"},
        {{"--frames", "-5"}, "--frames: '-5'"},
        {{"--size", "540"}, "--size: '540'"},
        {{"--size", "0x960"}, "--size: '0x960'"},
        {{"--size", "540x960x2"}, "--size: '540x960x2'"},
        {{"--dt", "0"}, "--dt: '0'"},
        {{"--dt", "nan"}, "--dt: 'nan'"},
        {{"--seed", "12abc"}, "--seed: '12abc'"},
        {{"--scene", "-1"}, "--scene: '-1'"},
        {{"--headless=yes"}, "--headless takes no value"},
        {{"--render-scale", "0"}, "--render-scale: '0' is not a scale"},
        {{"--render-scale", "1.5"}, "--render-scale: '1.5' is not a scale"},
        {{"--screenshot-frame", "3"}, "--screenshot-frame needs --screenshot"},
        {{"--screenshot", "a.png", "--screenshot-frame", "0"}, "--screenshot-frame: '0'"},
        {{"--frames", "3", "--screenshot", "a.png", "--screenshot-frame", "5"}, "--screenshot-frame 5 is past --frames 3"},
        {{"--data-dir", (dir / "data").string(), "--record", (dir / "data" / "settings.sqlite3").string()}, "would destroy the saved game"},
        {{"--analytics-url", "ftp://127.0.0.1/"}, "--analytics-url: 'ftp://127.0.0.1/' is not an http:// or https:// URL"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        // Without the fixture's folders the process gets exactly the arguments shown in the trace.
        Outcome r = run(c.args, false);
        EXPECT_EQ(r.code, 2);
        EXPECT_NE(r.err.find(c.fragment), std::string::npos) << r.err;
    }
}

TEST_F(AppRunTest, HeadlessRunOfAHundredFramesExits0AndMakesTheDataFolder) {
    // None of these three levels exists yet, so the game has to create the parents too.
    fs::path data = dir / "data/deeper/still";
    Outcome r = run({"--headless", "--frames", "100", "--dt", "0.02", "--seed", "7", "--data-dir", data.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::is_directory(data));
    EXPECT_EQ(r.err.find("[error]"), std::string::npos) << r.err;
}

TEST_F(AppRunTest, TheShippedGameRunsAHundredHeadlessFrames) {
    // Uses the shipped assets but still names a data folder, so the run's saved data stays inside
    // the test's folder.
    Outcome r = run({"--headless", "--frames", "100", "--dt", "0.02", "--data-dir", (dir / "data").string()}, false);
    EXPECT_EQ(r.code, 0) << r.err;
}

// The requests would go to a sibling path ("…/apievent/…"): said once, and the run goes on.
TEST_F(AppRunTest, AnAnalyticsUrlWithoutATrailingSlashIsWarnedAbout) {
    Outcome r = run(
        {"--headless", "--frames", "3", "--dt", "0.02", "--data-dir", (dir / "data").string(), "--analytics-url", "http://127.0.0.1:9/api"},
        false);
    EXPECT_EQ(r.code, 0) << r.err;
    std::size_t warned = 0;
    // Adds 1 for a line that both starts with the warning tag and names the URL, so a repeated
    // warning would make the sum 2.
    for (const auto& l : r.errLines())
        warned += l.rfind("[warning]", 0) == 0 && l.find("http://127.0.0.1:9/api does not end with '/'") != std::string::npos;
    EXPECT_EQ(warned, 1u) << r.err;
}

TEST_F(AppRunTest, ABrokenSceneExits1WithOneLineNamingFileObjectAndField) {
    // The text is valid JSON, so the message has to come from checking the field and not from
    // parsing.
    write("scenes/broken.json", R"({"objects": [{"name": "Crate", "components": [{"class": "MeshRenderer", "mesh": 42}]}]})");
    write("scenes.json", R"({"scenes": ["scenes/broken.json"]})");
    fs::path logFile = dir / "run.log";
    Outcome r = run({"--headless", "--frames", "10", "--log", logFile.string()});
    EXPECT_EQ(r.code, 1);
    std::vector<std::string> errorLines;
    for (const auto& l : r.errLines())
        if (l.rfind("[error]", 0) == 0) errorLines.push_back(l);
    // Must stop here on any other count, because element 0 is read below.
    ASSERT_EQ(errorLines.size(), 1u) << r.err;
    for (const char* part : {"scenes/broken.json", "Crate", "mesh"})
        EXPECT_NE(errorLines[0].find(part), std::string::npos) << errorLines[0];
    // Drops the tag and looks for the message alone, so the log file may put something else in
    // front of it.
    EXPECT_NE(slurp(logFile).find(errorLines[0].substr(std::string("[error] ").size())), std::string::npos) << "also in the log file";
}

TEST_F(AppRunTest, RunFaultsExit1WithOneLine) {
    // The first line is valid and the second is not, so the expected :2 also checks that lines are
    // counted from 1.
    write("bad_input.txt", "0 tap 10 10\n5 wiggle 3\n");
    write("input.json", R"({"axes": [{"name": "Horizontal", "negativeKeys": ["Left"], "positiveKeys": ["Right"]}], "buttons": []})");
    write("unknown_axis.txt", "0 axis Horizontal 1\n3 axis Sideways 1\n");
    struct Case {
        std::vector<std::string> args;
        const char* fragment;
    };
    // Scene 4 is past the one-scene list. The analytics case fails because the fixture's assets
    // have no Settings resource for the URL to go into. /dev/zero never ends, so reading it to the
    // end would hang the run.
    const Case cases[] = {
        {{"--headless", "--scene", "4"}, "4"},
        {{"--headless", "--frames", "5", "--input", (assets / "bad_input.txt").string()}, "bad_input.txt:2"},
        {{"--headless", "--frames", "5", "--input", (assets / "unknown_axis.txt").string()}, "unknown_axis.txt:2: unknown axis 'Sideways'"},
        {{"--headless", "--frames", "5", "--input", (dir / "none.txt").string()}, "none.txt"},
        {{"--headless", "--frames", "5", "--input", assets.string()}, "a folder"},
        {{"--headless", "--frames", "5", "--input", "/dev/zero"}, "/dev/zero"},
        {{"--headless", "--frames", "2", "--screenshot", (dir / "no/such/folder/shot.png").string()}, "shot.png"},
        {{"--headless", "--frames", "2", "--analytics-url", "http://127.0.0.1:9/"}, "Settings"},
        {{"--headless", "--assets", (dir / "missing").string()}, "missing"},
    };
    for (const Case& c : cases) {
        std::string joined;
        for (auto& a : c.args) joined += a + " ";
        SCOPED_TRACE(joined);
        Outcome r = run(c.args);
        EXPECT_EQ(r.code, 1);
        std::vector<std::string> errors;
        for (const auto& l : r.errLines())
            if (l.rfind("[error]", 0) == 0) errors.push_back(l);
        // One fault must give one error line; a second line repeating it would fail here.
        ASSERT_EQ(errors.size(), 1u) << r.err;
        EXPECT_NE(errors[0].find(c.fragment), std::string::npos) << errors[0];
    }
}

TEST_F(AppRunTest, ValidatePrintsEveryFaultOrNoFaults) {
    Outcome ok = run({"--validate"});
    EXPECT_EQ(ok.code, 0) << ok.out << ok.err;
    EXPECT_NE(ok.out.find("no faults"), std::string::npos) << ok.out;

    // The three bad files lie in different folders. The demo scene passed the check above, so it
    // does not depend on the template or the material; they are found because the check reads
    // those folders as well.
    write("scenes/broken.json", R"({"objects": [{"name": "Crate", "components": [{"class": "MeshRenderer", "mesh": "Cube"}]}]})");
    write("scenes.json", R"({"scenes": ["scenes/render_demo.json", "scenes/broken.json"]})");
    write("templates/bad.json", R"({"name": "Shell", "components": [{"class": "ParticleBurst", "count": "many"}]})");
    write("resources/Materials/Bad.json", R"({"class": "Material", "mode": "Shiny"})");
    Outcome bad = run({"--validate"});
    EXPECT_EQ(bad.code, 1);
    EXPECT_EQ(bad.out, "") << "faults go to the error stream";
    for (const char* part : {"scenes/broken.json", "templates/bad.json", "Materials/Bad.json"})
        EXPECT_NE(bad.err.find(part), std::string::npos) << part << " not reported in:\n" << bad.err;
    // The total must match the three files, so a fault counted twice or missed fails even when all
    // the names appear.
    EXPECT_NE(bad.err.find("--validate: 3 faults\n"), std::string::npos) << bad.err;
}

// Data that once crashed, hung or passed the check: play and --validate refuse it alike, in one
// line naming the file.
TEST_F(AppRunTest, HostileDataIsRefusedInOneLineByPlayAndByValidate) {
    // Writes all the openings and then as many closings: chain(2) gives an object N whose children
    // list holds another N with an empty list. One level nests both an object and an array. 300
    // levels are therefore about 600 deep as JSON, under the limit of 1024 but over the 256 for
    // objects, while 30000 levels pass the JSON limit first.
    auto chain = [](int levels) {
        std::string s;
        for (int i = 0; i < levels; ++i) s += R"({"name": "N", "children": [)";
        for (int i = 0; i < levels; ++i) s += "]}";
        return s;
    };
    struct Case {
        const char* what;
        std::function<void(const fs::path&)> prepare; // writes into a copy of the assets folder
        // All of these must occur in the same line, so a message that names the file but not the
        // reason is not enough.
        std::vector<std::string> parts;
    };
    // Replaces the scene list, so the prepared file is the only scene the game is told to load.
    auto onlyScene = [](const fs::path& root, const std::string& file) {
        std::ofstream(root / "scenes.json") << R"({"scenes": [")" + file + R"("]})";
    };
    // The lambdas hold chain and onlyScene by reference, so the two must stay declared before this
    // table in the same function.
    const Case cases[] = {
        {"objects nested past the limit",
         [&](const fs::path& root) {
             std::ofstream(root / "scenes/deep.json") << "{\"objects\": [" + chain(300) + "]}";
             onlyScene(root, "scenes/deep.json");
         },
         {"scenes/deep.json: object 'N/N/N", "nested at most 256 levels"}},
        {"JSON nested 30000 deep",
         [&](const fs::path& root) {
             std::ofstream(root / "scenes/deep.json") << "{\"objects\": [" + chain(30000) + "]}";
             onlyScene(root, "scenes/deep.json");
         },
         {"scenes/deep.json", "JSON nested at most 1024 levels"}},
        {"a scene that is a folder",
         [&](const fs::path& root) {
             fs::create_directories(root / "scenes/folder.json");
             onlyScene(root, "scenes/folder.json");
         },
         {"scenes/folder.json", "a folder"}},
        {"a template linked to /dev/zero",
         [&](const fs::path& root) {
             fs::create_directories(root / "templates");
             // The link has an ordinary name but leads to a device that never ends, so the kind of
             // file has to be checked before reading.
             fs::create_symlink("/dev/zero", root / "templates/zero.json");
             std::ofstream(root / "scenes/zero.json") << R"({"objects": [{"template": "templates/zero.json"}]})";
             onlyScene(root, "scenes/zero.json");
         },
         {"templates/zero.json", "not a regular file"}},
        {"a template linked to a file outside the assets folder",
         [&](const fs::path& root) {
             // The parent of the copy is the test's folder. The template is valid in itself, so
             // its place outside the assets is the only fault.
             std::ofstream(root.parent_path() / "shell.json") << R"({"name": "Shell"})";
             fs::create_directories(root / "templates");
             fs::create_symlink(root.parent_path() / "shell.json", root / "templates/shell.json");
             std::ofstream(root / "scenes/shell.json") << R"({"objects": [{"template": "templates/shell.json"}]})";
             onlyScene(root, "scenes/shell.json");
         },
         {"templates/shell.json", "outside the assets folder (a link to "}},
        {"a model in a folder linked from outside",
         [&](const fs::path& root) {
             fs::create_directories(root.parent_path() / "models");
             std::ofstream(root.parent_path() / "models/crate.obj") << "v 0 0 0\nv 1 0 0\nv 0 1 0\nf 1 2 3\n";
             // Here the folder is the link and the model inside is a plain file with a valid
             // triangle. Looking at the last part of the path alone would not show that it lies
             // outside.
             fs::create_directory_symlink(root.parent_path() / "models", root / "models");
             std::ofstream(root / "scenes/model.json")
                 << R"({"objects": [{"name": "Crate", "components": [{"class": "MeshRenderer", "model": "models/crate.obj"}]}]})";
             onlyScene(root, "scenes/model.json");
         },
         {"scenes/model.json: object 'Crate'", "models/crate.obj", "outside the assets folder"}},
        {"an input set-up linked to a file outside the assets folder",
         [&](const fs::path& root) {
             std::ofstream(root.parent_path() / "input.json") << R"({"axes": [], "buttons": []})";
             // The scene list is left as it was, so the fault must be found in the input set-up
             // while the scene is good.
             fs::create_symlink(root.parent_path() / "input.json", root / "input.json");
         },
         {"input.json", "outside the assets folder (a link to "}},
        {"a scene past the size limit",
         [&](const fs::path& root) {
             std::ofstream(root / "scenes/big.json") << "{}";
             // One byte over the limit: 64 shifted left by 20 is 67108864, plus 1. The wide type
             // matches what resize_file takes.
             fs::resize_file(root / "scenes/big.json", (std::uintmax_t{64} << 20) + 1); // sparse: costs no disk
             onlyScene(root, "scenes/big.json");
         },
         {"scenes/big.json", "larger than 64 MiB"}},
        {"a model outside the assets folder",
         [&](const fs::path& root) {
             std::ofstream(root / "scenes/model.json")
                 << R"({"objects": [{"name": "Crate", "components": [{"class": "MeshRenderer", "model": "/etc/passwd"}]}]})";
             onlyScene(root, "scenes/model.json");
         },
         {"scenes/model.json: object 'Crate'", "MeshRenderer.model", "/etc/passwd", "inside the assets folder"}},
        {"an empty scene list",
         [&](const fs::path& root) { std::ofstream(root / "scenes.json") << R"({"scenes": []})"; },
         {"scenes.json: field 'scenes'", "at least one scene"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets a numbered copy (assets0, assets1 and so on), so one case's bad file
        // cannot cause the error of the next.
        const fs::path root = dir / ("assets" + std::to_string(n++));
        // Copied before prepare runs, so the links made there are never followed by this copy.
        fs::copy(assets, root, fs::copy_options::recursive);
        c.prepare(root);
        auto holdsAll = [&](const std::string& line) {
            for (const auto& part : c.parts)
                if (line.find(part) == std::string::npos) return false;
            return true;
        };

        // The fixture's own --assets stands earlier on the command line; this later one has to be
        // used.
        Outcome check = run({"--validate", "--assets", root.string()});
        EXPECT_EQ(check.code, 1);
        std::vector<std::string> lines;
        // Leaves out tagged log lines and the closing total, so what remains is the fault itself.
        // An empty line would be kept and counted, because l[0] of an empty string is the null
        // character.
        for (const std::string& l : check.errLines())
            if (l[0] != '[' && l != "--validate: 1 fault") lines.push_back(l);
        ASSERT_EQ(lines.size(), 1u) << check.out << check.err;
        EXPECT_TRUE(holdsAll(lines[0])) << lines[0];

        // The frame limit ends the run even if the data were accepted, so such a failure shows as
        // a wrong exit code and not as a hang.
        Outcome play = run({"--headless", "--frames", "2", "--assets", root.string()});
        EXPECT_EQ(play.code, 1);
        std::vector<std::string> errors;
        for (const auto& l : play.errLines())
            if (l.rfind("[error]", 0) == 0) errors.push_back(l);
        ASSERT_EQ(errors.size(), 1u) << play.err;
        EXPECT_TRUE(holdsAll(errors[0])) << errors[0];
    }
}

// A resource that nothing in the scenes names (the code loads it, as the analytics settings):
// the check still reads every file of the resources folder, whatever kind of entry it is.
TEST_F(AppRunTest, ValidateReportsAResourceThatIsNotARegularFile) {
    struct Case {
        const char* what;
        // Returns void because the pipe case uses an ASSERT, which needs that. A failure there
        // leaves only the lambda, and the test goes on.
        std::function<void(const fs::path&)> make;
        const char* reason;
    };
    // Opening a pipe that has no writer would normally block, and the device link would never end,
    // so both kinds must be recognised before reading. The last case is a regular file and is
    // refused for its place alone.
    const Case cases[] = {
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); }, "not a regular file"},
        {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "not a regular file"},
        {"a folder", [](const fs::path& p) { fs::create_directories(p); }, "a folder, not a file"},
        {"a link to /etc/passwd", [](const fs::path& p) { fs::create_symlink("/etc/passwd", p); }, "outside the assets folder"},
    };
    const fs::path settings = assets / "resources/Settings.json";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removes the entry of the previous case. For a link only the link goes, not what it
        // points to, and in the first round there is nothing to remove.
        fs::remove_all(settings);
        c.make(settings);
        Outcome check = run({"--validate"});
        EXPECT_EQ(check.code, 1);
        EXPECT_EQ(check.out.find("no faults"), std::string::npos);
        EXPECT_NE(check.err.find("resources/Settings.json"), std::string::npos) << check.err;
        EXPECT_NE(check.err.find(c.reason), std::string::npos) << check.err;
    }
}

TEST_F(AppRunTest, ScreenshotOfTheDemoSceneHasTheSizeAndShowsItsParts) {
    fs::path shot = dir / "demo.png";
    Outcome r =
        run({"--headless", "--size", "270x480", "--frames", "3", "--dt", "0.02", "--screenshot", shot.string(), "--screenshot-frame", "2"});
    // Stops here on failure, since there may be no picture to load.
    ASSERT_EQ(r.code, 0) << r.err;
    int w = 0, h = 0, n = 0;
    // The 4 asks for RGBA whatever the file holds; n receives the file's own channel count and is
    // not used.
    stbi_uc* png = stbi_load(shot.c_str(), &w, &h, &n, 4);
    ASSERT_NE(png, nullptr) << stbi_failure_reason();
    EXPECT_EQ(w, 270);
    EXPECT_EQ(h, 480);
    // Rows follow one another with four bytes per pixel: with a width of 270, px(2, 2) starts at
    // byte (2 * 270 + 2) * 4 = 2168.
    auto px = [&](int x, int y) { return png + (y * w + x) * 4; };
    // Allows less than 12 steps per channel, so small rounding differences in drawing do not fail
    // the test.
    auto isNear = [](const stbi_uc* p, int r, int g, int b) {
        return std::abs(p[0] - r) < 12 && std::abs(p[1] - g) < 12 && std::abs(p[2] - b) < 12;
    };
    EXPECT_TRUE(isNear(px(2, 2), 115, 166, 230)) << "the camera's sky colour in the corner";
    // The title: white ink in the band the label takes (reference rows 120..280 of 1920).
    int white = 0;
    // At a height of 480 the band becomes rows 30 to 69. A pixel counts as white when its three
    // colour channels are all above 230.
    for (int y = 480 * 120 / 1920; y < 480 * 280 / 1920; ++y)
        for (int x = 0; x < w; ++x) white += px(x, y)[0] > 230 && px(x, y)[1] > 230 && px(x, y)[2] > 230;
    EXPECT_GT(white, 50) << "the title text";
    // The health slider: red fill at the left of its bar near the bottom.
    const stbi_uc* fill = px(w * 2 / 10, 480 - 480 * 170 / 1920);
    EXPECT_GT(fill[0], 180);
    EXPECT_LT(fill[1], 80);
    // The lit crate in the middle: its material's red-orange, darker or lighter by the light.
    const stbi_uc* crate = px(w / 2, h * 42 / 100);
    EXPECT_GT(crate[0], crate[1] + 60) << int(crate[0]) << "," << int(crate[1]) << "," << int(crate[2]);
    stbi_image_free(png);
}

TEST_F(AppRunTest, RenderScaleKeepsThePictureAndTheUiSharp) {
    // The same frame at full scale, half (each scene pixel a 2 x 2 block) and 0.3 (bilinear):
    // the scaled pictures differ from the full one only along edges, and the title's white ink
    // (UI, drawn at full size) is where it is at full scale.
    struct Shot {
        std::vector<stbi_uc> rgba;
        int w = 0, h = 0;
    };
    auto shoot = [&](const char* scale) {
        // The scale is part of the name, so the three shots do not overwrite one another.
        fs::path file = dir / (std::string("shot_") + scale + ".png");
        Outcome r = run(
            {"--headless", "--size", "270x480", "--frames", "2", "--dt", "0.02", "--render-scale", scale, "--screenshot", file.string()});
        EXPECT_EQ(r.code, 0) << r.err;
        Shot s;
        int n = 0;
        stbi_uc* png = stbi_load(file.c_str(), &s.w, &s.h, &n, 4);
        // The comma puts the copy and the release under the one if. When loading fails, rgba stays
        // empty and the size checks after the call fail.
        if (png) s.rgba.assign(png, png + s.w * s.h * 4), stbi_image_free(png);
        return s;
    };
    const Shot full = shoot("1");
    ASSERT_EQ(full.rgba.size(), 270u * 480u * 4u);
    // Returns the positions of white pixels in reading order, not their number. Comparing two
    // lists therefore also catches a title that has moved or become blurred.
    auto whiteInk = [](const Shot& s) {
        std::vector<int> at;
        for (int y = 480 * 120 / 1920; y < 480 * 280 / 1920; ++y)
            for (int x = 0; x < s.w; ++x) {
                const stbi_uc* p = &s.rgba[static_cast<std::size_t>((y * s.w + x) * 4)];
                if (p[0] > 230 && p[1] > 230 && p[2] > 230) at.push_back(y * s.w + x);
            }
        return at;
    };
    for (const char* scale : {"0.5", "0.3"}) {
        SCOPED_TRACE(scale);
        const Shot scaled = shoot(scale);
        // The loop uses one index for both buffers, so their sizes must agree first. It also shows
        // that the scale does not change the size of the saved picture.
        ASSERT_EQ(scaled.rgba.size(), full.rgba.size());
        double sum = 0;
        int far = 0;
        for (std::size_t i = 0; i < full.rgba.size(); i += 4) {
            int d = 0;
            // Takes the largest difference of the three colour channels and leaves out alpha.
            // Channel differences of 10, 45 and 0 give d = 45, which adds 45 to the sum and counts
            // as far off.
            for (int c = 0; c < 3; ++c) d = std::max(d, std::abs(int(full.rgba[i + c]) - int(scaled.rgba[i + c])));
            sum += d;
            far += d > 40;
        }
        const double pixels = 270.0 * 480.0;
        EXPECT_LT(sum / pixels, 6.0) << "mean difference per pixel";
        // The picture has 129600 pixels, so fewer than 5184 may be far off. The mean alone could
        // hide a small area that is badly wrong.
        EXPECT_LT(far / pixels, 0.04) << "share of pixels far off (edges only)";
        EXPECT_EQ(whiteInk(scaled), whiteInk(full)) << "the title drawn at full size";
    }
}

TEST_F(AppRunTest, AWindowOpensDrawsAndCloses) {
    // The shell returns 0 only when the command is found, so a machine without it skips the test
    // and does not fail it.
    if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
    fs::path shot = dir / "window.png";
    // No --headless here: a real window has to open. The wrapper removes SDL_VIDEODRIVER so that a
    // driver set in the environment is not used in place of the virtual screen, and -a picks a
    // free display number. The 800 x 600 screen has room for the window.
    Outcome r = run({"--size", "200x300", "--frames", "5", "--screenshot", shot.string()}, true,
                    "env -u SDL_VIDEODRIVER xvfb-run -a -s '-screen 0 800x600x24' ");
    ASSERT_EQ(r.code, 0) << r.err;
    int w = 0, h = 0, n = 0;
    // Reads only the size from the file's header, so there is no pixel buffer to free.
    ASSERT_TRUE(stbi_info(shot.c_str(), &w, &h, &n)) << stbi_failure_reason();
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 300);
}

// Without a display SDL would fall back to its screenless driver and the game would play
// unseen; it says so instead, points to --headless, and exits 1.
TEST_F(AppRunTest, NoDisplayExits1AndSuggestsHeadless) {
    if (fs::exists("/dev/dri")) GTEST_SKIP() << "a DRM device may give SDL a console display";
    // Both display variables are removed, so neither X nor Wayland can be reached, and the driver
    // variable too, because a driver named there would be a deliberate choice.
    Outcome r = run({"--frames", "5"}, true, "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ");
    EXPECT_EQ(r.code, 1) << r.out << r.err;
    EXPECT_NE(r.err.find("there is no display"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("--headless"), std::string::npos) << r.err;
}

TEST_F(AppRunTest, HeadlessScreenshotWithoutFramesStopsAfterTheScreenshot) {
    fs::path shot = dir / "first.png";
    // With no --frames, nothing but the finished screenshot tells the run to end; without that
    // stop the process would go on and this call would not return normally.
    Outcome r = run({"--headless", "--screenshot", shot.string()});
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_TRUE(fs::exists(shot));
}

} // namespace
