/*
 * Opens plain IPv4 TCP sockets on loopback for tests that talk to a server. Both public connect
 * functions go through one retry loop, so a test may start its server and connect at once. The
 * caller owns the socket returned and must close it.
 */
#include "net.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <thread>

namespace tests {

int free_port()
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the kernel picks a free one, which getsockname then reads
    // back.
    bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t n = sizeof a;
    getsockname(s, reinterpret_cast<sockaddr*>(&a), &n);
    close(s);
    return ntohs(a.sin_port);
}

namespace {

int connect_once(int port, int receive_buffer, const char* source)
{
    int s = socket(AF_INET, SOCK_STREAM, 0);
    // Set before connecting, because the TCP window scale is settled in the handshake.
    if (receive_buffer > 0) setsockopt(s, SOL_SOCKET, SO_RCVBUF, &receive_buffer, sizeof receive_buffer);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    if (source) {
        inet_pton(AF_INET, source, &a.sin_addr);
        // Port zero lets the kernel choose the client's port; the same struct is refilled with the
        // destination afterwards.
        if (bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            close(s);
            return -1;
        }
    }
    a.sin_port = htons(static_cast<std::uint16_t>(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) return s;
    close(s);
    return -1;
}

int connect_retrying(int port, int receive_buffer, const char* source)
{
    // 250 attempts 20 ms apart make about five seconds, each on a fresh socket.
    for (int attempt = 0; attempt < 250; ++attempt) {
        if (int s = connect_once(port, receive_buffer, source); s >= 0) return s;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return -1;
}

}  // namespace

int connect_to(int port, int receive_buffer) { return connect_retrying(port, receive_buffer, nullptr); }

int connect_from(const char* source, int port) { return connect_retrying(port, 0, source); }

bool read_until(int s, std::string& got, std::size_t& from, const std::string& text)
{
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        // Searching before reading finds text an earlier call already took in. An empty text never
        // matches, so such a call gathers input until the peer closes or time runs out.
        if (std::size_t at = got.find(text, from); !text.empty() && at != std::string::npos) {
            from = at + text.size();
            return true;
        }
        pollfd p{s, POLLIN, 0};
        // Short waits let the deadline be checked again while the peer is silent.
        if (poll(&p, 1, 50) <= 0) continue;
        char buffer[4096];
        ssize_t n = read(s, buffer, sizeof buffer);
        if (n <= 0) return false;
        got.append(buffer, static_cast<std::size_t>(n));
    }
    return false;
}

}  // namespace tests
