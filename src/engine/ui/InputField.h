#pragma once
// InputField: a one-line text entry. A click focuses it (the text is selected, so typing
// replaces it); typed text is appended up to characterLimit (0 = no limit) and raises
// onValueChanged; Return, or a click elsewhere, ends the edit and raises onEndEdit.
// `textComponent` shows the text, `placeholder` shows while it is empty.

#include <string>

#include "engine/Event.h"
#include "engine/ui/Selectable.h"

namespace vx::engine {

class Text;

class InputField : public Selectable {
    VX_TYPE(InputField, Selectable)
public:
    std::string text;
    int characterLimit = 0;
    Ref<Text> textComponent;
    Ref<GameObject> placeholder;
    Event<std::string> onValueChanged;
    Event<std::string> onEndEdit;

    bool isFocused() const { return focused_; }
    void SetText(std::string t);  // raises onValueChanged when it changes
    void SetTextWithoutNotify(std::string t);
    void ActivateInputField();
    void DeactivateInputField();  // ends the edit: onEndEdit
    // Typed characters and keys while focused (from the event system).
    void TypeText(const std::string& chars);
    void Backspace();

    void OnPointerClick() override;
    void Awake() override;
    void OnDisable() override;
    static void Describe(Describer<InputField>& d);

private:
    void Show();
    bool focused_ = false;
    bool selectAll_ = false;
};

}  // namespace vx::engine
