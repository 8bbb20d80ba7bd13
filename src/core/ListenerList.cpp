/*
 * Defines the virtual destructor out of line, beside the class's other code-free parts.
 */
#include "core/ListenerList.h"

namespace VexScripts::Events {

ListenerList::~ListenerList() = default;

}  // namespace VexScripts::Events
