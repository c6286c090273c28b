// Loopback connections for the tests of serving: a free port, a client
// that connects once the server listens, reads up to a text.
#pragma once

#include <string>

namespace tests {

// A TCP port on 127.0.0.1 that nothing listens on now.
int free_port();

// A connection to 127.0.0.1:port, tried for five seconds, or -1; with
// `receive_buffer`, a client that takes its data slowly: what it has not
// read soon fills the connection.
int connect_to(int port, int receive_buffer = 0);
// The same from the loopback address `source` (127.0.0.2, 127.1.2.3, ...),
// as a client elsewhere would connect: each stands for another user.
int connect_from(const char* source, int port);

// Reads until `text` has arrived after `from` (and moves `from` past it),
// for ten seconds at most; false when the peer closes or time runs out.
bool read_until(int socket, std::string& got, std::size_t& from, const std::string& text);

}  // namespace tests
