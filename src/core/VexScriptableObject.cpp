/*
 * Keeps a record in step with a JSON text on disk, reading and writing its declared fields through
 * the type description. Save raises `saving` and starts the Saving routine, which writes at once
 * through WriteNow and then waits for the frame's end. Requests made meanwhile only set
 * savingQueued, and Saved turns them into one new Save. Three calls in one frame thus give one
 * write at once and one at the frame's end.
 */
#include "core/VexScriptableObject.h"

#include "core/LoggingExtensions.h"
#include "engine/Application.h"
#include "engine/Files.h"
#include "engine/JsonError.h"
#include "engine/JsonUtility.h"
#include "engine/Log.h"

namespace VexScripts {

using namespace vx::engine;

VX_REGISTER(VexScriptableObject)

void VexScriptableObject::Describe(Describer<VexScriptableObject>& d) {
    d.Field("filename", &VexScriptableObject::filename);
    d.Field("saving", &VexScriptableObject::saving).InspectOnly();
    d.Field("savingQueued", &VexScriptableObject::savingQueued).InspectOnly();
    d.Field("savePath", &VexScriptableObject::savePath).InspectOnly();
}

VexScriptableObject::~VexScriptableObject() {
    // The routine refers to this record: it must not resume after the record is gone.
    savingRoutine_.Stop();
}

void VexScriptableObject::OnEnable() {
    saving = false;
    savingQueued = false;
    // The path is fixed here: a later change of filename or of the data folder has no effect on it
    // until OnEnable runs again.
    savePath = Application::persistentDataPath() + "/" + filename;
}

bool VexScriptableObject::LoadFromFile() {
    // A missing file is not logged, and the result alone does not tell it from a failed read.
    if (!Files::Exists(savePath)) return false;
    std::string text, error;
    if (!Files::ReadText(savePath, text, &error)) {
        Debug::LogError("cannot read " + savePath + ": " + error);
        Files::KeepAside(savePath);
        return false;
    }
    if (!LoadFromJsonString(text)) {
        Files::KeepAside(savePath);
        return false;
    }
    return true;
}

bool VexScriptableObject::LoadFromJsonString(const std::string& json) {
    std::string error;
    bool ok = false;
    try {
        const Json j = Json::parse(json);
        // Bad syntax or a root that is not an object, such as `[1]`, throws before ReadFields
        // runs, so the record keeps its values.
        if (!j.is_object()) throw LoadError("not a JSON object");
        ReadFields(GetType(), static_cast<Object*>(this), j, NoObjectsLoadContext());
        ok = true;
    } catch (const std::exception& e) {
        error = DescribeJsonError(e, json);
    }
    if (!ok) Debug::LogError("cannot read the " + GetType().name + " record" +
                             (savePath.empty() ? std::string() : " of " + savePath) + ": " + error);
    return ok;
}

std::string VexScriptableObject::ToJsonString() const {
    return WriteFields(GetType(), static_cast<const Object*>(this), DefaultSaveContext()).dump();
}

bool VexScriptableObject::WriteNow() {
    if (savePath.empty()) OnEnable();
    std::string error;
    if (!Files::WriteAtomic(savePath, ToJsonString(), &error)) {
        if (!writeFailing_)
            Debug::LogError("cannot save " + GetType().name + ": " + error +
                            "; the game goes on and later saves try again");
        writeFailing_ = true;
        return false;
    }
    if (writeFailing_) Debug::Log("saved " + savePath + " again after earlier failures");
    writeFailing_ = false;
    ++writeCount_;
    return true;
}

void VexScriptableObject::Save(Component& context) {
    // A routine stopped before the end of its frame (its component was disabled) never
    // clears `saving`: start afresh instead of queuing behind it forever.
    if (saving && !savingRoutine_.IsRunning()) {
        saving = false;
        savingQueued = false;
    }
    if (saving) {
        savingQueued = true;
        return;
    }
    saving = true;
    // StartRoutine runs Saving up to its first wait, so the first write is over before the handle
    // is assigned.
    savingRoutine_ = context.StartRoutine(Saving(context));
    if (!savingRoutine_) {
        // The context cannot run routines (inactive): write now, without the frame guard.
        saving = false;
        WriteNow();
    }
}

Routine VexScriptableObject::Saving(Component& context) {
    WriteNow();
    co_await Wait::EndOfFrame();
    Saved(context);
}

void VexScriptableObject::Saved(Component& context) {
    saving = false;
    savingRoutine_.Clear();
    if (savingQueued) {
        // Lowered before Save: left up, it would make each round start another, with a write every
        // frame.
        savingQueued = false;
        Save(context);
    }
}

}  // namespace VexScripts
