#pragma once
// CarouselShopView: the car shop's horizontal carousel. The entry in the middle is shown
// large, and one action button acts on it: select an owned car, buy a car the player can
// afford, or, when coins are short, offer to buy coins (a Confirmation; "Buy Coins" raises
// onPurchaseFailed, which the scene connects to the coin store page).
//
// The middle: the view carries a centre area (centreArea, a rectangle at the middle of the
// view); an entry "enters" when its rectangle starts to overlap that area and "leaves" when it
// stops. Overlaps are checked after every move of the carousel and once per frame (LateUpdate),
// so dragging the content in the window works the same as the arrow buttons.
//
// Layout (InitShopCarousel), w and h the view's size, n entries: the content panel is
// anchored to the view's left edge, w + (n - 1) * contentSpacing wide and h high; entry i's
// centre sits w / 2 + i * contentSpacing from the content's left edge. Entry i is in the
// middle when the content is moved left by i * contentSpacing.
//
// While enabled it follows "EventOnCoinsUpdated": a price in the middle that coins bought
// meanwhile can pay turns from red to white.
//
// Buying takes the price and adds the car in one write of the save record, and a price the
// record cannot pay is refused before the dialog opens: coins never go below zero.

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Event.h"
#include "engine/Template.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "shop/CarouselItem.h"
#include "shop/ShopLibrary.h"

namespace Vexbrum {

class CarouselShopView : public vx::engine::Component {
    VX_TYPE(CarouselShopView, vx::engine::Component)
public:
    std::vector<vx::engine::Ref<CarouselItem>> carouselItems;  // in display order
    vx::engine::Ref<vx::engine::Image> selectedDisplayRenderer;  // the large picture in the middle
    float contentSpacing = 300;  // between neighbouring entries, pixels
    vx::engine::Event<> onPurchaseSuccess;
    vx::engine::Event<> onPurchaseFailed;  // "Buy Coins" answered after coins were short
    vx::engine::Ref<ShopLibrary> shopLibrary;
    vx::engine::Ref<vx::engine::RectTransform> centreArea;
    vx::engine::Ref<vx::engine::Text> selectDisplayText;        // may be absent
    vx::engine::Ref<vx::engine::Text> highlightedItemNameText;  // may be absent
    vx::engine::Ref<vx::engine::GameObject> coinImageGO;        // may be absent
    std::shared_ptr<const vx::engine::Template> confirmationPopUpTemplate;

    vx::engine::Ref<vx::engine::RectTransform> contentPanelTransform;
    vx::engine::Ref<CarouselItem> currentSelectedItem;
    std::string selectedCarID;
    int currentSelectedIndex = 0;

    // Label colours: the price when coins are short, everything else.
    static constexpr vx::engine::Color kShortColor{1, 0, 0, 1};
    static constexpr vx::engine::Color kLabelColor{1, 1, 1, 1};

    void OnSelectCarouselItem();
    void SelectNextItem();
    void SelectPreviousItem();
    void SelectSelectedItem();
    void SelectItemAtIndex(int index);
    void SelectItemWithID(const std::string& carId);
    void InitShopCarousel();

    void Awake() override;
    void OnEnable() override;
    void Start() override;
    void LateUpdate() override;
    void OnDisable() override;

    static void Describe(vx::engine::Describer<CarouselShopView>& d);

private:
    void UpdateCentre();
    void OnItemEnter(CarouselItem& item);
    void OnItemExit(CarouselItem& item);
    // The label, coin icon and name of the car an entry shows.
    void ShowCarState(CarouselItem& item);
    void OnCoinsUpdated(int change);
    void SetLabel(const std::string& text, vx::engine::Color color);

    vx::engine::Ref<vx::engine::RectTransform> myRectTransform;
    vx::engine::Ref<vx::engine::ScrollRect> myScrollRect;
    std::map<const vx::engine::RectTransform*, vx::engine::Ref<CarouselItem>> carouselItemDictionary;
    std::set<const vx::engine::RectTransform*> inCentre_;
};

}  // namespace Vexbrum
