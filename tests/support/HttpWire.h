// The byte-level helpers of the test server: the socket tricks cpp-httplib has no call for.
#pragma once

namespace fenk::test {

// The server's end of the TCP connection between these two ports on 127.0.0.1, or -1.
int FindConnection(int localPort, int remotePort);

// Aborts a connection: the peer gets a reset. The descriptor stays open for its owner to close.
void ResetConnection(int fd);

}  // namespace fenk::test
