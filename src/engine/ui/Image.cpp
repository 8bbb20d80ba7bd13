/*
 * Registers the picture settings under names and limits fills set through SetFillAmount.
 */
#include "engine/ui/Image.h"

#include <algorithm>

namespace vx::engine {
VX_REGISTER(Image)
void Image::Describe(Describer<Image>& d) {
    d.Field("sprite", &Image::sprite);
    d.Field("imageType", &Image::type).Range(0, 1);
    d.Field("fillAmount", &Image::fillAmount).Range(0, 1);
    d.Method("SetFillAmount", &Image::SetFillAmount);
}
// 1.3 becomes 1 and -0.2 becomes 0; writing fillAmount directly skips this.
void Image::SetFillAmount(float f) { fillAmount = std::clamp(f, 0.0f, 1.0f); }
}  // namespace vx::engine
