#pragma once
// A plain non-blocking UDP socket on 127.0.0.1, on a port the OS picks: for datagrams that are
// not ENet (junk, clock probes) and for reading what arrives raw. Header-only, so the load
// tool uses it as well.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

namespace vx::test {

class LoopbackUdp {
public:
    LoopbackUdp() {
        sockaddr_in a = Loopback(0);
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
    }
    ~LoopbackUdp() { close(fd_); }
    LoopbackUdp(const LoopbackUdp&) = delete;
    LoopbackUdp& operator=(const LoopbackUdp&) = delete;

    int Fd() const { return fd_; }
    uint16_t Port() const { return port_; }

    void SendTo(uint16_t port, const void* data, size_t size) const {
        sockaddr_in to = Loopback(port);
        sendto(fd_, data, size, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
    }
    void SendTo(uint16_t port, const std::string& bytes) const { SendTo(port, bytes.data(), bytes.size()); }

    // Every datagram waiting in the socket, in arrival order.
    std::vector<std::string> Drain() const {
        std::vector<std::string> got;
        char buf[8192];
        for (ssize_t n; (n = recv(fd_, buf, sizeof buf, 0)) >= 0;) got.emplace_back(buf, static_cast<size_t>(n));
        return got;
    }

private:
    static sockaddr_in Loopback(uint16_t port) {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(port);
        return a;
    }

    int fd_ = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    uint16_t port_ = 0;
};

}  // namespace vx::test
