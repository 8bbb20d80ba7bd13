#pragma once
// NetworkPlayer: a player of the current room as the game sees it: a copy, safe to keep.

#include <cstdint>
#include <string>

#include "roomservice/Value.h"

namespace vx::room {

struct NetworkPlayer {
    int32_t actor = 0;  // 0: no player (not in a room)
    std::string nickname;
    Table properties;   // custom properties ("score", ...)
    bool isLocal = false;
    bool isMaster = false;

    bool IsValid() const { return actor != 0; }
    // The property under a string key, or null.
    const Value* FindProperty(const std::string& key) const {
        auto it = properties.find(TableKey(key));
        return it == properties.end() ? nullptr : &it->second;
    }
};

}  // namespace vx::room
