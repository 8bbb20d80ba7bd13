#pragma once
// EventSystem: routes pointer and touch presses to interface widgets and answers whether a
// pointer is over one. Runs inside InputSystem::BeginFrame, after the sources are polled.
// A widget is hit when it is an active, enabled Graphic with raycastTarget on a screen-space
// canvas and its rectangle holds the point; the top one is on the highest sortingOrder
// canvas, then the last drawn (depth-first order).

#include "engine/Math.h"

namespace vx::engine {

class Graphic;
class InputField;
class InputSystem;
class Selectable;

namespace EventSystem {
void Process(InputSystem& input);
// pointerId -1: the mouse pointer; otherwise a touch's finger id.
bool IsPointerOverGameObject(int pointerId = -1);
Graphic* Raycast(Vector2 screenPoint);
Selectable* SelectableAt(Vector2 screenPoint);
InputField* focused();
void SetFocused(InputField* f);
}  // namespace EventSystem

}  // namespace vx::engine
