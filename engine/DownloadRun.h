// Which download a finish notification belongs to.
//
// Every download is one run of the worker: its album walk reports its end, then
// the worker's stop reports again. A new download may be started between the two (the stop has
// been asked for, so the worker counts as stopped); the worker's Start then waits for that stop,
// so its report is queued before anything of the new download. That report belongs to the run
// that is over: if it were taken for the end of the new download, the new album would be cut
// short and never recorded. This class keeps the download controller's books on its runs so that
// it is not.
#pragma once

#include <cstdint>
#include <optional>

namespace fenk {

class CDownloadRun {
 public:
  // Whether a start must be refused: while the worker runs, and while the album of the
  // window's download has not reported its end (a stop was asked for, its walk still ends).
  bool RefusesStart(bool workerRunning) const {
    return workerRunning || (m_bOpen && !m_bAlbumEnded);
  }

  // A download was started; the report of a stop still due for the run before is stale.
  void Begin();

  // True once for each download while its worker runs: the caller then starts the one
  // stopping thread of this download.
  bool TakeStop(bool workerRunning);

  // The finish word to act on, or nullopt for the stop report of a run that is over. A stop
  // report that follows no album end (the worker was stopped before it took the address)
  // carries the count of an earlier album: it is read as empty.
  std::optional<uint32_t> Finish(uint32_t finishWord);

  // Started and not yet reported stopped.
  bool IsOpen() const { return m_bOpen; }
  // The album walk of the open download has ended: the stop report is all that is left.
  bool AlbumEnded() const { return m_bAlbumEnded; }

 private:
  bool m_bOpen = false;
  bool m_bAlbumEnded = false;
  bool m_bStopTaken = false;
  int m_nStaleStops = 0;
};

}  // namespace fenk
