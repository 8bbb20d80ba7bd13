#pragma once
// DataAsset: a record loaded from assets/data/<name>.json and shared through Resources. The
// file names its type: {"type": "FlavorTextsAsset", "flavorText": [...]}. OnEnable runs once
// when the asset is loaded.

#include "engine/FieldCodec.h"
#include "engine/Object.h"

namespace vx::engine {

class DataAsset : public Object {
    VX_TYPE(DataAsset, void)
public:
    virtual void OnEnable() {}
    virtual void OnDisable() {}
};

}  // namespace vx::engine
