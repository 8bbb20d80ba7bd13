#pragma once
// CarouselItem: one entry of the car carousel: the car id it shows, its rectangle (which
// passes through the carousel's centre area as the content scrolls) and the small picture of
// the car drawn in it.

#include <string>

#include "engine/Component.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"

namespace Vexbrum {

class CarouselItem : public vx::engine::Component {
    VX_TYPE(CarouselItem, vx::engine::Component)
public:
    std::string id;  // must be a car of the shop library
    vx::engine::Ref<vx::engine::RectTransform> myRectTransform;  // on the same object
    vx::engine::Ref<vx::engine::Image> displayRenderer;          // the small picture

    vx::engine::RectTransform* RectTransform() const { return myRectTransform.Get(); }
    // The picture's sprite name and tint, shown large while the entry is in the middle.
    std::string DisplayMesh() const;
    vx::engine::Color DisplayMaterial() const;
    void SetDisplayVisible(bool visible);

    void Awake() override;

    static void Describe(vx::engine::Describer<CarouselItem>& d);
};

}  // namespace Vexbrum
