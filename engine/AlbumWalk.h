// One album walked by its driver: pages in order, the photos of each page several at a time,
// and the next page fetched while photos arrive, yet every notification in the order of a walk
// that does one thing at a time.
//
// The walk's own thread decides everything; transfer threads only fetch and write. A page is
// entered (its title, folder and photo list taken, its next page asked for) as soon as it
// arrives, up to a few pages ahead of the one whose photos are being started, so the page chain
// never waits for photos; the photos of a page are started once every photo of the page before
// it has been, so those of two pages may be in flight together. Lines still come page by page,
// each photo's where a one-at-a-time walk would have put it.
//
// Politeness: how many photos are fetched at once, and when a photo is tried again, is the
// transfer window's to say (engine/TransferWindow); while it allows several, the page chain has a
// transfer of its own beside them. With one parallel download the requests go out exactly as a
// one-at-a-time walk sends them.
//
// A page entered ahead begins (its title and folder are said) only when its first photo starts:
// a stop before that ends the album with the page before it, as a one-at-a-time walk would.
//
// Photos the album folder has whole already are not fetched again, and the walk keeps the
// album's record in the folder (engine/AlbumRecord).
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/AlbumRecord.h"
#include "engine/DoubanParser.h"
#include "engine/NotificationSequence.h"
#include "engine/TransferWindow.h"
#include "platform/BackgroundWriter.h"

namespace fenk {

class PagePrefetch;
class TransferThreads;

class AlbumWalk {
 public:
  // `quiet`: see CqDoubanParser::WalkAlbum.
  AlbumWalk(CqDoubanParser& parser, std::function<bool()> stopAsked,
            std::function<void(TransferThreads&)> quiet = nullptr);
  AlbumWalk(const AlbumWalk&) = delete;
  AlbumWalk& operator=(const AlbumWalk&) = delete;

  // Walks from `address` to the album's end or a stop; returns when every transfer has ended
  // and every notification has gone out, with how the walk ended: its counts, its end, and the
  // album's name, folder and pages as its record has them. The caller posts it.
  // `firstPage`, when it is this address's: the first page, asked for already.
  events::AlbumEnded Run(std::u16string_view address,
                         std::shared_ptr<PagePrefetch> firstPage = nullptr);

 private:
  using Clock = std::chrono::steady_clock;
  using PageFetch = CqDoubanParser::PageFetch;
  using PhotoOutcome = CqDoubanParser::PhotoOutcome;

  struct Photo {
    enum class State { Waiting, InFlight, Done };
    std::string address;
    State state = State::Waiting;
    uint64_t place = 0;  // its place in the sequence, taken when it first starts
    int tries = 0;
    Clock::time_point notBefore{};
    uint64_t mark = 0;  // the transfer window's mark when its last try started
    PhotoOutcome last;
  };

  struct Page {
    // Entered: its photos wait to be started, or are being started (the scan page).
    enum class State { ToFetch, Fetching, Fetched, Entered, Started, Done };
    uint64_t serial = 0;
    State state = State::ToFetch;
    PageFetch fetch;
    std::vector<Notification> head;  // title and folder, said when the page begins
    bool begun = false;              // its head has gone into the sequence
    std::u16string folder;
    std::vector<Photo> photos;
    size_t started = 0;  // photos[0, started) have their places
    size_t done = 0;
    size_t unsent = 0;  // started, but ended by a stop before their request went out
    std::vector<Notification> tail;
    size_t recordFirst = 0;  // where its photos stand in the album's record
    bool recorded = false;
    bool failed = false;  // holds no album: its head is said, and the album ends, when reached
    int tries = 0;        // requests of the page so far
    Clock::time_point notBefore{};  // asked for again no sooner (a busy or cut answer)
  };

  // A transfer that ended, handed from its thread to the walk.
  struct Ended {
    uint64_t page = 0;
    size_t photo = 0;  // kNoPhoto: the page's own request
    PhotoOutcome outcome;
    PageFetch fetch;
    uint64_t mark = 0;    // the transfer window's mark when the photo's request went out
    bool unsent = false;  // queued ahead, and the album was stopping before it could go out
    bool held = false;    // its answer asked for patience: the transfer threads are held
    bool cut = false;     // a page asked for ahead whose request was cut short: asked again
  };
  static constexpr size_t kNoPhoto = static_cast<size_t>(-1);

  bool Stopped();
  Page* FindPage(uint64_t serial);
  void AddPage(std::u16string_view address);
  void TakeEnded();
  // A page that came busy or cut is asked for again after a pause, while it has tries left.
  void RetryPageIfDue(Page& page);
  void PhotoEnded(Page& page, size_t index, PhotoOutcome outcome);
  void PhotoDone(Page& page, Photo& photo);
  // Each gives whether anything changed.
  bool Advance();
  bool Dispatch(TransferThreads& threads);
  void Enter(Page& page);
  // The next entered page, if any, becomes the one whose photos are started.
  bool ScanNext(bool stopped);
  bool EnterAllowed(uint64_t serial) const;
  // A page begins when its first photo takes a place, or when it has none.
  void Begin(Page& page);
  void FinishStarting(Page& page, bool stopped);
  bool PageFetchNow() const;
  bool AnyPhotoWaiting() const;
  // True when a transfer started; `took` also when a photo took its place without one.
  // `ahead`: the photo would wait queued behind those running, so a page not begun yet is
  // left alone (its head is said only once one of its photos can go out).
  bool StartNextPhoto(TransferThreads& threads, Clock::time_point now, bool ahead, bool& took);
  // Starts the first photo whose next try is due; false when none is.
  bool StartDueRetry(TransferThreads& threads, Clock::time_point now);
  void StartPhoto(TransferThreads& threads, Page& page, size_t index);
  void StartPageFetch(TransferThreads& threads, Page& page);
  // The photo as the album folder has it already, unless every photo is to be fetched.
  std::optional<PhotoOutcome> Kept(const Page& page, const Photo& photo) const;
  // A next page the album has walked already ends the walk.
  void EndLoop(CqDoubanParser::PageEntry& entry) const;

  // The album's record: opened with the first folder, each page added as it is entered, saved
  // when a page is entered and when it is done, and at the end with how the run ended. Saved
  // means written at most once a second: the record grows with the album, and written after
  // every page its writes would grow with the square of the album. What waits is written once
  // the second is over, at a stop and at the end.
  void RecordPage(Page& page);
  void RecordPhoto(const Page& page, const Photo& photo);
  void SaveRecord();
  void SaveRecordIfDue();
  void WriteRecord();
  Clock::time_point RecordClockNow() const;
  // Says once an album that its record found no room on the disk (`error` from its writer).
  void NoteRecordFailure(int error);
  void EndRecord(AlbumEnd end);
  // Counts a photo that is done by what became of it.
  void CountPhoto(const PhotoOutcome& outcome);
  events::AlbumEnded EndOf(AlbumEnd end, std::u16string_view address) const;
  void Report(Ended ended);
  bool Finished() const;
  void WaitForChange();

  // The transfer window's mark, for a photo queued ahead to read when its request goes out.
  std::atomic<uint64_t> m_nMarkNow{0};
  int m_nHolds = 0;  // holds of answers taken in, released once the walk has dispatched
  CqDoubanParser& m_parser;
  const std::function<bool()> m_fnStopAsked;
  const std::function<void(TransferThreads&)> m_fnQuiet;
  // The first page asked ahead, while the walk waits for it: a stop cuts it short.
  std::shared_ptr<PagePrefetch> m_pFirstPage;
  const int m_nLimit;
  NotificationSequence m_sequence;

  std::deque<Page> m_pages;  // from the oldest page not yet done; serials follow each other
  uint64_t m_nNextSerial = 0;
  bool m_bEntered = false;     // some page has been entered
  uint64_t m_nEntered = 0;     // the page entered last
  bool m_bScanned = false;     // some page's photos have begun to start
  uint64_t m_nScan = 0;        // the last such page
  bool m_bScanStarted = true;  // every photo of that page has been started
  bool m_bEnded = false;       // no further page will be entered
  bool m_bStopped = false;
  // The album's counts, kept here alone: photo entries of the pages done, and what became of
  // each photo that is done.
  AlbumCounts m_counts;
  std::vector<std::u16string> m_pagesBegun;  // in order
  int m_nBusy = 0;                           // transfers in flight
  int m_nPagesBusy = 0;  // of them, page requests (one at most: each page names the next)
  TransferWindow m_window;
  bool m_bFailed = false;   // a page, or its folder, could not be had
  bool m_bBlocked = false;  // that page was the site's security check or login page
  bool m_bNoAlbum = false;  // that page's address is of no album kind

  std::set<std::u16string> m_walked;  // the pages entered
  std::string m_strRecordFolder;      // empty until a page has made the album folder
  AlbumRecord m_record;
  bool m_bRecordDue = false;  // changed since it was last written
  bool m_bRecordWritten = false;
  bool m_bRecordNew = false;  // the folder's record, if any, knew no photo when the walk began
  Clock::time_point m_lastRecordWrite{};
  bool m_bStopRecorded = false;  // written when the stop was noticed
  bool m_bRecordDiskFullSaid = false;
  BackgroundWriter m_recordWriter;
  std::unordered_map<std::string, uint64_t> m_savedSizes;  // of the record found in the folder
  // The image hosts' sizes of the photos saved before, as that record has them.
  std::unordered_map<std::string, std::string> m_savedVariants;

  std::mutex m_mutex;  // guards m_ended: transfer threads hand their results over through it
  std::condition_variable m_cv;
  std::vector<Ended> m_ended;
};

}  // namespace fenk
