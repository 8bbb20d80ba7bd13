// [RoomService][Socket] ENet's socket calls on a batched socket: order, content, addresses,
// arrival stamps, datagrams too large for ENet, and every other socket left alone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <enet/enet.h>

#include "roomservice/DatagramBatch.h"
#include "support/LoopbackUdp.h"

using namespace vx::room;
using vx::test::LoopbackUdp;

namespace {

ENetAddress AddressOf(const LoopbackUdp& socket) { return {htonl(INADDR_LOOPBACK), socket.Port()}; }

std::string Datagram(int i) { return "datagram " + std::to_string(i) + std::string(static_cast<size_t>(i % 40), '*'); }

// What ENet's send pass does: a header buffer and a body buffer per datagram.
int EnetSend(const LoopbackUdp& from, const LoopbackUdp& to, const std::string& bytes) {
    ENetAddress address = AddressOf(to);
    const size_t head = std::min<size_t>(4, bytes.size());
    ENetBuffer parts[2] = {{const_cast<char*>(bytes.data()), head},
                           {const_cast<char*>(bytes.data() + head), bytes.size() - head}};
    return enet_socket_send(from.Fd(), &address, parts, 2);
}

}  // namespace

TEST(DatagramBatch, SendsLeaveTogetherInOrderAndOtherSocketsAreLeftAlone) {
    LoopbackUdp server, client, other;
    DatagramBatch batch;
    batch.Bind(server.Fd());
    std::vector<std::string> sent;
    {
        DatagramBatch::Scope scope(batch);
        for (int i = 0; i < 10; ++i) {
            sent.push_back(Datagram(i));
            EXPECT_EQ(EnetSend(server, client, sent.back()), static_cast<int>(sent.back().size()));
        }
        // Another socket is not batched: its datagram arrives while the batch still holds its ten.
        EXPECT_GT(EnetSend(other, client, "direct"), 0);
        usleep(2000);
        EXPECT_EQ(client.Drain(), std::vector<std::string>{"direct"});
        // A full batch leaves on its own; the rest at the end of the scope.
        for (int i = 10; i < 150; ++i) {
            sent.push_back(Datagram(i));
            EnetSend(server, client, sent.back());
        }
    }
    usleep(2000);
    EXPECT_EQ(client.Drain(), sent);
    EXPECT_EQ(batch.GetStats().sent, sent.size());
    EXPECT_EQ(batch.GetStats().sendCalls, 3u);  // 64 + 64 + 22
    EXPECT_EQ(batch.GetStats().sendDropped, 0u);
}

TEST(DatagramBatch, ReadsHandOutEveryDatagramWithItsSenderAndArrivalAndDropWhatENetCannotHold) {
    LoopbackUdp server, client;
    DatagramBatch batch;
    batch.Bind(server.Fd());
    std::vector<std::string> sent;
    for (int i = 0; i < 100; ++i) {
        if (i == 30) client.SendTo(server.Port(), std::string(DatagramBatch::kDatagramBytes + 1, 'x'));  // larger than ENet reads
        sent.push_back(Datagram(i));
        client.SendTo(server.Port(), sent.back());
    }
    usleep(2000);
    timespec before{};
    clock_gettime(CLOCK_REALTIME, &before);

    DatagramBatch::Scope scope(batch);
    std::vector<std::string> got;
    char data[4096];
    for (;;) {
        ENetAddress from{};
        ENetBuffer buffer{data, sizeof data};
        const int n = enet_socket_receive(server.Fd(), &from, &buffer, 1);
        ASSERT_GE(n, 0);
        if (n == 0) break;
        got.emplace_back(data, static_cast<size_t>(n));
        EXPECT_EQ(from.port, client.Port());
        EXPECT_EQ(from.host, htonl(INADDR_LOOPBACK));
        timespec stamp{};
        ASSERT_TRUE(batch.LastArrivalStamp(stamp));
        const double ageMs = (before.tv_sec - stamp.tv_sec) * 1e3 + (before.tv_nsec - stamp.tv_nsec) / 1e6;
        EXPECT_GT(ageMs, 0) << "stamped after it was read";
        EXPECT_LT(ageMs, 1000);
    }
    EXPECT_EQ(got, sent);
    EXPECT_FALSE(batch.HasQueuedReads());
    EXPECT_EQ(batch.GetStats().received, sent.size());
    EXPECT_EQ(batch.GetStats().receiveDropped, 1u);
    EXPECT_LE(batch.GetStats().receiveCalls, 3u);  // 101 datagrams, 64 a call

    // A buffer smaller than the datagram is an error, as for ENet's own read, not a cut datagram.
    client.SendTo(server.Port(), "a datagram longer than the buffer");
    usleep(2000);
    char small[4];
    ENetBuffer tiny{small, sizeof small};
    EXPECT_EQ(enet_socket_receive(server.Fd(), nullptr, &tiny, 1), -1);
}
