/*
 * Each frame this turns a world's canvases into one ImGui background draw list and renders it
 * through the OpenGL 3 backend. Draw splits the root canvases into screen and world-space groups
 * and gives each canvas a Mapping, which DrawNode carries down the object tree, parents before
 * children. Car pictures are 3D models, so DrawSprite only queues a Preview and a callback, and
 * RunPreview renders the model when the list is played back at the end of the same Draw. Create
 * must succeed before Draw, and the window's GL context must be current for both, as well as for
 * Destroy.
 */
#include "render/UiPainter.h"

#include <algorithm>
#include <cmath>

#include <imgui.h>
#include <backends/imgui_impl_opengl3.h>

#include "engine/Files.h"
#include "render/Gl.h"
#include "engine/GameObject.h"
#include "engine/Log.h"
#include "engine/Transform.h"
#include "engine/World.h"
#include "engine/input/Input.h"
#include "engine/render/MeshRenderer.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/InputField.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/Toggle.h"

namespace vx::render {

using namespace vx::engine;

namespace {
// Channels are clamped before scaling, so values outside 0..1 saturate instead of spilling into a
// neighbouring channel. Adding 0.5 rounds to the nearest step: 0.5 gives 128.
ImU32 ToU32(const Color& c, float alphaScale = 1) {
    auto ch = [](float v) { return static_cast<int>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
    return IM_COL32(ch(c.r), ch(c.g), ch(c.b), ch(c.a * alphaScale));
}

// The glyphs nicknames and texts may use: Latin with its extensions, Greek, Cyrillic, general
// punctuation, currency signs, arrows and a few symbols.
const ImWchar kGlyphRanges[] = {0x0020, 0x024F, 0x0370, 0x03FF, 0x0400, 0x052F, 0x1E00, 0x1EFF,
                                0x2000, 0x206F, 0x20A0, 0x20CF, 0x2190, 0x21FF, 0x2600, 0x26FF, 0};

// The search starts at the parent, so a canvas never finds itself. Disabled or inactive canvases
// are passed over, and null tells Draw that it must start a tree at `go`.
Canvas* ParentCanvas(const GameObject& go) {
    for (const Transform* t = go.transform().parent(); t; t = t->parent())
        if (auto* c = t->gameObject().GetComponent<Canvas>(); c && c->IsActiveAndEnabled()) return c;
    return nullptr;
}
}  // namespace

const char* UiPainter::DefaultFontFile() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"; }

bool UiPainter::Create(const std::string& fontFile, std::string* error) {
    IMGUI_CHECKVERSION();
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // Null names stop ImGui from writing its settings and log files to the working directory.
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    // The atlas takes only the rows it needs instead of rounding its height up to a power of two.
    io.Fonts->Flags |= ImFontAtlasFlags_NoPowerOfTwoHeight;
    if (Files::Exists(fontFile)) {
        ImFontConfig cfg;
        // Four sizes of a wide glyph range fill a large atlas. One sample per pixel keeps it
        // small, and snapping advances to whole pixels keeps such glyphs sharp.
        cfg.OversampleH = 1;
        cfg.OversampleV = 1;
        cfg.PixelSnapH = true;
        // The sizes must ascend, because FontFor takes the first one that is large enough. ImGui
        // keeps a pointer to kGlyphRanges, so that array has to outlive the building of the atlas.
        for (float px : {16.0f, 26.0f, 40.0f, 64.0f}) {
            ImFont* f = io.Fonts->AddFontFromFileTTF(fontFile.c_str(), px, &cfg, kGlyphRanges);
            if (f) fonts_.push_back({px, f});
        }
    }
    // FontFor reads fonts_.back() without a check, so the list needs at least one entry.
    if (fonts_.empty()) {
        Debug::LogWarning("render: no font at " + fontFile + "; texts use the built-in font (ASCII only)");
        fonts_.push_back({13.0f, io.Fonts->AddFontDefault()});
    }
    // The GLSL version matches the 3.3 core context. On failure the ImGui context is dropped and
    // nulled, so a later Destroy does nothing.
    if (!ImGui_ImplOpenGL3_Init("#version 330")) {
        if (error) *error = "the interface renderer did not start";
        ImGui::DestroyContext(context_);
        context_ = nullptr;
        return false;
    }
    return true;
}

void UiPainter::Destroy() {
    if (!context_) return;
    // The backend keeps its state in the ImGui context, so it shuts down first. The font pointers
    // belong to that context's atlas and become invalid with it.
    ImGui_ImplOpenGL3_Shutdown();
    ImGui::DestroyContext(context_);
    context_ = nullptr;
    fonts_.clear();
}

ImFont* UiPainter::FontFor(float pixels) const {
    // A slight enlargement is accepted before moving up a size: 17 px needs 15.64 and takes the 16
    // px font, while 18 px needs 16.56 and takes the 26 px one. Text too large for every font
    // stretches the last.
    for (const auto& [px, f] : fonts_)
        if (px >= pixels * 0.92f) return f;
    return fonts_.back().second;
}

// `a` is the top-left and `b` the bottom-right corner in pixels. When the result is false nothing
// has been added to the list, so DrawNode can still fill the rectangle.
bool UiPainter::DrawSprite(ImDrawList* dl, const std::string& sprite, const ImVec2& a, const ImVec2& b, const Color& color) {
    const float w = b.x - a.x, h = b.y - a.y;
    if (sprite == "coin") {
        // Painted back to front: a dark rim, a face of 90% radius raised by 6% so that more rim
        // shows below, an inner ring, and a gloss spot with its own fixed alpha.
        const ImVec2 c((a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f);
        const float r = std::min(w, h) * 0.5f;
        dl->AddCircleFilled(c, r, ToU32(Color::Lerp(color, Color{0.45f, 0.3f, 0, color.a}, 0.45f)), 32);
        dl->AddCircleFilled(ImVec2(c.x, c.y - r * 0.06f), r * 0.9f, ToU32(color), 32);
        dl->AddCircle(c, r * 0.62f, ToU32(Color::Lerp(color, Color{0.5f, 0.32f, 0, color.a}, 0.5f)), 32, std::max(1.0f, r * 0.1f));
        dl->AddCircleFilled(ImVec2(c.x - r * 0.3f, c.y - r * 0.35f), r * 0.16f, IM_COL32(255, 255, 255, 150), 16);
        return true;
    }
    if (sprite == "coins_small" || sprite == "coins_medium" || sprite == "coins_large") {
        // A pile: one, three or six coins, drawn from the back (top) to the front (bottom).
        static const float medium[3][2] = {{0, -0.12f}, {-0.24f, 0.14f}, {0.24f, 0.14f}};
        static const float large[6][2] = {{0, -0.27f}, {-0.15f, -0.03f}, {0.15f, -0.03f}, {-0.3f, 0.21f}, {0, 0.21f}, {0.3f, 0.21f}};
        const int n = sprite == "coins_small" ? 1 : sprite == "coins_medium" ? 3 : 6;
        // Offsets are fractions of the rectangle. In a 100 x 100 square, three coins get radius 26
        // and centres (50, 38), (26, 64) and (74, 64).
        const float r = std::min(w, h) * (n == 1 ? 0.45f : 0.26f);
        for (int i = 0; i < n; ++i) {
            const float* off = n == 1 ? nullptr : n == 3 ? medium[i] : large[i];
            const ImVec2 c((a.x + b.x) * 0.5f + (off ? off[0] * w : 0), (a.y + b.y) * 0.5f + (off ? off[1] * h : 0));
            DrawSprite(dl, "coin", ImVec2(c.x - r, c.y - r), ImVec2(c.x + r, c.y + r), color);
        }
        return true;
    }
    if (sprite.rfind("car_", 0) == 0 && scene_) {
        // Looks are cached by sprite name, empty ones too, so a template without parts is looked
        // up once and then falls back to the plain rectangle.
        auto it = looks_.find(sprite);
        if (it == looks_.end()) it = looks_.emplace(sprite, LookOfTemplate(sprite.substr(4))).first;
        if (it->second.empty()) return false;
        // A backdrop in the picture's colour, lighter towards the floor the car stands on.
        const ImU32 top = ToU32(Color::Lerp(Color{0.1f, 0.1f, 0.14f, 1}, color, 0.15f));
        const ImU32 bottom = ToU32(Color::Lerp(Color{0.1f, 0.1f, 0.14f, 1}, color, 0.45f));
        dl->AddRectFilledMultiColor(a, b, top, top, bottom, bottom);
        (void)w;
        // The callback holds raw pointers until playback. Appending to a deque and inserting into
        // a map both leave existing elements in place; a vector here could move them. The spin
        // grows by 0.5 per second of clock_.
        previews_.push_back({this, &it->second, a.x, a.y, b.x, b.y, 0.75f + static_cast<float>(clock_) * 0.5f});
        dl->AddCallback(&UiPainter::RunPreview, &previews_.back());
        // The model changes GL state, so the backend has to restore its own before the shapes that
        // follow.
        dl->AddCallback(ImDrawCallback_ResetRenderState, nullptr);
        return true;
    }
    return false;
}

void UiPainter::RunPreview(const ImDrawList*, const ImDrawCmd* cmd) {
    const auto* p = static_cast<const Preview*>(cmd->UserCallbackData);
    UiPainter* self = p->self;
    // The picture's rectangle, cut by the clip rectangle in force (a scrolling carousel).
    const float x0 = std::max(p->x0, cmd->ClipRect.x), y0 = std::max(p->y0, cmd->ClipRect.y);
    const float x1 = std::min(p->x1, cmd->ClipRect.z), y1 = std::min(p->y1, cmd->ClipRect.w);
    // A picture scrolled fully out of sight stops here, which also keeps negative sizes away from
    // glScissor.
    if (x1 <= x0 || y1 <= y0) return;
    glEnable(GL_SCISSOR_TEST);
    // ImGui counts rows from the top, OpenGL from the bottom: with a display height of 720, a
    // lower edge at 300 becomes scissor row 420.
    glScissor(static_cast<GLint>(x0), static_cast<GLint>(self->displayHeight_ - y1), static_cast<GLsizei>(x1 - x0),
              static_cast<GLsizei>(y1 - y0));
    // The viewport spans the whole picture, not the clipped part, so a half-hidden car is cut off
    // rather than squeezed.
    Viewport vp;
    vp.x = static_cast<int>(p->x0);
    vp.y = static_cast<int>(self->displayHeight_ - p->y1);
    vp.width = static_cast<int>(p->x1 - p->x0);
    vp.height = static_cast<int>(p->y1 - p->y0);
    self->scene_->DrawPreview(*p->parts, vp, p->spin);
}

void UiPainter::Draw(World& world, const Window& window, const ViewInfo& view, double dt) {
    drawnWidgets = 0;
    // Last frame's callbacks ran before that Draw returned, so their entries can go. New entries
    // must stay until the end of this call.
    previews_.clear();
    displayHeight_ = static_cast<float>(window.drawableHeight());
    clock_ += dt;
    ImGuiIO& io = ImGui::GetIO();
    io.DisplaySize = ImVec2(static_cast<float>(window.drawableWidth()), static_cast<float>(window.drawableHeight()));
    // With a scale of 1, ImGui coordinates and drawable pixels are the same, which RunPreview
    // relies on when it passes clip rectangles to OpenGL.
    io.DisplayFramebufferScale = ImVec2(1, 1);
    // ImGui requires a positive time step, so a paused or repeated frame counts as 1/60 s.
    io.DeltaTime = dt > 0 ? static_cast<float>(dt) : 1.0f / 60.0f;
    ImGui_ImplOpenGL3_NewFrame();
    ImGui::NewFrame();
    ImDrawList* dl = ImGui::GetBackgroundDrawList();
    const Viewport& vp = window.viewport();
    // Nothing may spill onto the bars around the view. The viewport's bottom-left origin is
    // flipped to ImGui's top-left one.
    dl->PushClipRect(ImVec2(static_cast<float>(vp.x), static_cast<float>(window.drawableHeight() - vp.y - vp.height)),
                     ImVec2(static_cast<float>(vp.x + vp.width), static_cast<float>(window.drawableHeight() - vp.y)));

    std::vector<Canvas*> screen;
    struct WorldCanvas {
        Canvas* canvas;
        float depth;
        Mapping m;
    };
    std::vector<WorldCanvas> floating;
    // The distance in pixels at which one world unit covers one pixel per unit of depth: a view
    // 720 high with a 60 degree field of view gives 360 / tan(30°), about 624.
    const float focal = (vp.height * 0.5f) / std::tan(glm::radians(view.fovY) * 0.5f);
    for (Canvas* c : world.FindObjectsOfType<Canvas>()) {
        if (ParentCanvas(c->gameObject())) continue;  // drawn inside its root
        if (c->renderMode != Canvas::RenderMode::WorldSpace) {
            screen.push_back(c);
            continue;
        }
        if (!view.has3D) continue;
        const glm::mat4 w = WorldMatrix(c->transform());
        const Vector3 pos(w[3]);
        const float depth = glm::dot(pos - view.cameraPosition, view.cameraForward);
        // Canvases behind the camera or almost touching it are dropped, since dividing by a tiny
        // depth would blow up their size.
        if (depth < 0.3f) continue;
        const glm::vec4 clip = view.projection * view.view * glm::vec4(pos, 1);
        if (clip.w <= 0) continue;
        const float sx = vp.x + (clip.x / clip.w * 0.5f + 0.5f) * vp.width;
        const float sy = window.drawableHeight() - (vp.y + (clip.y / clip.w * 0.5f + 0.5f) * vp.height);
        // The length of the matrix's first column is the canvas's world scale along x. With focal
        // 624, scale 0.01 and depth 10, one canvas unit covers about 0.62 pixels, so 100 units
        // span 62.
        const float ppu = focal * glm::length(Vector3(w[0])) / depth;
        const auto* rt = c->GetComponent<RectTransform>();
        const Vector2 size = rt ? rt->sizeDelta : Vector2{100, 100};
        const Vector2 pivot = rt ? rt->pivot : Vector2{0.5f, 0.5f};
        // Written as a negation so that a NaN scale is rejected too. Canvases wider than four
        // views are skipped.
        if (!(ppu > 0) || size.x * ppu > vp.width * 4) continue;
        // The projected point is the pivot, so the origin moves to the canvas's bottom-left
        // corner; y grows downwards here, hence the plus.
        floating.push_back({c, depth, {sx - pivot.x * size.x * ppu, sy + pivot.y * size.y * ppu, ppu}});
    }
    std::sort(floating.begin(), floating.end(), [](const WorldCanvas& a, const WorldCanvas& b) { return a.depth > b.depth; });
    for (const WorldCanvas& f : floating) DrawNode(dl, f.canvas->gameObject(), f.m, false);

    // A stable sort keeps canvases of equal sortingOrder in the order the world listed them, so
    // overlaps do not flicker between frames.
    std::stable_sort(screen.begin(), screen.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
    const Mapping sm{static_cast<float>(vp.x), static_cast<float>(window.drawableHeight() - vp.y), window.uiScale()};
    for (Canvas* c : screen) DrawNode(dl, c->gameObject(), sm, true);

    dl->PopClipRect();
    ImGui::Render();
    // The queued preview callbacks run inside this call.
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
}

void UiPainter::DrawNode(ImDrawList* dl, GameObject& go, const Mapping& m, bool screenSpace) {
    // An inactive object hides its whole subtree.
    if (!go.activeInHierarchy()) return;
    const auto* rt = go.GetComponent<RectTransform>();
    bool clipped = false;
    if (rt) {
        const Rect r = rt->ScreenRect();
        // Rect has its origin at the bottom-left, so its top edge, y + height, gives the smaller
        // pixel row.
        const ImVec2 a(m.ox + r.x * m.scale, m.oy - (r.y + r.height) * m.scale);
        const ImVec2 b(m.ox + (r.x + r.width) * m.scale, m.oy - r.y * m.scale);
        // One unit of tolerance absorbs rounding in the layout. Full-screen backgrounds get square
        // corners so the view does not show through at the edges.
        const bool fullScreen = screenSpace && r.width >= 1279 && r.height >= 719;
        // Low bars get smaller corners: at scale 1, a bar 20 high is rounded by 6 instead of 10.
        const float rounding = fullScreen ? 0.0f : std::min(10.0f * m.scale, (b.y - a.y) * 0.3f);

        if (auto* img = go.GetComponent<Image>(); img && img->IsActiveAndEnabled() && img->color.a > 0) {
            ImVec2 end = b;
            if (img->type == Image::Type::Filled) end.x = a.x + (b.x - a.x) * std::clamp(img->fillAmount, 0.0f, 1.0f);
            if (!img->sprite.empty() && img->type != Image::Type::Filled && DrawSprite(dl, img->sprite, a, b, img->color)) {
                end.x = a.x;  // drawn
            } else if (!img->sprite.empty() && warned_.insert(img->sprite).second) {
                Debug::LogWarning("render: no picture '" + img->sprite + "'; drawn as a plain rectangle");
            }
            // An empty width means that the sprite is already drawn or the fill is zero.
            if (end.x > a.x) {
                const ImU32 top = ToU32(Color::Lerp(img->color, Color{1, 1, 1, img->color.a}, 0.12f));
                const ImU32 bottom = ToU32(img->color);
                if (rounding > 0.5f) {
                    // ImGui's multi-colour rectangle cannot have round corners, so a rounded one
                    // is a flat fill plus a faint highlight. The mask lowers an opaque alpha from
                    // 255 to 48.
                    dl->AddRectFilled(a, end, bottom, rounding);
                    // A soft highlight on the upper half gives buttons and bars some body.
                    dl->AddRectFilled(a, ImVec2(end.x, (a.y + b.y) * 0.5f), top & 0x30FFFFFF, rounding, ImDrawFlags_RoundCornersTop);
                } else {
                    dl->AddRectFilledMultiColor(a, end, top, top, bottom, bottom);
                }
            }
            ++drawnWidgets;
        }
        // Pressable widgets answer the pointer: lighter under it, darker while held, dimmed
        // when they cannot be pressed.
        if (auto* sel = go.GetComponent<Selectable>(); sel && screenSpace && sel->IsActiveAndEnabled()) {
            if (!sel->interactable) {
                dl->AddRectFilled(a, b, IM_COL32(20, 20, 30, 110), rounding);
            } else {
                // The mouse position alone only lightens a widget; a touch on it counts as both
                // over and held, and held wins.
                bool over = false, held = false;
                const auto& in = InputSystem::Get();
                if (EventSystem::SelectableAt(in.mousePosition) == sel) over = true;
                for (const Touch& t : in.touches)
                    if (EventSystem::SelectableAt(t.position) == sel) over = held = true;
                if (held) dl->AddRectFilled(a, b, IM_COL32(0, 0, 0, 60), rounding);
                else if (over) dl->AddRectFilled(a, b, IM_COL32(255, 255, 255, 40), rounding);
            }
            if (auto* field = go.GetComponent<InputField>(); field && field->isFocused())
                dl->AddRect(a, b, IM_COL32(255, 210, 90, 255), rounding, 0, 2.5f * m.scale);
        }
        if (auto* text = go.GetComponent<Text>(); text && text->IsActiveAndEnabled() && !text->text.empty()) {
            const float px = std::max(1.0f, text->fontSize * m.scale);
            ImFont* font = FontFor(px);
            const float wrap = b.x - a.x;
            const char* s = text->text.c_str();
            const char* e = s + text->text.size();
            // The wrapped size is measured with the same font, pixel size and wrap width as the
            // drawing below, so alignment and caret agree with what appears.
            ImVec2 size = font->CalcTextSizeA(px, FLT_MAX, wrap, s, e);
            float x = a.x;
            if (text->alignment == Text::Alignment::Center) x = (a.x + b.x - size.x) * 0.5f;
            else if (text->alignment == Text::Alignment::Right) x = b.x - size.x;
            const float y = (a.y + b.y - size.y) * 0.5f;
            const float shadow = std::max(1.0f, px * 0.06f);
            // The shadow fades together with the text.
            const Color shade{0, 0, 0, 0.55f * text->color.a};
            // Light text gets a drop shadow to stand out from the 3D view; dark text needs none.
            if (text->color.r * 0.3f + text->color.g * 0.59f + text->color.b * 0.11f > 0.5f)
                dl->AddText(font, px, ImVec2(x + shadow, y + shadow), ToU32(shade), s, e, wrap);
            dl->AddText(font, px, ImVec2(x, y), ToU32(text->color), s, e, wrap);
            ++drawnWidgets;
            // The caret of a focused field sits after its text.
            const GameObject* parent = go.transform().parent() ? &go.transform().parent()->gameObject() : nullptr;
            const auto* field = parent ? parent->GetComponent<InputField>() : nullptr;
            // The caret shows for the first 0.6 s of each second, and min() keeps it inside the
            // text's rectangle.
            if (field && field->isFocused() && field->textComponent.Get() == text && std::fmod(clock_, 1.0) < 0.6) {
                const float cx = std::min(b.x, x + size.x + 2);
                dl->AddLine(ImVec2(cx, y), ImVec2(cx, y + size.y), ToU32(text->color), std::max(1.0f, px * 0.07f));
            }
        }
        // The clip starts after the node's own drawing, so it affects only the children. It is
        // intersected with the clip already in force, which lets scroll areas nest.
        if (go.GetComponent<ScrollRect>()) {
            dl->PushClipRect(a, b, true);
            clipped = true;
        }
    }
    // Objects without a RectTransform draw nothing themselves but still pass the mapping on to
    // their children.
    for (Transform* child : go.transform().children()) DrawNode(dl, child->gameObject(), m, screenSpace);
    if (clipped) dl->PopClipRect();
}

}  // namespace vx::render
