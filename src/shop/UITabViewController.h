#pragma once
// UITabViewController: on start, sizes its switcher's pages to its own rectangle.

#include "engine/Component.h"
#include "engine/ui/RectTransform.h"
#include "shop/UITabViewContentController.h"

namespace Vexbrum {

class UITabViewController : public vx::engine::Component {
    VX_TYPE(UITabViewController, vx::engine::Component)
public:
    vx::engine::Ref<UITabViewContentController> contentController;
    void Awake() override;
    void Start() override;
    static void Describe(vx::engine::Describer<UITabViewController>& d);

private:
    vx::engine::Ref<vx::engine::RectTransform> myTransform;
};

}  // namespace Vexbrum
