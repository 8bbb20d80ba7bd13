/*
 * Lays out the shop's cars in a row, tracks which entry overlaps the middle area and lets one
 * button select or buy it. Start runs the layout and then jumps to the saved car. Jumps and the
 * per-frame LateUpdate both end in UpdateCentre, which turns changes of overlap into OnItemExit
 * and OnItemEnter. The entry that entered last stays in currentSelectedItem, and the button, the
 * label and the coin listener work from it. Car state comes from shopLibrary and the balance from
 * the save record behind GameHandler; either may be absent and is tested before use.
 */
#include "shop/CarouselShopView.h"

#include "analytics/AnalyticsEvent.h"
#include "core/Callback.h"
#include "app/GameHandler.h"
#include "core/GameMessages.h"
#include "core/GameStrings.h"
#include "core/LoggingExtensions.h"
#include "core/VexMessaging.h"
#include "engine/World.h"
#include "shop/Confirmation.h"

namespace Vexbrum {

using namespace vx::engine;
namespace LE = VexScripts::LoggingExtensions;
namespace Analytics = VexScripts::Analytics;
using VexScripts::Events::GameMessages;
using VexScripts::Events::VexMessaging;

VX_REGISTER(CarouselShopView)

void CarouselShopView::Describe(Describer<CarouselShopView>& d) {
    d.Field("carouselItems", &CarouselShopView::carouselItems);
    d.Field("selectedDisplayRenderer", &CarouselShopView::selectedDisplayRenderer);
    // At 0 the entries would all sit on the same spot, since the spacing is the only thing that
    // separates their positions.
    d.Field("contentSpacing", &CarouselShopView::contentSpacing).Min(1);
    d.Field("onPurchaseSuccess", &CarouselShopView::onPurchaseSuccess);
    d.Field("onPurchaseFailed", &CarouselShopView::onPurchaseFailed);
    d.Field("shopLibrary", &CarouselShopView::shopLibrary);
    d.Field("centreArea", &CarouselShopView::centreArea);
    d.Field("selectDisplayText", &CarouselShopView::selectDisplayText);
    d.Field("highlightedItemNameText", &CarouselShopView::highlightedItemNameText);
    d.Field("coinImageGO", &CarouselShopView::coinImageGO);
    d.Field("confirmationPopUpTemplate", &CarouselShopView::confirmationPopUpTemplate);
    d.Field("currentSelectedItem", &CarouselShopView::currentSelectedItem).InspectOnly();
    d.Field("selectedCarID", &CarouselShopView::selectedCarID).InspectOnly();
    d.Field("currentSelectedIndex", &CarouselShopView::currentSelectedIndex).InspectOnly();
    d.Method("OnSelectCarouselItem", &CarouselShopView::OnSelectCarouselItem);
    d.Method("SelectNextItem", &CarouselShopView::SelectNextItem);
    d.Method("SelectPreviousItem", &CarouselShopView::SelectPreviousItem);
    d.Method("SelectSelectedItem", &CarouselShopView::SelectSelectedItem);
    d.Method("SelectItemAtIndex", &CarouselShopView::SelectItemAtIndex);
    d.Method("SelectItemWithID", &CarouselShopView::SelectItemWithID);
}

// Runs ahead of Start, which needs both cached components for the layout and selectedCarID for the
// first jump. Without a GameHandler the id keeps its previous value.
void CarouselShopView::Awake() {
    myRectTransform.Reset(GetComponent<vx::engine::RectTransform>());
    myScrollRect.Reset(GetComponent<ScrollRect>());
    if (GameHandler* shell = GameHandler::Instance()) selectedCarID = shell->preference.selectedCarID;
}

// The layout must come first: SelectItemAtIndex reads the positions it assigns and cannot move
// anything until contentPanelTransform is set.
void CarouselShopView::Start() {
    InitShopCarousel();
    SelectSelectedItem();
}

void CarouselShopView::LateUpdate() { UpdateCentre(); }

void CarouselShopView::OnEnable() {
    VexMessaging::AddGlobalEventListener(GameMessages::EventOnCoinsUpdated,
                                         VexScripts::Events::Callback<int>(this, &CarouselShopView::OnCoinsUpdated));
}

// Names the same event, object and method as OnEnable; the two calls have to stay in step when
// either is edited.
void CarouselShopView::OnDisable() {
    VexMessaging::RemoveGlobalEventListener(GameMessages::EventOnCoinsUpdated,
                                            VexScripts::Events::Callback<int>(this, &CarouselShopView::OnCoinsUpdated));
}

void CarouselShopView::OnCoinsUpdated(int /*change*/) {
    // Coins bought on the coin page: the price in the middle turns white once it can be paid.
    CarouselItem* item = currentSelectedItem.Get();
    // An owned car's label does not depend on the balance, so just a locked one is redrawn.
    ShopItemAsset* car = item && shopLibrary ? shopLibrary->GetCar(item->id) : nullptr;
    if (car && car->Locked()) ShowCarState(*item);
}

void CarouselShopView::InitShopCarousel() {
    if (!myRectTransform || !myScrollRect || !myScrollRect->content) {
        LE::LogError(*this, "the carousel needs a RectTransform and a ScrollRect with a content panel");
        return;
    }
    contentPanelTransform = myScrollRect->content;
    // Emptying inCentre_ as well makes entries that already overlap the middle count as entering
    // again, so the large picture and label are rebuilt after a new layout.
    carouselItemDictionary.clear();
    inCentre_.clear();
    const int n = static_cast<int>(carouselItems.size());
    // Leaving here also keeps n - 1 below from becoming -1 and shrinking the panel under the
    // view's width.
    if (n == 0) return;
    const Vector2 view = myRectTransform->size();
    vx::engine::RectTransform& content = *contentPanelTransform;
    content.anchorMin = content.anchorMax = {0, 0.5f};
    content.pivot = {0, 0.5f};
    content.anchoredPosition = {0, 0};
    // With a view 1000 wide, spacing 300 and 3 entries the panel is 1600 wide: half a view of
    // margin at either end, so the first and the last entry can both reach the middle.
    content.sizeDelta = {view.x + static_cast<float>(n - 1) * contentSpacing, view.y};
    for (int i = 0; i < n; ++i) {
        CarouselItem* item = carouselItems[static_cast<std::size_t>(i)].Get();
        vx::engine::RectTransform* rt = item ? item->RectTransform() : nullptr;
        // A missing entry is skipped but its index still counts, so it leaves a gap and the later
        // entries keep the positions their index gives them.
        if (!rt) continue;
        // Read before the anchors change and written back as sizeDelta.x afterwards, so that
        // re-anchoring to a single point keeps the entry's width.
        const float width = rt->size().x;
        rt->anchorMin = rt->anchorMax = {0, 0.5f};
        rt->pivot = {0.5f, 0.5f};
        rt->sizeDelta.x = width;
        rt->anchoredPosition = {view.x * 0.5f + static_cast<float>(i) * contentSpacing, 0};
        // Reported but not dropped: the entry still takes part in the layout and in the overlap
        // checks.
        if (shopLibrary && !shopLibrary->GetCar(item->id))
            LE::LogError(*this, "carousel entry '" + item->id + "' names no car of the shop library");
        carouselItemDictionary[rt].Reset(item);
    }
}

// Moves the content so that the entry's centre lands on the view's centre. With a view 1000 wide
// and spacing 300, entry 2 sits at 1100, localX is 600 and the content goes to -600. An index out
// of range changes nothing.
void CarouselShopView::SelectItemAtIndex(int index) {
    if (index < 0 || index >= static_cast<int>(carouselItems.size())) return;
    // Stored before the entry is checked, so the arrows can step past an empty slot instead of
    // stopping at it.
    currentSelectedIndex = index;
    CarouselItem* item = carouselItems[static_cast<std::size_t>(index)].Get();
    if (!item || !item->RectTransform() || !contentPanelTransform || !myRectTransform) return;
    const float localX = item->RectTransform()->anchoredPosition.x - myRectTransform->size().x * 0.5f;
    contentPanelTransform->anchoredPosition.x = -localX;
    // Run at once instead of waiting for LateUpdate, so currentSelectedItem and the label fit the
    // new position when the call returns.
    UpdateCentre();
}

void CarouselShopView::SelectNextItem() {
    if (currentSelectedIndex < 0 || carouselItems.empty()) return;
    const int n = static_cast<int>(carouselItems.size());
    // Wraps round: with 4 entries, index 3 is followed by 0.
    SelectItemAtIndex(currentSelectedIndex + 1 < n ? currentSelectedIndex + 1 : 0);
}

void CarouselShopView::SelectPreviousItem() {
    if (currentSelectedIndex < 0 || carouselItems.empty()) return;
    const int n = static_cast<int>(carouselItems.size());
    // Wraps the other way: with 4 entries, index 0 is followed by 3.
    SelectItemAtIndex(currentSelectedIndex > 0 ? currentSelectedIndex - 1 : n - 1);
}

void CarouselShopView::SelectSelectedItem() { SelectItemWithID(selectedCarID); }

// The first entry with the id wins and empty slots are passed over. An unknown id leaves the
// content where it is; after a fresh layout that is position 0, with entry 0 in the middle.
void CarouselShopView::SelectItemWithID(const std::string& carId) {
    for (std::size_t i = 0; i < carouselItems.size(); ++i) {
        if (carouselItems[i] && carouselItems[i]->id == carId) {
            SelectItemAtIndex(static_cast<int>(i));
            return;
        }
    }
}

void CarouselShopView::UpdateCentre() {
    if (!centreArea || carouselItemDictionary.empty()) return;
    const Rect area = centreArea->ScreenRect();
    auto overlaps = [&](const Rect& r) {
        // The comparisons are strict, so rectangles that merely touch do not overlap: an area from
        // 400 to 600 and an entry starting at 600 count as apart.
        return r.x < area.x + area.width && area.x < r.x + r.width && r.y < area.y + area.height &&
               area.y < r.y + r.height;
    };
    // Changes are collected first and handled after the loop, so the handlers do not run while the
    // dictionary is being walked.
    std::vector<CarouselItem*> entering, leaving;
    for (const auto& [rt, ref] : carouselItemDictionary) {
        CarouselItem* item = ref.Get();
        // The entry is checked before rt is used, because the map key is a raw pointer that cannot
        // tell whether its rectangle still exists. A disabled entry keeps its recorded state until
        // it is enabled again.
        if (!item || !item->IsActiveAndEnabled()) continue;
        const bool inside = overlaps(rt->ScreenRect());
        // Comparing with the previous state makes the handlers run on a crossing, not on every
        // frame an entry spends in the middle.
        const bool was = inCentre_.contains(rt);
        if (inside && !was) entering.push_back(item);
        if (!inside && was) leaving.push_back(item);
    }
    for (CarouselItem* item : leaving) {
        inCentre_.erase(item->RectTransform());
        OnItemExit(*item);
    }
    for (CarouselItem* item : entering) {
        inCentre_.insert(item->RectTransform());
        OnItemEnter(*item);
    }
}

void CarouselShopView::SetLabel(const std::string& text, Color color) {
    if (Text* t = selectDisplayText.Get()) {
        t->SetText(text);
        t->color = color;
    }
}

// The entry's own picture is hidden while the large renderer shows the same sprite and colour;
// OnItemExit brings it back.
void CarouselShopView::OnItemEnter(CarouselItem& item) {
    currentSelectedItem.Reset(&item);
    item.SetDisplayVisible(false);
    if (Image* big = selectedDisplayRenderer.Get()) {
        big->sprite = item.DisplayMesh();
        big->color = item.DisplayMaterial();
    }
    ShowCarState(item);
}

void CarouselShopView::ShowCarState(CarouselItem& item) {
    ShopItemAsset* car = shopLibrary ? shopLibrary->GetCar(item.id) : nullptr;
    if (!car) return;
    GameHandler* shell = GameHandler::Instance();
    // Without a save record the balance counts as 0, so a locked car with a price above 0 shows it
    // in red.
    const std::int32_t coins = shell && shell->playerData ? shell->PlayerData().Coins() : 0;
    if (car->Locked()) {
        if (GameObject* icon = coinImageGO.Get()) icon->SetActive(true);
        // Having exactly the price is enough: at a price of 500, 499 coins give red and 500 give
        // white. This must agree with the >= test in OnSelectCarouselItem.
        SetLabel(std::to_string(car->Price()), coins < car->Price() ? kShortColor : kLabelColor);
    } else {
        if (GameObject* icon = coinImageGO.Get()) icon->SetActive(false);
        SetLabel(item.id == selectedCarID ? GameStrings::ShopSelected : GameStrings::ShopSelect, kLabelColor);
    }
    if (Text* name = highlightedItemNameText.Get()) name->SetText(car->Name());
}

void CarouselShopView::OnItemExit(CarouselItem& item) { item.SetDisplayVisible(true); }

void CarouselShopView::OnSelectCarouselItem() {
    CarouselItem* item = currentSelectedItem.Get();
    ShopItemAsset* car = item && shopLibrary ? shopLibrary->GetCar(item->id) : nullptr;
    GameHandler* shell = GameHandler::Instance();
    if (!car || !shell || !shell->playerData) return;

    if (!car->Locked()) {
        // Both copies are needed: ShowCarState compares with the view's own id, while the
        // preference is what Awake reads the next time.
        selectedCarID = car->ID();
        shell->preference.selectedCarID = car->ID();
        shell->SavePreferences();
        SetLabel(GameStrings::ShopSelected, kLabelColor);
        return;
    }

    SaveAsset& save = shell->PlayerData();
    // The balance may reach exactly 0: 500 coins pay a price of 500. With 700 coins, 200 remain.
    if (save.Coins() >= car->Price()) {
        // The price and the car go into the record together, then one write carries both.
        save.SetCoins(save.Coins() - car->Price());
        shopLibrary->UnlockCar(car->ID());
        if (GameObject* icon = coinImageGO.Get()) icon->SetActive(false);
        // Buying does not select the car. The label now offers that, and a second press takes the
        // owned branch above.
        SetLabel(GameStrings::ShopSelect, kLabelColor);
        // Carries the change, not the balance: a price of 500 goes out as -500. The record already
        // holds the reduced balance, so listeners that read it see the new value.
        VexMessaging::BroadcastGlobalEvent(GameMessages::EventOnCoinsUpdated, static_cast<int>(-car->Price()));
        onPurchaseSuccess.Invoke();
        Analytics::AnalyticsEvent::LogUserPurchase(car->ID(), car->Price(), save.Coins());
        return;
    }

    // Refused here, before the dialog: the dialog can only lead to the coin store.
    if (!confirmationPopUpTemplate) {
        LE::LogError(*this, "no confirmation template: cannot offer to buy coins");
        return;
    }
    GameObject* dialog = World::Current().Instantiate(*confirmationPopUpTemplate);
    Confirmation* confirm = dialog ? dialog->GetComponent<Confirmation>() : nullptr;
    if (!confirm) {
        LE::LogError(*this, "the confirmation template has no Confirmation");
        return;
    }
    // The answer can arrive after this view is gone, so the callback holds a Ref and tests it
    // instead of capturing this. Declining does nothing here.
    Ref<CarouselShopView> self(this);
    confirm->Show(GameStrings::ShopWarning, GameStrings::InsufficientCoins, GameStrings::BuyCoins, GameStrings::Cancel,
                  [self](bool confirmed) {
                      if (CarouselShopView* view = self.Get(); view && confirmed) view->onPurchaseFailed.Invoke();
                  });
}

}  // namespace Vexbrum
