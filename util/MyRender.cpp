// Material helpers of My.

#include "util/My.h"

#include "engine/render/Material.h"

namespace ironroad {

void My::ToOpaqueMode(engine::Material& material) {
    material.setOverrideTag("RenderType", "");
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
    material.setInt("_SrcBlend", static_cast<int>(engine::BlendFactor::SrcAlpha));
    material.setInt("_DstBlend", static_cast<int>(engine::BlendFactor::OneMinusSrcAlpha));
    material.setInt("_ZWrite", 0);
    material.disableKeyword("_ALPHATEST_ON");
    material.enableKeyword("_ALPHABLEND_ON");
    material.disableKeyword("_ALPHAPREMULTIPLY_ON");
    material.setRenderQueue(engine::Material::kTransparentQueue);
}

} // namespace ironroad
