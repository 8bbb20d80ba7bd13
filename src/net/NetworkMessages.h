#pragma once
// NetworkMessages: the names of the remote calls that keep the arena's networked objects in
// step, one table for the whole game. Each constant's value is the call name (and the name of
// the receiving method). Targets and arguments:
//
//   spawner   OnRequestSpawnIndex    the room master                 none
//             OnReceiveSpawnIndex    the requesting player only      int32 slot index
//             OnRecordSpawnIndex     all peers, not buffered         int32 slot index
//             OnClearSpawnIndex      all peers, not buffered         int32 slot index
//   car       OnUpdateNicknameDisplay buffered, via the server       string nickname
//             OnAIAdded              all peers, not buffered         string nickname
//             OnUpdateScoreboard     all peers, not buffered         int32 score
//             OnAIRemoved            all peers, not buffered         none
//             OnInitHealth           buffered, via the server        float initial health
//             OnAddHealth            buffered, via the server        float heal
//             OnReduceHealth         buffered, via the server        float damage
//             OnInformAddHealth      the car's owner only            float heal
//             OnInformReduceHealth   the car's owner only            float damage
//   destructable OnDestroyed         buffered, via the server        none
//             OnInformDestroy        the object's owner only         none
//   respawnable OnRespawn            buffered, via the server        none
//
// "Inform" calls come from a peer that does not own the object and ask the owner to make the
// change, which the owner then sends as the matching buffered call.

#include <string_view>

namespace Vexbrum {

struct NetworkMessages {
    static constexpr std::string_view NetworkEventOnRequestSpawnIndex = "OnRequestSpawnIndex";
    static constexpr std::string_view NetworkEventOnReceiveSpawnIndex = "OnReceiveSpawnIndex";
    static constexpr std::string_view NetworkEventOnRecordSpawnIndex = "OnRecordSpawnIndex";
    static constexpr std::string_view NetworkEventOnClearSpawnIndex = "OnClearSpawnIndex";
    static constexpr std::string_view NetworkEventOnUpdateNicknameDisplay = "OnUpdateNicknameDisplay";
    static constexpr std::string_view NetworkEventOnAIAdded = "OnAIAdded";
    static constexpr std::string_view NetworkEventOnUpdateScoreboard = "OnUpdateScoreboard";
    static constexpr std::string_view NetworkEventOnAIRemoved = "OnAIRemoved";
    static constexpr std::string_view NetworkEventOnInitHealth = "OnInitHealth";
    static constexpr std::string_view NetworkEventOnAddHealth = "OnAddHealth";
    static constexpr std::string_view NetworkEventOnReduceHealth = "OnReduceHealth";
    static constexpr std::string_view NetworkEventOnInformAddHealth = "OnInformAddHealth";
    static constexpr std::string_view NetworkEventOnInformReduceHealth = "OnInformReduceHealth";
    // Carries "OnDestroyed" (with a d), the name of the receiving method too.
    static constexpr std::string_view NetworkEventOnDestroy = "OnDestroyed";
    static constexpr std::string_view NetworkEventOnInformDestroy = "OnInformDestroy";
    static constexpr std::string_view NetworkEventOnRespawn = "OnRespawn";
};

}  // namespace Vexbrum
