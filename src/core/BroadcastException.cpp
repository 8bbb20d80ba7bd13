/*
 * Passes the message to std::runtime_error, whose what() returns it.
 */
#include "core/BroadcastException.h"

namespace VexScripts::Events {

BroadcastException::BroadcastException(const std::string& message) : std::runtime_error(message) {}
BroadcastException::~BroadcastException() = default;

}  // namespace VexScripts::Events
