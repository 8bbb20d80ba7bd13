/*
 * Edits one line of text while focused and mirrors it into the text widget and placeholder. Typing
 * and deleting build a new string and hand it to SetText, which trims it through
 * SetTextWithoutNotify, refreshes the display and raises the event. Focus is held twice, in
 * focused_ and in the event system, so the methods that change it update both.
 */
#include "engine/ui/InputField.h"

#include "engine/GameObject.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Text.h"

namespace vx::engine {
VX_REGISTER(InputField)

void InputField::Describe(Describer<InputField>& d) {
    d.Field("text", &InputField::text);
    d.Field("characterLimit", &InputField::characterLimit).Min(0);
    d.Field("textComponent", &InputField::textComponent);
    d.Field("placeholder", &InputField::placeholder);
    d.Field("onValueChanged", &InputField::onValueChanged);
    d.Field("onEndEdit", &InputField::onEndEdit);
    d.Method("SetText", &InputField::SetText);
    d.Method("ActivateInputField", &InputField::ActivateInputField);
    d.Method("DeactivateInputField", &InputField::DeactivateInputField);
}

void InputField::Awake() { Show(); }

// Drops focus without raising onEndEdit, unlike DeactivateInputField.
void InputField::OnDisable() {
    if (focused_) {
        focused_ = false;
        if (EventSystem::focused() == this) EventSystem::SetFocused(nullptr);
    }
}

void InputField::Show() {
    if (textComponent) textComponent->text = text;
    if (placeholder) placeholder->SetActive(text.empty());
}

void InputField::SetTextWithoutNotify(std::string t) {
    if (characterLimit > 0 && static_cast<int>(t.size()) > characterLimit) t.resize(static_cast<std::size_t>(characterLimit));
    text = std::move(t);
    Show();
}

void InputField::SetText(std::string t) {
    // Compared after trimming: with a limit of 3, setting "abcd" over "abc" leaves "abc" and
    // raises nothing.
    const std::string before = text;
    SetTextWithoutNotify(std::move(t));
    if (text != before) onValueChanged.Invoke(text);
}

void InputField::ActivateInputField() {
    if (!IsInteractable()) return;
    // The previous field ends its edit, raising its onEndEdit, before this one takes the focus.
    if (EventSystem::focused() && EventSystem::focused() != this) EventSystem::focused()->DeactivateInputField();
    focused_ = true;
    selectAll_ = true;
    EventSystem::SetFocused(this);
}

void InputField::DeactivateInputField() {
    if (!focused_) return;
    // Cleared before the event, so a listener that calls this again returns at once.
    focused_ = false;
    selectAll_ = false;
    if (EventSystem::focused() == this) EventSystem::SetFocused(nullptr);
    onEndEdit.Invoke(text);
}

void InputField::TypeText(const std::string& chars) {
    if (!focused_ || chars.empty()) return;
    // With everything selected, the first typed text starts from empty; later text is appended.
    std::string next = selectAll_ ? std::string() : text;
    selectAll_ = false;
    for (char ch : chars) {
        if (static_cast<unsigned char>(ch) < 0x20) continue;  // no control characters in a line
        if (characterLimit > 0 && static_cast<int>(next.size()) >= characterLimit) break;
        next += ch;
    }
    SetText(next);
}

void InputField::Backspace() {
    if (!focused_) return;
    if (selectAll_) {
        selectAll_ = false;
        SetText("");
        return;
    }
    if (text.empty()) return;
    std::string next = text;
    // Remove one UTF-8 character.
    std::size_t n = next.size() - 1;
    while (n > 0 && (static_cast<unsigned char>(next[n]) & 0xC0) == 0x80) --n;
    // n has stepped back over continuation bytes (10xxxxxx) to the character's first byte: for
    // "aé" (61 C3 A9) it goes from 2 to 1, leaving "a".
    next.resize(n);
    SetText(next);
}

void InputField::OnPointerClick() {
    if (IsInteractable() && !focused_) ActivateInputField();
}

}  // namespace vx::engine
