/*
 * Gives the test server what it needs beneath cpp-httplib: finding the socket of a running
 * connection, resetting it, and encoding reply data. FindConnection gets the socket's inode from
 * the kernel's TCP table through ConnectionInode, then looks for the process's own descriptor that
 * links to that inode; ResetConnection can then abort it. The gzip and zlib helpers share Compress
 * and differ only in the window bits they pass. Nothing here keeps state between calls.
 */
#include "tests/support/HttpWire.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>

#include "tests/support/TestHttpServer.h"

namespace fenk::test {
namespace {

// Compresses in one call; windowBits picks the wrapper as well as the window: 15 gives a zlib
// header, and 15 + 16 = 31 makes zlib write a gzip header and trailer.
std::string Compress(std::string_view data, int windowBits) {
  z_stream stream{};
  if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) !=
      Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  // deflateBound gives the worst-case size, so the single deflate call with Z_FINISH has room to
  // finish; the text is then cut to what was really written.
  std::string out(deflateBound(&stream, data.size()), '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  deflate(&stream, Z_FINISH);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace

namespace {

// The socket inode of the TCP connection between the two ports, from the kernel's table, or 0.
unsigned long ConnectionInode(int localPort, int remotePort) {
  std::ifstream table("/proc/net/tcp");
  std::string line;
  std::getline(table, line);  // the column names
  while (std::getline(table, line)) {
    std::istringstream fields(line);
    std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout;
    unsigned long inode = 0;
    if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >>
          timeout >> inode)) {
      continue;
    }
    // Addresses stand in the table as hex "address:port", so "0100007F:1F90" gives port 0x1F90 =
    // 8080.
    const auto port = [](const std::string& address) {
      const size_t colon = address.find(':');
      return colon == std::string::npos
                 ? -1
                 : static_cast<int>(std::stoul(address.substr(colon + 1), nullptr, 16));
    };
    // A loopback connection has a row for each end; asking for this order of ports picks the
    // caller's end. Rows without a socket behind them, such as those in TIME_WAIT, have inode 0.
    if (port(local) == localPort && port(remote) == remotePort && inode != 0) {
      return inode;
    }
  }
  return 0;
}

}  // namespace

// Found among the process's own descriptors: cpp-httplib does not hand its sockets to handlers.
// Only the links in /proc are read, never the descriptors themselves: others may be closing
// theirs on other threads meanwhile.
int FindConnection(int localPort, int remotePort) {
  const unsigned long inode = ConnectionInode(localPort, remotePort);
  if (inode == 0) {
    return -1;
  }
  const std::string wanted = "socket:[" + std::to_string(inode) + "]";
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) {
    return -1;
  }
  int found = -1;
  while (dirent* entry = ::readdir(dir)) {
    const std::string name = entry->d_name;
    char target[64] = {};
    // readlink writes no terminating null, so the comparison goes by the returned length. It fails
    // for "." and "..", which are passed over that way.
    const ssize_t length = ::readlink(("/proc/self/fd/" + name).c_str(), target, sizeof target - 1);
    if (length > 0 && std::string_view(target, static_cast<size_t>(length)) == wanted) {
      found = std::atoi(name.c_str());
      break;
    }
  }
  ::closedir(dir);
  return found;
}

// Disconnecting a TCP socket aborts the connection rather than closing it.
void ResetConnection(int fd) {
  sockaddr unspecified{};
  unspecified.sa_family = AF_UNSPEC;
  ::connect(fd, &unspecified, sizeof unspecified);
}

std::string GzipCompress(std::string_view data) { return Compress(data, 15 + 16); }
std::string ZlibCompress(std::string_view data) { return Compress(data, 15); }

std::string Base64(std::string_view data) {
  static constexpr char kDigits[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  for (size_t i = 0; i < data.size(); i += 3) {
    // Three bytes make 24 bits, read as four 6-bit digits; missing bytes count as zero and their
    // digits become "=". "Ma" gives 0x4D6100, digits 19, 22 and 4, so "TWE=".
    uint32_t group = static_cast<unsigned char>(data[i]) << 16;
    if (i + 1 < data.size()) group |= static_cast<unsigned char>(data[i + 1]) << 8;
    if (i + 2 < data.size()) group |= static_cast<unsigned char>(data[i + 2]);
    out += kDigits[(group >> 18) & 63];
    out += kDigits[(group >> 12) & 63];
    out += i + 1 < data.size() ? kDigits[(group >> 6) & 63] : '=';
    out += i + 2 < data.size() ? kDigits[group & 63] : '=';
  }
  return out;
}

}  // namespace fenk::test
