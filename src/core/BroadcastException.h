#pragma once
// BroadcastException: raised by the event hub when broadcasting with argument types that do not match the name's listeners. It carries only its message; the hub
// is left as it was before the failed call.

#include <stdexcept>
#include <string>

namespace VexScripts::Events {

class BroadcastException : public std::runtime_error {
public:
    explicit BroadcastException(const std::string& message);
    ~BroadcastException() override;
};

}  // namespace VexScripts::Events
