#pragma once
// ListenerException: raised by the event hub when adding or removing a listener with a signature that does not match the name's listeners, or removing from a name that has none. It carries only its message; the hub
// is left as it was before the failed call.

#include <stdexcept>
#include <string>

namespace VexScripts::Events {

class ListenerException : public std::runtime_error {
public:
    explicit ListenerException(const std::string& message);
    ~ListenerException() override;
};

}  // namespace VexScripts::Events
