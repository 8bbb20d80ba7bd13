#include "core/VexMessaging.h"

namespace VexScripts::Events {

MessageCenter& VexMessaging::globalMessageCenter() {
    // Never destroyed: listeners may still be removed by objects torn down at exit.
    static MessageCenter* const hub = new MessageCenter();
    return *hub;
}

}  // namespace VexScripts::Events
