#pragma once
// NetworkStreamObserver: a component whose state a network view streams. The owner's copy
// writes it at the view's send rate; the other peers' copies read what arrives, in the same
// fixed order (see StreamBuffer.h). OnSerializeView must not change the component when the
// stream is writing: receivers also run it in writing mode to learn the stream's shape.

#include "roomservice/MessageInfo.h"
#include "roomservice/StreamBuffer.h"

namespace vx::room {

class NetworkStreamObserver {
public:
    virtual ~NetworkStreamObserver() = default;
    virtual void OnSerializeView(StreamBuffer& stream, const MessageInfo& info) = 0;
};

}  // namespace vx::room
