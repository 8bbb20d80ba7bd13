#pragma once
// NetworkMessages: the names of the remote calls that keep the arena's networked objects in
// step, one table for the whole game. Each constant's value is the call name (and the name of
// the receiving method). Targets, arguments and who sends each ("controller": the object's
// owner, or the master for room-owned objects; "any": any player in the room):
//
//   spawner   OnRequestSpawnIndex    the room master                 none              any other
//             OnReceiveSpawnIndex    the requesting player only      int32 slot index  master
//             OnRecordSpawnIndex     all peers, not buffered         int32 slot index  master
//             OnClearSpawnIndex      all peers, not buffered         int32 slot index  any
//   car       OnUpdateNicknameDisplay buffered, via the server       string nickname   controller
//             OnAIAdded              all peers, not buffered         string nickname   controller
//             OnUpdateScoreboard     all peers, not buffered         int32 score       controller
//             OnAIRemoved            all peers, not buffered         none              controller
//             OnInitHealth           buffered, via the server        float initial     controller
//             OnAddHealth            buffered, via the server        float heal        controller
//             OnReduceHealth         buffered, via the server        float damage      controller
//             OnInformAddHealth      the car's owner only            float heal        any other
//             OnInformReduceHealth   the car's owner only            float damage      any other
//   destructable OnDestroyed         buffered, via the server        none              controller
//             OnInformDestroy        the object's owner only         none              any other
//   respawnable OnRespawn            buffered, via the server        none              controller
//
// "Inform" calls come from a peer that does not own the object and ask the owner to make the
// change, which the owner then sends as the matching buffered call. What the room server
// enforces of this: every buffered call comes from the object's controller (others are
// refused). The rest is checked where the call is received: lasting changes only from the
// owner, inform requests only for plausible amounts from another player in the room.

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
