/*
 * Counts users under a lock, so that the first Acquire starts ENet and the last Release stops it;
 * a failed start is not counted.
 */
#include "roomservice/EnetLibrary.h"

#include <mutex>

#include <enet/enet.h>

namespace vx::room {

namespace {
std::mutex g_mutex;
int g_users = 0;
}  // namespace

bool EnetLibrary::Acquire() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_users == 0 && enet_initialize() != 0) return false;
    ++g_users;
    return true;
}

void EnetLibrary::Release() {
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_users > 0 && --g_users == 0) enet_deinitialize();
}

}  // namespace vx::room
