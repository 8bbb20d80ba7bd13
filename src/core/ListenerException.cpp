/*
 * Hands the message to std::runtime_error, which keeps its own copy.
 */
#include "core/ListenerException.h"

namespace VexScripts::Events {

ListenerException::ListenerException(const std::string& message) : std::runtime_error(message) {}
ListenerException::~ListenerException() = default;

}  // namespace VexScripts::Events
