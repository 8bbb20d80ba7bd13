#pragma once
// UiPainter: draws the interface widget models (Canvas, RectTransform, Image with fill, Text,
// Button, Toggle, InputField, ScrollRect and everything built from them: tab views, dialogs,
// the loading screen) with Dear ImGui's draw lists, in DejaVu Sans. Screen-space canvases are
// laid out on the logical 1280 x 720 screen and scaled to the view; world-space canvases
// (the cars' floating displays) are placed at their object's projected position, sized by
// their distance, drawn far to near and under the screen's interface.

#include <deque>
#include <map>
#include <string>
#include <unordered_set>
#include <vector>

#include "render/SceneRenderer.h"
#include "render/Window.h"

struct ImFont;
struct ImDrawList;
struct ImDrawCmd;
struct ImGuiContext;
struct ImVec2;

namespace vx::engine {
class World;
class GameObject;
}

namespace vx::render {

class UiPainter {
public:
    // Fonts: DejaVu Sans from `fontFile`; a missing file is logged once and ImGui's built-in
    // font stands in (ASCII only).
    bool Create(const std::string& fontFile, std::string* error);
    void Destroy();
    void Draw(engine::World& world, const Window& window, const ViewInfo& view, double dt);
    int drawnWidgets = 0;
    // Draws the car pictures of the shop (sprites "car_<template>") as turntable views.
    void SetSceneRenderer(SceneRenderer* s) { scene_ = s; }

    static const char* DefaultFontFile();

private:
    // Canvas units to drawable pixels: x = ox + u * scale, y (top-down) = oy - v * scale.
    struct Mapping {
        float ox, oy, scale;
    };
    void DrawNode(ImDrawList* dl, engine::GameObject& go, const Mapping& m, bool screenSpace);
    ImFont* FontFor(float pixels) const;
    // A sprite drawn in its rectangle; false for a name it does not know (drawn plain).
    bool DrawSprite(ImDrawList* dl, const std::string& sprite, const ImVec2& a, const ImVec2& b, const engine::Color& color);
    struct Preview {
        UiPainter* self;
        const std::vector<LookPart>* parts;
        float x0, y0, x1, y1;  // rectangle in display pixels, top-left origin
        float spin;
    };
    static void RunPreview(const ImDrawList* list, const ImDrawCmd* cmd);
    SceneRenderer* scene_ = nullptr;
    std::deque<Preview> previews_;
    std::map<std::string, std::vector<LookPart>> looks_;
    std::unordered_set<std::string> warned_;
    float displayHeight_ = 0;

    ImGuiContext* context_ = nullptr;
    std::vector<std::pair<float, ImFont*>> fonts_;  // loaded pixel size -> font, ascending
    double clock_ = 0;
};

}  // namespace vx::render
