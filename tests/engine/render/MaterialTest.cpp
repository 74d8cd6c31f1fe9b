// Materials: modes, queues, blend settings and named properties.

#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/render/Material.h"
#include "engine/render/Texture.h"

#include <gtest/gtest.h>

using namespace engine;

namespace {

// Fade and Transparent expect identical blending, depth and queue values, so the _Mode read-back
// is the one check here that tells them apart.
TEST(Material, ModesSetBlendingDepthWritesAndTheShadersOwnQueue) {
    struct Case {
        MaterialMode mode;
        BlendFactor src, dst;
        bool zWrite;
        int queue;
    };
    const Case cases[] = {
        {MaterialMode::Opaque, BlendFactor::One, BlendFactor::Zero, true, 2000},
        {MaterialMode::Fade, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, false, 3000},
        {MaterialMode::Transparent, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha, false, 3000},
    };
    for (const Case& c : cases) {
        Material m({1, 1, 1, 1}, c.mode);
        SCOPED_TRACE(static_cast<int>(c.mode));
        EXPECT_EQ(m.srcBlend(), c.src);
        EXPECT_EQ(m.dstBlend(), c.dst);
        EXPECT_EQ(m.zWrite(), c.zWrite);
        EXPECT_EQ(m.renderQueue(), c.queue);
        EXPECT_EQ(m.getFloat("_Mode"), static_cast<float>(static_cast<int>(c.mode)));
        // -1 means that no explicit queue is set. renderQueue() then answers from the mode, 3000
        // for Fade, while this getter still reports -1.
        EXPECT_EQ(m.renderQueueSetting(), -1);
    }
}

TEST(Material, FadingByNamedSettingsAndBackLeavesItOpaqueInItsOwnQueue) {
    Material m({1, 0, 0, 1});
    // What a fade switch writes, then what an opaque switch writes.
    m.setOverrideTag("RenderType", "Transparent");
    // No setMode() call and no _Mode write happens here, so blends() has to follow from the two
    // factors alone. The factors go in as plain integers, as a script would pass them.
    m.setInt("_SrcBlend", 5);
    m.setInt("_DstBlend", 10);
    m.setInt("_ZWrite", 0);
    m.enableKeyword("_ALPHABLEND_ON");
    m.setRenderQueue(3000);
    EXPECT_TRUE(m.blends());
    EXPECT_FALSE(m.zWrite());
    EXPECT_EQ(m.renderQueue(), 3000);
    EXPECT_EQ(m.getTag("RenderType"), "Transparent");
    EXPECT_TRUE(m.isKeywordEnabled("_ALPHABLEND_ON"));

    m.setOverrideTag("RenderType", "");
    m.setInt("_SrcBlend", 1);
    m.setInt("_DstBlend", 0);
    m.setInt("_ZWrite", 1);
    m.disableKeyword("_ALPHABLEND_ON");
    // -1 withdraws the explicit 3000 rather than storing a queue, so the material answers with its
    // own queue again.
    m.setRenderQueue(-1);
    EXPECT_FALSE(m.blends());
    EXPECT_TRUE(m.zWrite());
    EXPECT_EQ(m.renderQueue(), Material::kOpaqueQueue);
    EXPECT_EQ(m.getTag("RenderType"), "");
    EXPECT_FALSE(m.isKeywordEnabled("_ALPHABLEND_ON"));
}

TEST(Material, NamedPropertiesReadBackWhatWasSet) {
    Material m;
    // _Color and the public color field are one value: a write by name shows in the field.
    // _EmissionColor below is kept apart from it.
    m.setColor("_Color", {0.1f, 0.2f, 0.3f, 0.4f});
    EXPECT_EQ(m.color, (Color{0.1f, 0.2f, 0.3f, 0.4f}));
    EXPECT_EQ(m.getColor("_Color"), m.color);
    m.setColor("_EmissionColor", {1, 0, 0, 1});
    EXPECT_EQ(m.getColor("_EmissionColor"), (Color{1, 0, 0, 1}));
    // Reading an unset name gives a default, white for colours and 0 for floats, so a caller needs
    // hasProperty() to tell a default from a stored value.
    EXPECT_EQ(m.getColor("_Unset"), (Color{1, 1, 1, 1}));
    m.setFloat("_Glossiness", 0.25f);
    EXPECT_FLOAT_EQ(m.getFloat("_Glossiness"), 0.25f);
    EXPECT_FLOAT_EQ(m.getFloat("_Unset"), 0);
    EXPECT_TRUE(m.hasProperty("_Glossiness"));
    EXPECT_FALSE(m.hasProperty("_Unset"));
    // Writing _Mode as a float must act like a real mode change: 1 selects Fade, and the blending
    // follows.
    m.setFloat("_Mode", 1);
    EXPECT_EQ(m.mode(), MaterialMode::Fade);
    EXPECT_TRUE(m.blends());
    auto pic = std::make_shared<Texture>(1, 1);
    // _MainTex is the texture field under another name, and getTexture() without a name reads the
    // same slot. Other slots stay null until set.
    m.setTexture("_MainTex", pic);
    EXPECT_EQ(m.texture, pic);
    EXPECT_EQ(m.getTexture(), pic);
    EXPECT_EQ(m.getTexture("_BumpMap"), nullptr);
}

TEST(Material, OutOfRangeSettingsAreRefusedWithAWarning) {
    Material m;
    auto sink = std::make_shared<MemoryLogSink>();
    log::addSink(sink);
    // Four calls are out of range, but three messages containing "ignored" are expected. The queue
    // of -5 reads back as -1, the same as having no explicit queue.
    m.setInt("_SrcBlend", 11);
    m.setInt("_DstBlend", -1);
    m.setInt("_Mode", 7);
    m.setRenderQueue(-5);
    // The sink comes off before the checks, so it counts just the messages of the four calls
    // above.
    log::removeSink(sink);
    EXPECT_EQ(sink->count("ignored"), 3u);
    EXPECT_EQ(m.srcBlend(), BlendFactor::One);
    EXPECT_EQ(m.dstBlend(), BlendFactor::Zero);
    EXPECT_EQ(m.mode(), MaterialMode::Opaque);
    EXPECT_EQ(m.renderQueueSetting(), -1);
}

TEST(Material, ExplicitQueueWins) {
    Material m({1, 1, 1, 1}, MaterialMode::Fade);
    // 2450 lies between the two built-in queues, so it can't be mistaken for the 3000 that Fade
    // would give.
    m.setRenderQueue(2450);
    EXPECT_EQ(m.renderQueue(), 2450);
    m.setMode(MaterialMode::Opaque); // a mode change brings back the shader's own queue
    EXPECT_EQ(m.renderQueue(), 2000);
}

} // namespace
