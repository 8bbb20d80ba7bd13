/*
 * Gathers one socket's datagrams in fixed slots, so that one system call moves many of them.
 * ENet's calls arrive in the two C functions at the end, which pass them to the thread's active
 * batch if the socket matches. Send fills slots until FlushSends empties them; Receive flushes
 * first, then deals out what Refill has read, one datagram per call. Nothing here takes a lock: a
 * batch belongs to the thread whose Scope made it active.
 */
#include "roomservice/DatagramBatch.h"

#include <dlfcn.h>
#include <netinet/in.h>

#include <cerrno>
#include <cstring>

#include <enet/enet.h>

namespace vx::room {

namespace {

// One pointer per thread, so hosts served on different threads each find their own batch.
thread_local DatagramBatch* tActive = nullptr;

using SendFn = int (*)(ENetSocket, const ENetAddress*, const ENetBuffer*, size_t);
using ReceiveFn = int (*)(ENetSocket, ENetAddress*, ENetBuffer*, size_t);

// ENet's own functions, the next definitions after ours in the lookup order.
template <typename Fn>
Fn Next(const char* name) {
    // RTLD_NEXT starts the search behind this object; an ordinary lookup could find the functions
    // below and call them without end. The result is null when no later library has the name, so
    // callers test it.
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

SendFn EnetSend() {
    static const SendFn fn = Next<SendFn>("enet_socket_send");
    return fn;
}

ReceiveFn EnetReceive() {
    static const ReceiveFn fn = Next<ReceiveFn>("enet_socket_receive");
    return fn;
}

// CMSG_SPACE counts the header and padding as well, so exactly one timestamp message fits.
constexpr size_t kControlBytes = CMSG_SPACE(sizeof(timespec));

}  // namespace

struct DatagramBatch::Slots {
    struct Slot {
        sockaddr_in address{};
        iovec iov{};
        alignas(cmsghdr) unsigned char control[kControlBytes];
        unsigned char data[kDatagramBytes];
    };
    Slot send[kSlots];
    Slot read[kSlots];
    mmsghdr sendMsgs[kSlots];
    mmsghdr readMsgs[kSlots];
    size_t readOrder[kSlots];  // the read slots to hand out, in arrival order
};

DatagramBatch::DatagramBatch() : slots_(std::make_unique<Slots>()) {}

DatagramBatch::~DatagramBatch() = default;

// Resetting the counts also forgets datagrams read but not yet handed out. The statistics run on
// across sockets.
void DatagramBatch::Bind(int socket) {
    socket_ = socket;
    sendCount_ = readCount_ = readNext_ = 0;
    lastStamped_ = false;
    if (socket < 0) return;
    const int on = 1;
    setsockopt(socket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

DatagramBatch::Scope::Scope(DatagramBatch& batch) : outer_(tActive) { tActive = &batch; }

DatagramBatch::Scope::~Scope() {
    // Must come before the outer batch is restored, as tActive is the only way to this scope's
    // batch. Scopes therefore have to end in reverse order on the thread that opened them, and the
    // batch must outlive its scope.
    tActive->FlushSends();
    tActive = outer_;
}

DatagramBatch* DatagramBatch::Active() { return tActive; }

// Copies the pieces into one slot, so the caller's buffers are free again on return. The byte
// count is reported before the kernel has seen the datagram; a later failure shows only in the
// statistics.
int DatagramBatch::Send(const void* addressPtr, const void* buffersPtr, size_t bufferCount) {
    const auto* address = static_cast<const ENetAddress*>(addressPtr);
    const auto* buffers = static_cast<const ENetBuffer*>(buffersPtr);
    size_t total = 0;
    for (size_t i = 0; i < bufferCount; ++i) total += buffers[i].dataLength;
    if (total > kDatagramBytes) {
        // Larger than any datagram ENet makes: send it as ENet would, after what is queued.
        FlushSends();
        const SendFn send = EnetSend();
        return send != nullptr ? send(socket_, address, buffers, bufferCount) : -1;
    }
    if (sendCount_ == kSlots) FlushSends();
    Slots::Slot& slot = slots_->send[sendCount_];
    size_t at = 0;
    for (size_t i = 0; i < bufferCount; ++i) {
        // An empty piece may have a null pointer, which memcpy must not get even for zero bytes.
        if (buffers[i].dataLength == 0) continue;
        std::memcpy(slot.data + at, buffers[i].data, buffers[i].dataLength);
        at += buffers[i].dataLength;
    }
    slot.iov = {slot.data, total};
    // The message header points at the slot's own iov and address, which stay in place on the heap
    // until the flush.
    mmsghdr& m = slots_->sendMsgs[sendCount_];
    m = {};
    if (address != nullptr) {
        slot.address = {};
        slot.address.sin_family = AF_INET;
        // ENet keeps the host in network byte order but the port in the machine's order, so only
        // the port is converted.
        slot.address.sin_addr.s_addr = address->host;
        slot.address.sin_port = htons(address->port);
        m.msg_hdr.msg_name = &slot.address;
        m.msg_hdr.msg_namelen = sizeof slot.address;
    }
    m.msg_hdr.msg_iov = &slot.iov;
    m.msg_hdr.msg_iovlen = 1;
    ++sendCount_;
    return static_cast<int>(total);
}

void DatagramBatch::FlushSends() {
    size_t done = 0;
    while (done < sendCount_) {
        // The kernel may take only part of the queue: with 64 queued and 40 taken, done becomes 40
        // and the next call starts at slot 40 with 24 left.
        const int n = sendmmsg(socket_, slots_->sendMsgs + done, static_cast<unsigned>(sendCount_ - done), MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<size_t>(n);
            stats_.sent += static_cast<uint64_t>(n);
            ++stats_.sendCalls;
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == ENOBUFS)) {
            // A full send buffer: the rest is lost, as it would be on the wire. ENet resends
            // what was reliable.
            stats_.sendDropped += sendCount_ - done;
            break;
        }
        // An error for the first datagram alone (its address): that one is lost.
        ++stats_.sendDropped;
        ++done;
    }
    sendCount_ = 0;
}

// Overwrites all read slots, so it may run only when each datagram has been handed out. If it ends
// with readCount_ at 0, errno tells Receive whether the socket was empty or failed.
void DatagramBatch::Refill() {
    readCount_ = readNext_ = 0;
    for (;;) {
        for (size_t i = 0; i < kSlots; ++i) {
            Slots::Slot& slot = slots_->read[i];
            slot.iov = {slot.data, kDatagramBytes};
            msghdr& h = slots_->readMsgs[i].msg_hdr;
            // Rebuilt before every read, because the kernel writes the actual lengths and flags
            // back into the header.
            h = {};
            h.msg_name = &slot.address;
            h.msg_namelen = sizeof slot.address;
            h.msg_iov = &slot.iov;
            h.msg_iovlen = 1;
            h.msg_control = slot.control;
            h.msg_controllen = sizeof slot.control;
        }
        const int n = recvmmsg(socket_, slots_->readMsgs, kSlots, MSG_DONTWAIT, nullptr);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        ++stats_.receiveCalls;
        for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
            if ((slots_->readMsgs[i].msg_hdr.msg_flags & MSG_TRUNC) != 0 ||
                slots_->readMsgs[i].msg_hdr.msg_namelen != sizeof(sockaddr_in)) {
                ++stats_.receiveDropped;
                continue;
            }
            // Skipped slots leave gaps: if slot 1 of 3 was cut short, readOrder holds 0 and 2 and
            // readCount_ is 2.
            slots_->readOrder[readCount_++] = i;
        }
        // When the whole batch was dropped, read again: reporting nothing would make the socket
        // look empty while more may be waiting.
        if (readCount_ > 0) return;
    }
}

int DatagramBatch::Receive(void* addressPtr, void* buffersPtr, size_t bufferCount) {
    FlushSends();  // ENet reads after each send pass: what the pass queued leaves now
    if (readNext_ == readCount_) {
        // The flush above may have left an error code, which must not be taken for a failed read.
        errno = 0;
        Refill();
        if (readCount_ == 0) return errno == 0 || errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
    }
    const size_t index = slots_->readOrder[readNext_++];
    Slots::Slot& slot = slots_->read[index];
    const msghdr& h = slots_->readMsgs[index].msg_hdr;
    const size_t length = slots_->readMsgs[index].msg_len;
    auto* buffers = static_cast<ENetBuffer*>(buffersPtr);
    size_t at = 0;
    for (size_t i = 0; i < bufferCount && at < length; ++i) {
        const size_t part = std::min(buffers[i].dataLength, length - at);
        std::memcpy(buffers[i].data, slot.data + at, part);
        at += part;
    }
    if (at < length) {
        // ENet's buffer is smaller than the datagram: ENet treats a cut datagram as an error.
        ++stats_.receiveDropped;
        return -1;
    }
    if (auto* address = static_cast<ENetAddress*>(addressPtr); address != nullptr) {
        address->host = slot.address.sin_addr.s_addr;
        address->port = ntohs(slot.address.sin_port);
    }
    // Cleared for each datagram, so that one without a stamp does not inherit the time of the one
    // before.
    lastStamped_ = false;
    for (cmsghdr* c = CMSG_FIRSTHDR(&h); c != nullptr; c = CMSG_NXTHDR(const_cast<msghdr*>(&h), c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS && c->cmsg_len >= CMSG_LEN(sizeof(timespec))) {
            std::memcpy(&lastStamp_, CMSG_DATA(c), sizeof lastStamp_);
            lastStamped_ = true;
        }
    }
    ++stats_.received;
    return static_cast<int>(length);
}

bool DatagramBatch::LastArrivalStamp(timespec& out) const {
    if (!lastStamped_) return false;
    out = lastStamp_;
    return true;
}

}  // namespace vx::room

// ENet's socket functions, for every host in the process: the active batch serves its own
// socket, ENet's definitions everything else.
extern "C" int enet_socket_send(ENetSocket socket, const ENetAddress* address, const ENetBuffer* buffers,
                                size_t bufferCount) {
    if (vx::room::DatagramBatch* b = vx::room::DatagramBatch::Active(); b != nullptr && b->Socket() == socket)
        return b->Send(address, buffers, bufferCount);
    // Null means that no further definition was found; the caller then gets an error instead of a
    // crash.
    auto fn = vx::room::EnetSend();
    return fn != nullptr ? fn(socket, address, buffers, bufferCount) : -1;
}

extern "C" int enet_socket_receive(ENetSocket socket, ENetAddress* address, ENetBuffer* buffers, size_t bufferCount) {
    if (vx::room::DatagramBatch* b = vx::room::DatagramBatch::Active(); b != nullptr && b->Socket() == socket)
        return b->Receive(address, buffers, bufferCount);
    auto fn = vx::room::EnetReceive();
    return fn != nullptr ? fn(socket, address, buffers, bufferCount) : -1;
}
