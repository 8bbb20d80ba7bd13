#pragma once
// IAPContent: what a product gives when it is bought (a data asset per package).

#include "engine/DataAsset.h"

namespace VexScripts::IAP {

class IAPContent : public vx::engine::DataAsset {
    VX_TYPE(IAPContent, vx::engine::DataAsset)
public:
    // Gives the content to the player: changes the save record in memory and asks for a save.
    virtual void Award() = 0;
    // False with a reason when the asset cannot give anything (a catalogue check).
    virtual bool IsValid(std::string& /*error*/) const { return true; }
};

}  // namespace VexScripts::IAP
