// Material and texture helpers of My.

#include "util/My.h"

#include "engine/render/Material.h"
#include "engine/render/RenderTarget.h"
#include "engine/render/Texture.h"

#include <stdexcept>
#include <string>

namespace ironroad {

// Sets the same tag, blend factors, depth flag, keywords and queue as ToFadeMode, so a material
// can be switched back and forth with nothing left over from the other mode. A property added to
// one method belongs in the other too.
void My::ToOpaqueMode(engine::Material& material) {
    material.setOverrideTag("RenderType", "");
    // One and Zero make the source replace what is already drawn, whatever its alpha is.
    material.setInt("_SrcBlend", static_cast<int>(engine::BlendFactor::One));
    material.setInt("_DstBlend", static_cast<int>(engine::BlendFactor::Zero));
    material.setInt("_ZWrite", 1);
    material.disableKeyword("_ALPHATEST_ON");
    material.disableKeyword("_ALPHABLEND_ON");
    material.disableKeyword("_ALPHAPREMULTIPLY_ON");
    material.setRenderQueue(-1);
}

void My::ToFadeMode(engine::Material& material) {
    material.setOverrideTag("RenderType", "Transparent");
    // The two factors add up to one: a source alpha of 0.25 gives a quarter of the source and
    // three quarters of what lies behind it.
    material.setInt("_SrcBlend", static_cast<int>(engine::BlendFactor::SrcAlpha));
    material.setInt("_DstBlend", static_cast<int>(engine::BlendFactor::OneMinusSrcAlpha));
    // A see-through surface that wrote depth would hide things drawn after it but lying behind it.
    material.setInt("_ZWrite", 0);
    material.disableKeyword("_ALPHATEST_ON");
    material.enableKeyword("_ALPHABLEND_ON");
    material.disableKeyword("_ALPHAPREMULTIPLY_ON");
    material.setRenderQueue(engine::Material::kTransparentQueue);
}

// Draws the source over a new target of the asked size. It leaves that target current and `fmode`
// set on the source, so the caller has to put the drawing target back, as TextureScale does.
std::unique_ptr<engine::RenderTarget> My::_gpu_scale(engine::Texture& src, int width, int height, engine::FilterMode fmode) {
    // Checked before the source's filter or the drawing target is touched.
    if (width <= 0 || height <= 0)
        throw std::invalid_argument("My._gpu_scale: width and height must be above 0 (asked for " + std::to_string(width) + "x" +
                                    std::to_string(height) + ")");
    src.setFilter(fmode);
    if (!src.upload(true)) {
        const std::string name = src.resourceName().empty() ? std::string("(unnamed)") : src.resourceName();
        throw std::runtime_error("My._gpu_scale: cannot upload the source texture " + name + " (" + std::to_string(src.width()) + "x" +
                                 std::to_string(src.height()) + "); the log says why");
    }
    auto target = std::make_unique<engine::RenderTarget>(width, height, 32);
    target->makeCurrent();
    engine::RenderTarget::clear({0, 0, 0, 0}, true);
    // (0, 0) top-left to (1, 1) bottom-right: the whole target.
    engine::RenderTarget::drawTexture(src, {0, 0, 1, 1});
    return target;
}

std::shared_ptr<engine::Texture> My::TextureScale(engine::Texture& src, int width, int height, engine::FilterMode mode) {
    // Must be noted before _gpu_scale makes its own target current. A null `previous` stands for
    // the window, which needs its size to be made current again.
    engine::RenderTarget* previous = engine::RenderTarget::current();
    const int previousWidth = engine::RenderTarget::currentWidth(), previousHeight = engine::RenderTarget::currentHeight();
    std::unique_ptr<engine::RenderTarget> target = _gpu_scale(src, width, height, mode);
    auto result = std::make_shared<engine::Texture>();
    result->setMipmaps(true);
    result->resize(width, height);
    // The read has to come while the scratch target is still current; its result is kept until
    // drawing has been put back.
    const bool read = engine::RenderTarget::readPixels(0, 0, width, height, *result, 0, 0);
    // Leave drawing where it was and let the scratch target go (it would leak a framebuffer
    // per call otherwise).
    if (previous)
        previous->makeCurrent();
    else
        engine::RenderTarget::makeWindowCurrent(previousWidth, previousHeight);
    // Thrown only now, so that a failed read does not leave the scratch target current.
    if (!read)
        throw std::runtime_error("My.TextureScale: cannot read back the " + std::to_string(width) + "x" + std::to_string(height) +
                                 " target; the log says why");
    return result;
}

} // namespace ironroad
