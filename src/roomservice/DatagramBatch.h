#pragma once
// Batched system calls for a busy ENet host's socket.
//
// ENet sends and reads one datagram per system call, through enet_socket_send and
// enet_socket_receive. With thousands of peers on one host the calls' own entry and exit cost
// the serving thread a good share of its core. This file defines those two functions again;
// the dynamic linker binds ENet's own calls to them. While a thread has a DatagramBatch active
// for a socket (a Scope):
//   - sends on that socket are copied into the batch and leave together in one sendmmsg: when
//     the batch is full, when the thread next reads the socket (that is, at the end of ENet's
//     send pass), or when the owner calls FlushSends;
//   - reads on that socket take up to kSlots datagrams per recvmmsg and hand them to ENet one
//     at a time, each with the kernel's arrival stamp. A datagram too large for ENet's buffer
//     is dropped here (ENet itself would fail the whole service call on it).
// Every other socket, and every call outside a Scope, goes to ENet's own functions unchanged.
// Should the library ever bind the calls internally, these definitions are simply not reached
// and the host works one call per datagram as before; Stats tell which.

#include <sys/socket.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace vx::room {

class DatagramBatch {
public:
    static constexpr size_t kSlots = 64;
    static constexpr size_t kDatagramBytes = 4096;  // ENet's largest datagram

    struct Stats {
        uint64_t sent = 0;            // datagrams handed to the kernel in batches
        uint64_t sendCalls = 0;       // sendmmsg calls that sent something
        uint64_t sendDropped = 0;     // datagrams the kernel refused (a full send buffer)
        uint64_t received = 0;        // datagrams handed to ENet
        uint64_t receiveCalls = 0;    // recvmmsg calls that returned datagrams
        uint64_t receiveDropped = 0;  // datagrams too large for ENet, dropped
    };

    DatagramBatch();
    ~DatagramBatch();
    DatagramBatch(const DatagramBatch&) = delete;
    DatagramBatch& operator=(const DatagramBatch&) = delete;

    // Serves `socket` from now on (-1: none); queued datagrams of the old one are dropped.
    // Turns on the kernel's arrival stamps for the socket.
    void Bind(int socket);
    int Socket() const { return socket_; }

    // The calling thread's active batch for the lifetime of the scope; the end of the scope
    // sends what is queued. Scopes nest (the outer batch is active again afterwards).
    class Scope {
    public:
        explicit Scope(DatagramBatch& batch);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        DatagramBatch* outer_;
    };
    static DatagramBatch* Active();

    void FlushSends();
    // Datagrams already read from the socket that ENet has not taken yet: while there are
    // any, waiting for the socket to become readable would wait for the wrong thing.
    bool HasQueuedReads() const { return readNext_ < readCount_; }
    // The kernel's arrival time (CLOCK_REALTIME) of the datagram handed to ENet last.
    bool LastArrivalStamp(timespec& out) const;
    const Stats& GetStats() const { return stats_; }

    // The two socket functions, for the active batch's socket. Same contracts as ENet's:
    // bytes sent (0 when the send buffer is full); bytes read, 0 when none, -1 on error.
    int Send(const void* address, const void* buffers, size_t bufferCount);
    int Receive(void* address, void* buffers, size_t bufferCount);

private:
    struct Slots;
    void Refill();

    int socket_ = -1;
    std::unique_ptr<Slots> slots_;
    size_t sendCount_ = 0;
    size_t readCount_ = 0, readNext_ = 0;
    bool lastStamped_ = false;
    timespec lastStamp_{};
    Stats stats_;
};

}  // namespace vx::room
