#pragma once
// VexScriptableObject: a data asset that stores its declared fields as a JSON file in the
// persistent data folder (savePath = <data dir>/<filename>).
//
// Saving: Save(context) writes the record at once, within the caller's frame, and starts a
// routine on `context` that waits for the end of the frame. Save calls made while that
// routine runs collapse into one more write at the end of the frame, with the values the
// record holds then: at most one write is started per frame.
//
// Every write goes through Files::WriteAtomic (temporary file, flush, rename), so a crash
// leaves the old or the new file. A failed write logs one error (not again until a write
// succeeds); the values stay in memory and later saves try again.

#include <cstdint>
#include <string>

#include "engine/Component.h"
#include "engine/DataAsset.h"
#include "engine/Routine.h"

namespace VexScripts {

class VexScriptableObject : public vx::engine::DataAsset {
    VX_TYPE(VexScriptableObject, vx::engine::DataAsset)
public:
    ~VexScriptableObject() override;

    std::string filename = "VexSave.sav";
    bool saving = false;        // a save routine is running
    bool savingQueued = false;  // another save was asked for meanwhile
    std::string savePath;       // empty until the asset is enabled

    // Clears the save state and computes savePath from the data folder and filename.
    void OnEnable() override;

    // True when the file exists and its text was applied. A file that exists but cannot be
    // read or parsed is logged and kept aside (NAME.corrupt-<time>) so that nothing the
    // caller writes next can destroy it; the caller then decides (the save record resets).
    bool LoadFromFile();
    // Overwrites the fields the JSON object names; false (logged) when it cannot be parsed.
    bool LoadFromJsonString(const std::string& json);
    // The text every write stores; a record may leave out members it does not need.
    virtual std::string ToJsonString() const;

    void Save(vx::engine::Component& context);
    vx::engine::Routine Saving(vx::engine::Component& context);
    void Saved(vx::engine::Component& context);

    // Completed writes since the asset was made (tests and the benchmark count them).
    std::uint64_t writeCount() const { return writeCount_; }
    // The last write failed (the data dir cannot be written).
    bool lastWriteFailed() const { return writeFailing_; }

    static void Describe(vx::engine::Describer<VexScriptableObject>& d);

private:
    bool WriteNow();
    vx::engine::RoutineHandle savingRoutine_;
    std::uint64_t writeCount_ = 0;
    bool writeFailing_ = false;
};

}  // namespace VexScripts
