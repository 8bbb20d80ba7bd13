#pragma once
// UITabView: one page of a tabbed view. Its tab calls TabSelected, which raises
// OnTabViewSelected with the page; the switcher on the container listens to it.

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/ui/RectTransform.h"

namespace Vexbrum {

class UITabView : public vx::engine::Component {
    VX_TYPE(UITabView, vx::engine::Component)
public:
    vx::engine::Event<UITabView*> OnTabViewSelected;

    void TabSelected();
    void SetActive(bool active);
    vx::engine::RectTransform* RectTransform() const;

    void Awake() override;
    static void Describe(vx::engine::Describer<UITabView>& d);

private:
    vx::engine::Ref<vx::engine::GameObject> myGameObject;
    vx::engine::Ref<vx::engine::RectTransform> myTransform;
};

}  // namespace Vexbrum
