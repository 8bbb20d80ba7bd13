/*
 * Describes one carousel entry's fields, sets up its rectangle reference on Awake, and reads or
 * toggles its picture.
 */
#include "shop/CarouselItem.h"

#include "core/ComponentExtensions.h"

namespace Vexbrum {

VX_REGISTER(CarouselItem)

void CarouselItem::Describe(vx::engine::Describer<CarouselItem>& d) {
    d.Field("id", &CarouselItem::id);
    d.Field("myRectTransform", &CarouselItem::myRectTransform);
    d.Field("displayRenderer", &CarouselItem::displayRenderer);
}

void CarouselItem::Awake() { VexScripts::ComponentExtensions::InitializeComponentVar(*this, myRectTransform); }

std::string CarouselItem::DisplayMesh() const { return displayRenderer ? displayRenderer->sprite : std::string(); }

// Without a picture the tint is 1 in all four components, and DisplayMesh gives an empty name.
vx::engine::Color CarouselItem::DisplayMaterial() const {
    return displayRenderer ? displayRenderer->color : vx::engine::Color{1, 1, 1, 1};
}

void CarouselItem::SetDisplayVisible(bool visible) {
    // Switches the image component, not the entry itself; with no image set, nothing happens.
    if (vx::engine::Image* img = displayRenderer.Get()) img->SetEnabled(visible);
}

}  // namespace Vexbrum
