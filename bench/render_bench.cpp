// Renderer costs off-screen at 1080 x 1920 (a phone's portrait screen): 2,000 lit boxes, a
// full screen of UI, and both in one world frame, at render scale 1 and 0.5 (the 3D pass at
// 540 x 960, scaled up under the full-size UI); plus the heap allocations of a warm frame
// (the target is 0: the renderer keeps its lists' capacity between frames). The cost of a
// real fight frame in a window is scripts/window-bench's.
//
// Allocations: every heap allocation of the process, the driver's included (the C allocator's
// counter in framework_bench.cpp). This file holds the program's main.

#include "engine/EngineTypes.h"
#include "engine/SceneObject.h"
#include "engine/World.h"
#include "engine/camera/Camera.h"
#include "engine/platform/Display.h"
#include "engine/render/Font.h"
#include "engine/render/Light.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Renderer.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/Slider.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiModule.h"

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <atomic>
#include <cstdlib>
#include <memory>

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer replaces the C allocator with its own, so the call counter is not used in such
// a build and run() reports -1 instead of a count.
#define IRONROAD_RENDER_BENCH_COUNTS 0
#else
#define IRONROAD_RENDER_BENCH_COUNTS 1
#endif

namespace ironroad::bench {
extern std::atomic<std::uint64_t> gMallocCalls;
}

namespace {

using namespace engine;

constexpr int kWidth = 1080, kHeight = 1920;

// Made on the first call and then shared by each Bench. It is never deleted, so it outlives every
// render target and world made while it is current.
Display& display() {
    static Display* d = [] {
        DisplaySettings s;
        s.width = kWidth;
        s.height = kHeight;
        s.offscreen = true;
        return new Display(s);
    }();
    return *d;
}

// One scene with its off-screen target, ready to be drawn again and again. The renderer belongs to
// the world; the pointer here is only a way to reach it and ends with the world.
struct Bench {
    std::unique_ptr<RenderTarget> target;
    std::unique_ptr<World> world;
    Renderer* renderer = nullptr;

    Bench(bool boxes, bool ui, float scale) {
        // The display comes first, since the GL work that follows needs a context to run in.
        display();
        registerEngineTypes();
        target = std::make_unique<RenderTarget>(kWidth, kHeight, 24);
        world = std::make_unique<World>();
        world->screen().setSize(kWidth, kHeight);
        world->addModule(std::make_unique<UiModule>());
        renderer = &world->addModule(std::make_unique<Renderer>(Font::defaultPath(world->assets().root())));
        // The renderer gets a plain pointer while Bench keeps ownership, so the target has to live
        // as long as the renderer does.
        renderer->setTarget(target.get());
        renderer->setRenderScale(scale);
        world->setRendering(true);

        SceneObject& cam = world->createObject("Main Camera");
        cam.setTag("MainCamera");
        cam.transform().setPosition({0, 40, -60});
        cam.transform().lookAt({0, 0, 10});
        cam.add<Camera>().fieldOfView = 60;
        SceneObject& sun = world->createObject("Sun");
        sun.transform().setEuler({50, 30, 0});
        sun.add<Light>();

        if (boxes) {
            auto steel = std::make_shared<Material>(Color{0.7f, 0.72f, 0.75f, 1});
            for (int i = 0; i < 2000; ++i) {
                SceneObject& o = world->createObject("Box");
                // A grid of 50 columns by 40 rows, 1.6 apart: x runs from -40 to 38.4 and z from 0
                // to 62.4. Box 123 is in column 23 of row 2, so it stands at x = -3.2, z = 3.2,
                // turned by 861 % 360 = 141 degrees.
                o.transform().setPosition({static_cast<float>(i % 50) * 1.6f - 40, 0, static_cast<float>(i / 50) * 1.6f});
                o.transform().setEuler({0, static_cast<float>(i * 7 % 360), 0});
                auto& r = o.add<MeshRenderer>();
                // One material is shared by all the boxes; what differs from box to box is the
                // transform and the renderer's own colour.
                r.material = steel;
                // Red takes 0.5, 0.75 or 1 and blue one of five steps from 0.5 to 1, so the
                // colours repeat every 15 boxes.
                r.color = {0.5f + 0.5f * static_cast<float>(i % 3) / 2, 0.6f, 0.5f + 0.5f * static_cast<float>(i % 5) / 4, 1};
            }
        }
        if (ui) {
            // A busy game screen: a panel, 40 labels, 20 pictures and 10 health bars.
            SceneObject& canvasObject = world->createObject("Canvas");
            canvasObject.add<Canvas>();
            SceneObject& panel = world->createObject("Panel", &canvasObject.transform());
            panel.add<Image>().color = {0, 0, 0, 0.3f};
            for (int i = 0; i < 40; ++i) {
                SceneObject& o = world->createObject("Label", &canvasObject.transform());
                auto& t = o.add<Text>();
                t.text = "Level 12  Score 1,234,567";
                t.fontSize = 40;
                // The labels stack as full-width strips, each a fortieth of the height: label 10
                // reaches from 0.25 to 0.275.
                t.anchorMin = {0, static_cast<float>(i) / 40};
                t.anchorMax = {1, static_cast<float>(i + 1) / 40};
            }
            for (int i = 0; i < 20; ++i) {
                SceneObject& o = world->createObject("Icon", &canvasObject.transform());
                auto& img = o.add<Image>();
                img.color = {1, 0.8f, 0.2f, 1};
                // Equal anchors pin the icon to a point, so its size of 48 by 48 comes from the
                // offsets alone.
                img.anchorMin = img.anchorMax = {static_cast<float>(i) / 20, 0.95f};
                img.offsetMin = {0, 0};
                img.offsetMax = {48, 48};
            }
            for (int i = 0; i < 10; ++i) {
                SceneObject& o = world->createObject("Health", &canvasObject.transform());
                auto& s = o.add<Slider>();
                s.setValue(static_cast<float>(i) / 10);
                // Both anchors have the same height, so the bar's 30 units come from offsetMax.
                // The bars sit 0.03 apart, from 0.5 up to 0.77, and are filled from 0 to 0.9.
                s.anchorMin = {0.1f, 0.5f + 0.03f * static_cast<float>(i)};
                s.anchorMax = {0.9f, 0.5f + 0.03f * static_cast<float>(i)};
                s.offsetMax = {0, 30};
            }
        }
        for (int i = 0; i < 3; ++i) frame(); // warm: lists grown, meshes and atlas uploaded
    }
    // The world goes first because its renderer still points at the target. Spelling the order out
    // keeps it right even if the members are declared in another order.
    ~Bench() {
        world.reset();
        target.reset();
    }
    void frame() {
        // The step is fixed, so the simulated time of a frame does not depend on how long the last
        // one took to draw.
        world->runFrame(1.0 / 60);
        // Wait for the GPU so the time is the whole frame's: read one pixel back.
        unsigned char px[4];
        glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
        benchmark::DoNotOptimize(px);
    }
};

// The scene is built and warmed before the timed loop, so neither the set-up nor the first uploads
// count in the time or in the allocations.
void run(benchmark::State& state, bool boxes, bool ui, float scale = 1) {
    Bench b(boxes, ui, scale);
    std::uint64_t allocations = 0, frames = 0;
    for (auto _ : state) {
        // The difference around the frame leaves out what the loop itself allocates. Relaxed order
        // is enough, as only the tally is read and no other data depends on it.
        std::uint64_t before = ironroad::bench::gMallocCalls.load(std::memory_order_relaxed);
        b.frame();
        allocations += ironroad::bench::gMallocCalls.load(std::memory_order_relaxed) - before;
        ++frames;
    }
    // An average over the frames: 30 allocations in 120 frames show as 0.25. The inner check
    // avoids dividing by zero when no frame ran, and -1 cannot be mistaken for a true 0.
    state.counters["allocs/frame"] =
        IRONROAD_RENDER_BENCH_COUNTS ? static_cast<double>(allocations) / static_cast<double>(frames ? frames : 1) : -1;
    // These four figures describe the last frame drawn; they are neither sums nor averages over
    // the run.
    state.counters["draws"] = b.renderer->lastFrame().drawCalls;
    state.counters["instances"] = b.renderer->lastFrame().instances;
    state.counters["uiQuads"] = b.renderer->lastFrame().uiQuads;
    state.counters["triangles"] = b.renderer->lastFrame().triangles;
}

void BM_Render_2000LitBoxes_1080x1920(benchmark::State& s) { run(s, true, false); }
void BM_Render_FullUi_1080x1920(benchmark::State& s) { run(s, false, true); }
void BM_Render_2000LitBoxesAndFullUi_1080x1920(benchmark::State& s) { run(s, true, true); }
void BM_Render_2000LitBoxes_1080x1920_Scale05(benchmark::State& s) { run(s, true, false, 0.5f); }
void BM_Render_2000LitBoxesAndFullUi_1080x1920_Scale05(benchmark::State& s) { run(s, true, true, 0.5f); }

// Each case runs for at least a second, so a fast scene draws more frames than a slow one; that is
// why allocations are given per frame.
BENCHMARK(BM_Render_2000LitBoxes_1080x1920)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Render_FullUi_1080x1920)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Render_2000LitBoxesAndFullUi_1080x1920)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Render_2000LitBoxes_1080x1920_Scale05)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Render_2000LitBoxesAndFullUi_1080x1920_Scale05)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

BENCHMARK_MAIN();
