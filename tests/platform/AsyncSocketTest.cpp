#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <cerrno>
#include <string>

#include "platform/AsyncSocket.h"
#include "tests/fakes/LoopbackPair.h"

namespace {

using testing_support::LoopbackPair;

// A connection closed while the peer's bytes wait unread on this side, with
// its own last message still held back (corked here, as Nagle's rule holds
// a small message behind an unacknowledged one, such as a hang-up right
// after another message): the message still reaches the peer, and then an
// orderly end, not a reset.
TEST(AsyncSocket, ALastMessageReachesThePeerThoughThePeersBytesWaitUnreadAtTheClose) {
    LoopbackPair pair;
    ASSERT_TRUE(pair.PeerWrite("unread", 6));
    pollfd arrived{pair.accepted.Handle(), POLLIN, 0};
    ASSERT_EQ(::poll(&arrived, 1, 2000), 1);
    int on = 1;
    ASSERT_EQ(::setsockopt(pair.accepted.Handle(), IPPROTO_TCP, TCP_CORK, &on, sizeof on), 0);
    ASSERT_EQ(pair.accepted.Send("HANGUP", 6), 6);
    pair.accepted.Close();

    char got[6] = {};
    ASSERT_TRUE(pair.PeerRead(got, sizeof got)) << "the last message was lost";
    EXPECT_EQ(std::string(got, sizeof got), "HANGUP");
    pollfd end{pair.peer, POLLIN, 0};
    ASSERT_EQ(::poll(&end, 1, 2000), 1);
    char more = 0;
    errno = 0;
    EXPECT_EQ(::recv(pair.peer, &more, 1, MSG_DONTWAIT), 0) << "reset: " << errno;
}

}  // namespace
