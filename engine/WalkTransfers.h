// The transfer threads and the connections of album walks, kept from one album to the next while
// an album wants as many transfers at once as the one before: a queue of albums then starts no
// thread and opens no connection of its own for each album, and the next album's first page goes
// out over the connection the last one left open.
#pragma once

#include "engine/TransferThreads.h"
#include "http/ConnectionPool.h"

namespace fenk {

class WalkTransfers {
 public:
  // `transfers`: threads to run them, and connections to one host (or proxy) at most.
  explicit WalkTransfers(int transfers)
      : m_nTransfers(transfers), m_pool(transfers), m_threads(transfers) {}

  int Transfers() const { return m_nTransfers; }
  ConnectionPool& Pool() { return m_pool; }
  TransferThreads& Threads() { return m_threads; }

 private:
  int m_nTransfers;
  ConnectionPool m_pool;
  TransferThreads m_threads;  // after the pool: its threads end before the connections go
};

}  // namespace fenk
