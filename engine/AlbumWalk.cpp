#include "engine/AlbumWalk.h"

#include <algorithm>
#include <exception>
#include <limits>

#include "engine/AlbumRecordReader.h"
#include "engine/Notifications.h"
#include "engine/PagePrefetch.h"
#include "engine/PageTries.h"
#include "engine/PathSafety.h"
#include "engine/TransferThreads.h"
#include "engine/WalkTransfers.h"
#include "http/WinHttpClient.h"
#include "platform/DiskFull.h"
#include "platform/TextConvert.h"

namespace fenk {
namespace {

// A stop is noticed at least this often while the walk waits for transfers or pauses.
constexpr std::chrono::milliseconds kStopPoll{100};
// Pages fetched and entered ahead of the one whose photos are being started: enough that the
// page chain, one answer after another, keeps ahead of photos that arrive many at once.
constexpr uint64_t kPagesAhead = 3;

}  // namespace

AlbumWalk::AlbumWalk(CqDoubanParser& parser, std::function<bool()> stopAsked,
                     std::function<void(TransferThreads&)> quiet)
    : m_parser(parser),
      m_fnStopAsked(std::move(stopAsked)),
      m_fnQuiet(std::move(quiet)),
      m_nLimit(parser.ParallelDownloads()),
      m_sequence([&parser](Notification notification) { parser.Post(std::move(notification)); }),
      m_window(m_nLimit, parser.Politeness(),
               [&parser](std::chrono::milliseconds asked) { return parser.ActualPause(asked); }) {}

events::AlbumEnded AlbumWalk::Run(std::u16string_view address,
                                  std::shared_ptr<PagePrefetch> firstPage) {
  if (std::optional<events::FolderFailed> missing = m_parser.MissingUpdateFolder()) {
    // An update of an album whose folder is gone: skipped before anything is asked of the site.
    if (firstPage) {
      firstPage->Cancel();
    }
    m_sequence.Append(MakeEventNotification(std::move(*missing)));
    return EndOf(AlbumEnd::Failed, address);
  }
  AddPage(address);
  // One set of connections for the whole album, pages and photos alike; a host (or the proxy)
  // gets at most as many as the album has transfers at once: its parallel downloads, and the
  // page chain's own beside them. The parser keeps them, and the threads, for the next album.
  const int transfers = m_nLimit > 1 ? m_nLimit + 1 : 1;
  if (firstPage && !m_parser.KeepsTransfersFor(transfers)) {
    firstPage->Cancel();  // its request runs on threads about to go; the walk asks again
  }
  WalkTransfers& kept = m_parser.TransfersFor(transfers);
  TransferThreads& threads = kept.Threads();
  threads.BeginRound();
  m_parser.SetConnectionPool(&kept.Pool());
  // Every job of the walk has reported its end before the walk ends, and a job touches nothing
  // of the walk after its report (made under the walk's lock). Only a walk left by an exception
  // may have jobs queued or running: they are let through before the walk goes.
  struct RoundEnd {
    CqDoubanParser& parser;
    TransferThreads& threads;
    ~RoundEnd() {
      if (std::uncaught_exceptions() > 0) {
        threads.Drain();
      }
      parser.SetConnectionPool(nullptr);
    }
  } roundEnd{m_parser, threads};
  if (firstPage && firstPage->Address() == m_pages.front().fetch.address &&
      m_pages.front().state == Page::State::ToFetch) {
    Page& page = m_pages.front();
    page.state = Page::State::Fetching;
    ++page.tries;
    ++m_nBusy;
    ++m_nPagesBusy;
    m_pFirstPage = firstPage;
    firstPage->Deliver([this, serial = page.serial](PageFetch fetch, bool cut) {
      Ended ended;
      ended.page = serial;
      ended.photo = kNoPhoto;
      ended.fetch = std::move(fetch);
      ended.cut = cut;
      Report(std::move(ended));
    });
  }
  for (;;) {
    TakeEnded();
    bool changed = true;
    while (changed) {
      changed = Advance();
      changed = Dispatch(threads) || changed;
    }
    if (m_bStopped && !m_bStopRecorded) {
      // A stop may be followed by a kill before the transfers in flight end.
      m_bStopRecorded = true;
      if (m_bRecordDue) {
        WriteRecord();
      }
    }
    SaveRecordIfDue();
    if (m_nHolds > 0) {
      threads.Release(m_nHolds);  // the window and the permits now say what those answers meant
      m_nHolds = 0;
    }
    if (Finished()) {
      if (m_fnQuiet && !m_bStopped && !m_bBlocked) {
        m_fnQuiet(threads);
      }
      const AlbumEnd walked = m_bBlocked   ? AlbumEnd::Blocked
                              : m_bFailed  ? AlbumEnd::Failed
                              : m_bStopped ? AlbumEnd::Stopped
                                           : AlbumEnd::Complete;
      // Decided here once: the record, the end event and so every front end take this end.
      const AlbumEnd end = SettledEnd(walked, m_counts);
      EndRecord(end);
      return EndOf(end, address);
    }
    WaitForChange();
  }
}

bool AlbumWalk::Stopped() {
  if (!m_bStopped) {
    m_bStopped = m_parser.CancelEvent().TryWait() || m_parser.AbortFlag().load() ||
                 (m_fnStopAsked && m_fnStopAsked());
    if (m_bStopped && m_pFirstPage) {
      m_pFirstPage->Cancel();  // its request watches a flag of its own, not the abort flag
    }
  }
  return m_bStopped;
}

AlbumWalk::Page* AlbumWalk::FindPage(uint64_t serial) {
  if (m_pages.empty() || serial < m_pages.front().serial ||
      serial - m_pages.front().serial >= m_pages.size()) {
    return nullptr;
  }
  return &m_pages[serial - m_pages.front().serial];
}

void AlbumWalk::AddPage(std::u16string_view address) {
  Page page;
  page.serial = m_nNextSerial++;
  page.fetch = m_parser.PreparePage(address);
  // An address of no album, or without a host, is turned to without any request.
  page.state =
      page.fetch.state == PageFetch::State::ToFetch ? Page::State::ToFetch : Page::State::Fetched;
  m_pages.push_back(std::move(page));
}

void AlbumWalk::TakeEnded() {
  std::vector<Ended> ended;
  {
    std::lock_guard lock(m_mutex);
    ended.swap(m_ended);
  }
  for (Ended& one : ended) {
    --m_nBusy;
    if (one.photo == kNoPhoto) {
      --m_nPagesBusy;
    }
    Page* page = FindPage(one.page);
    if (page == nullptr) {
      continue;  // never: a page is not done while a transfer of it is in flight
    }
    if (one.photo == kNoPhoto && one.cut) {
      // Asked for ahead and cut short before the walk began: asked for again, as at first.
      page->state = Page::State::ToFetch;
      --page->tries;
    } else if (one.photo == kNoPhoto) {
      page->fetch = std::move(one.fetch);
      page->state = Page::State::Fetched;
      RetryPageIfDue(*page);
    } else {
      page->photos[one.photo].mark = one.mark;
      if (one.unsent) {
        ++page->unsent;
      }
      if (one.held) {
        ++m_nHolds;
      }
      PhotoEnded(*page, one.photo, std::move(one.outcome));
    }
  }
}

void AlbumWalk::RetryPageIfDue(Page& page) {
  if (Stopped()) {
    return;  // a stop ends the album with what the page gave
  }
  const std::optional<std::chrono::milliseconds> pause =
      PageRetryPause(page.fetch, page.tries, m_parser.Politeness());
  if (!pause) {
    return;
  }
  PageFetch& fetch = page.fetch;
  fetch.state = PageFetch::State::ToFetch;
  fetch.status = 0;
  fetch.text.clear();
  fetch.retryAfter.reset();
  page.state = Page::State::ToFetch;
  page.notBefore = Clock::now() + m_parser.ActualPause(*pause);
}

void AlbumWalk::PhotoEnded(Page& page, size_t index, PhotoOutcome outcome) {
  Photo& photo = page.photos[index];
  if (outcome.cancelled) {
    // Cut by a stop: as a photo never started, it has no line and stays to be fetched by the
    // next run.
    photo.state = Photo::State::Done;
    ++page.done;
    m_sequence.Fill(photo.place, {});
    return;
  }
  photo.last = std::move(outcome);
  photo.state = Photo::State::Waiting;
  const TransferWindow::Verdict verdict = m_window.Take(
      {photo.last.status, photo.tries, photo.last.retryAfter, photo.mark}, Clock::now(), Stopped());
  m_nMarkNow.store(m_window.Mark());
  if (verdict.pauseBegan) {
    // Said at once, ahead of the photo's own line, not when the pause is over.
    m_sequence.Add(photo.place, MakeEventNotification(events::RefusalPause{
                                    AnsiToWide(photo.address), photo.last.status,
                                    m_parser.Politeness().refusalPause}));
  }
  if (verdict.retryAt) {
    photo.notBefore = *verdict.retryAt;
    return;
  }
  PhotoDone(page, photo);
}

void AlbumWalk::PhotoDone(Page& page, Photo& photo) {
  photo.state = Photo::State::Done;
  ++page.done;
  RecordPhoto(page, photo);
  CountPhoto(photo.last);
  std::vector<Notification> lines;
  lines.push_back(m_parser.PhotoEvent(photo.address, photo.last));
  m_sequence.Fill(photo.place, std::move(lines));
}

bool AlbumWalk::Advance() {
  bool changed = false;
  const bool stopped = Stopped();
  if (stopped && !m_bEnded) {
    m_bEnded = true;
    changed = true;
  }
  if (m_bScanned && !m_bScanStarted) {
    Page* scan = FindPage(m_nScan);
    if (stopped || scan->started == scan->photos.size()) {
      FinishStarting(*scan, stopped);
      changed = true;
    }
  }
  if (m_bScanStarted && ScanNext(stopped)) {
    changed = true;
  }
  if (!m_bEnded) {
    const uint64_t serial = m_bEntered ? m_nEntered + 1 : 0;
    Page* next = FindPage(serial);
    if (next != nullptr && next->state == Page::State::Fetched && EnterAllowed(serial)) {
      Enter(*next);
      changed = true;
    }
  }
  for (Page& page : m_pages) {
    if (stopped && page.state >= Page::State::Entered) {
      // A stop gives up the photos that wait for another try, with their last answer.
      for (size_t i = 0; i < page.started; ++i) {
        if (page.photos[i].state == Photo::State::Waiting) {
          PhotoDone(page, page.photos[i]);
          changed = true;
        }
      }
    }
    if (page.state == Page::State::Started && page.done == page.photos.size()) {
      page.state = Page::State::Done;
      if (page.recorded) {
        SaveRecord();
      }
      // Photos queued ahead that a stop kept from going out count as never started, as in a
      // walk that starts each only when a transfer is free.
      if (page.photos.size() > page.unsent) {
        m_counts.found += static_cast<int32_t>(page.photos.size() - page.unsent);
      }
      changed = true;
    }
  }
  while (!m_pages.empty() && m_pages.front().state == Page::State::Done) {
    m_pages.pop_front();
  }
  return changed;
}

void AlbumWalk::Enter(Page& page) {
  CqDoubanParser::PageEntry entry = m_parser.EnterPage(page.fetch);
  m_bEntered = true;
  m_nEntered = page.serial;
  m_walked.insert(page.fetch.address);
  page.state = Page::State::Entered;
  if (entry.result < 0) {
    // Said, and the album failed, only when the pages before it are through.
    page.head = std::move(entry.head);
    page.failed = true;
    m_bEnded = true;
    return;
  }
  EndLoop(entry);
  page.head = std::move(entry.head);
  page.folder = std::move(entry.folder);
  page.tail = std::move(entry.tail);
  for (std::string& address : entry.photos) {
    Photo photo;
    photo.address = std::move(address);
    page.photos.push_back(std::move(photo));
  }
  if (entry.nextAddress.empty()) {
    m_bEnded = true;
  } else {
    AddPage(entry.nextAddress);
  }
  RecordPage(page);
}

bool AlbumWalk::ScanNext(bool stopped) {
  Page* next = FindPage(m_bScanned ? m_nScan + 1 : 0);
  if (next == nullptr || next->state != Page::State::Entered) {
    return false;
  }
  m_bScanned = true;
  m_nScan = next->serial;
  if (next->failed) {
    // A stop came first: a one-at-a-time walk would not have reached this page.
    if (!stopped) {
      m_sequence.Append(std::move(next->head));
      m_bFailed = true;
      m_bBlocked = next->fetch.state == CqDoubanParser::PageFetch::State::Blocked;
      m_bNoAlbum = next->fetch.state == CqDoubanParser::PageFetch::State::NoAlbum;
    }
    next->state = Page::State::Done;
    return true;
  }
  m_bScanStarted = false;
  return true;
}

bool AlbumWalk::EnterAllowed(uint64_t serial) const {
  return serial <= (m_bScanned ? m_nScan : 0) + kPagesAhead;
}

void AlbumWalk::EndLoop(CqDoubanParser::PageEntry& entry) const {
  if (entry.nextAddress.empty() || !m_walked.contains(entry.nextAddress)) {
    return;
  }
  for (Notification& line : entry.tail) {
    if (line.message == WMU_NEXT_PAGE) {
      line = MakeEventNotification(events::PageLoop{entry.nextAddress});
    }
  }
  entry.nextAddress.clear();
}

void AlbumWalk::RecordPage(Page& page) {
  if (m_strRecordFolder.empty()) {
    m_strRecordFolder = Utf16ToUtf8(page.folder);
    RecordRead read = ReadAlbumRecordFile(m_strRecordFolder);
    // The folder's claim leaves a record without photos.
    m_bRecordNew = read.result != RecordRead::Result::Read || read.record.photos.empty();
    m_lastRecordWrite = RecordClockNow();
    if (read.result == RecordRead::Result::Damaged) {
      // Kept aside for whoever wants to look; the walk writes a new record in its place and
      // keeps the folder's photos by what their files hold.
      const bool setAside = SetDamagedRecordAside(m_strRecordFolder);
      page.head.push_back(MakeEventNotification(events::RecordDamaged{page.folder, setAside}));
    }
    if (read.result == RecordRead::Result::Read) {
      const AlbumRecord* found = &read.record;
      m_record.runs = found->runs;
      for (const PhotoRecord& photo : found->photos) {
        if (photo.state == PhotoRecord::State::Saved) {
          m_savedSizes[photo.address] = photo.size;
          if (!photo.variant.empty()) {
            m_savedVariants[photo.address] = photo.variant;
          }
        }
      }
    }
    m_record.address = Utf16ToUtf8(page.fetch.address);
    m_record.kind = AlbumKindName(page.fetch.kind);
    RunRecord run;
    run.started = RecordTimeNow();
    m_record.runs.push_back(run);
  }
  if (page.folder != Utf8ToUtf16(m_strRecordFolder)) {
    return;  // a page whose title names another folder: its photos go there, unrecorded
  }
  for (const Notification& line : page.head) {
    if (const DownloadEvent* event = EventOf(line)) {
      if (const auto* folder = std::get_if<events::AlbumFolder>(event)) {
        m_record.title = Utf16ToUtf8(folder->title);
      }
    }
  }
  m_record.pages.push_back(Utf16ToUtf8(page.fetch.address));
  page.recordFirst = m_record.photos.size();
  page.recorded = true;
  for (const Photo& photo : page.photos) {
    PhotoRecord entry;
    entry.address = photo.address;
    // Named as the walk writes it, also when the name had to be cut.
    entry.file = Utf16ToUtf8(PhotoFileName(page.folder, photo.address));
    m_record.photos.push_back(std::move(entry));
  }
  SaveRecord();
}

void AlbumWalk::RecordPhoto(const Page& page, const Photo& photo) {
  if (!page.recorded) {
    return;
  }
  PhotoRecord& entry =
      m_record.photos[page.recordFirst + static_cast<size_t>(&photo - page.photos.data())];
  const PhotoOutcome& outcome = photo.last;
  entry.reason.clear();
  entry.status = 0;
  entry.size = 0;
  entry.variant.clear();
  entry.fetched.clear();
  if (outcome.failure) {
    entry.state = PhotoRecord::State::Failed;
    entry.reason = FailureWord(*outcome.failure);
    entry.status = outcome.status;
  } else if (!outcome.file.empty()) {
    entry.state = PhotoRecord::State::Saved;
    entry.size = outcome.bytes;
    entry.variant = outcome.size;
    if (outcome.fetched != entry.address) {
      entry.fetched = outcome.fetched;
    }
    if (const auto before = m_savedVariants.find(entry.address);
        outcome.kept && before != m_savedVariants.end()) {
      entry.variant = before->second;  // kept from an earlier run: the size it was saved in
    }
  } else {
    entry.state = PhotoRecord::State::Skipped;
  }
}

void AlbumWalk::SaveRecord() {
  m_bRecordDue = true;
  SaveRecordIfDue();
}

void AlbumWalk::SaveRecordIfDue() {
  constexpr std::chrono::seconds kRecordSpacing{1};
  if (!m_bRecordDue) {
    return;
  }
  const Clock::time_point now = RecordClockNow();
  // A new album's record goes out at once; one the folder had already holds everything done
  // before this run, and waits its second like any later write (an album with nothing new is
  // written once, at its end).
  if ((m_bRecordWritten || !m_bRecordNew) && now - m_lastRecordWrite < kRecordSpacing) {
    return;
  }
  WriteRecord();
  m_lastRecordWrite = now;
}

AlbumWalk::Clock::time_point AlbumWalk::RecordClockNow() const {
  const auto& seam = m_parser.RecordWriteSeam();
  return seam.clock ? seam.clock() : Clock::now();
}

void AlbumWalk::WriteRecord() {
  if (m_strRecordFolder.empty()) {
    return;
  }
  m_bRecordDue = false;
  const bool first = !m_bRecordWritten;
  m_bRecordWritten = true;
  std::string json = AlbumRecordJson(m_record);
  if (const auto& written = m_parser.RecordWriteSeam().written) {
    written(json.size());
  }
  // Written while the walk goes on: the walk never waits for the disk between two photos. A
  // record that cannot be written costs the next run a look at the files; the photos
  // themselves are safe. A full disk is said, as the user can make room.
  NoteRecordFailure(m_recordWriter.TakeError());
  m_recordWriter.Write(AlbumRecordPath(m_strRecordFolder), std::move(json));
  if (first && m_bRecordNew) {
    // A new album's photos are in its record on the disk before the first of them is: whoever
    // lists the folder while it fills (the window's view) finds the album's order there.
    m_recordWriter.Flush();
  }
}

void AlbumWalk::NoteRecordFailure(int error) {
  if (m_bRecordDiskFullSaid || !IsDiskFullError(error)) {
    return;
  }
  m_bRecordDiskFullSaid = true;
  m_sequence.Append(MakeEventNotification(
      events::RecordDiskFull{Utf8ToUtf16(AlbumRecordPath(m_strRecordFolder))}));
}

void AlbumWalk::EndRecord(AlbumEnd end) {
  if (m_strRecordFolder.empty() || m_record.runs.empty()) {
    return;
  }
  RunRecord& run = m_record.runs.back();
  run.end = RunEndOf(end);
  run.saved = m_counts.saved;
  run.kept = m_counts.kept;
  run.failed = m_counts.failed;
  WriteRecord();
  // The walk ends with its record on the disk.
  NoteRecordFailure(m_recordWriter.FlushForError());
}

std::optional<AlbumWalk::PhotoOutcome> AlbumWalk::Kept(const Page& page, const Photo& photo) const {
  if (m_parser.FetchAll()) {
    return std::nullopt;
  }
  std::optional<uint64_t> size;
  if (const auto known = m_savedSizes.find(photo.address); known != m_savedSizes.end()) {
    size = known->second;
  }
  return m_parser.KeptPhoto(photo.address, page.folder, size);
}

void AlbumWalk::Begin(Page& page) {
  if (!page.begun) {
    page.begun = true;
    m_pagesBegun.push_back(page.fetch.address);
    m_sequence.Append(std::move(page.head));
  }
}

void AlbumWalk::CountPhoto(const PhotoOutcome& outcome) {
  // The same reading as the photo's line: failed, kept, saved, or skipped (not counted).
  if (outcome.failure) {
    ++m_counts.failed;
  } else if (outcome.kept) {
    ++m_counts.kept;
  } else if (!outcome.file.empty()) {
    ++m_counts.saved;
  }
}

events::AlbumEnded AlbumWalk::EndOf(AlbumEnd end, std::u16string_view address) const {
  events::AlbumEnded ended;
  ended.counts = m_counts;
  ended.end = end;
  ended.address = address;
  ended.invalidAddress = m_bNoAlbum;
  // The album as its record names it, once a page of it has begun: a walk stopped before that
  // made no album a user has seen.
  if (!m_pagesBegun.empty() && !m_strRecordFolder.empty()) {
    ended.title = Utf8ToUtf16(m_record.title);
    ended.folder = Utf8ToUtf16(m_strRecordFolder);
    ended.pages = m_pagesBegun;
    ended.recordHasPhotos = !m_record.photos.empty();
  }
  return ended;
}

void AlbumWalk::FinishStarting(Page& page, bool stopped) {
  if (!page.begun && stopped) {
    // Entered ahead while the page before it still downloaded, and stopped before its first
    // photo: a one-at-a-time walk would have ended before this page, so nothing of it is said.
    page.photos.clear();
    page.state = Page::State::Done;
    m_bScanStarted = true;
    return;
  }
  Begin(page);
  // Photos never started (a stop came first) are not the page's: a one-at-a-time walk would not
  // have reached them.
  page.photos.resize(page.started);
  m_sequence.Append(std::move(page.tail));
  page.state = Page::State::Started;
  m_bScanStarted = true;
}

bool AlbumWalk::Dispatch(TransferThreads& threads) {
  if (Stopped()) {
    // Photos queued ahead go now, to end at once as cancelled.
    threads.SetPermits(std::numeric_limits<int>::max());
    return false;
  }
  const Clock::time_point now = Clock::now();
  if (now < m_window.PausedUntil()) {
    threads.SetPermits(0);  // nothing queued ahead goes out during a refusal pause
    return false;
  }
  bool changed = false;
  // With several transfers at once the page chain has one of its own beside the photos': a page
  // never waits for a photo to end, and pages go out one after another anyway. With one, pages
  // and photos take turns as in a one-at-a-time walk.
  const bool ownPageSlot = m_window.Widened();
  Page* next = FindPage(m_bEntered ? m_nEntered + 1 : 0);
  if (next != nullptr && next->state == Page::State::ToFetch && next->notBefore <= now &&
      EnterAllowed(next->serial) && PageFetchNow() &&
      (ownPageSlot || m_nBusy < m_window.Allowed())) {
    StartPageFetch(threads, *next);
    changed = true;
  }
  // A photo due for another try goes ahead of those queued ahead of it, even after a refusal
  // has narrowed the window below what is queued.
  while (m_nLimit > 1 && StartDueRetry(threads, now)) {
    changed = true;
  }
  // While several run, as many photos again wait queued behind them: a transfer thread that
  // ends one starts the next at once, while the walk takes in the one that ended.
  const int queuedAhead = ownPageSlot ? m_window.Allowed() : 0;
  for (;;) {
    const int photosBusy = ownPageSlot ? m_nBusy - m_nPagesBusy : m_nBusy;
    if (photosBusy >= m_window.Allowed() + queuedAhead) {
      break;
    }
    bool took = false;
    const bool started =
        StartNextPhoto(threads, now, /*ahead=*/photosBusy >= m_window.Allowed(), took);
    changed = changed || took;
    if (!started) {
      break;
    }
  }
  // Given only now, so a photo tried again, queued first above, goes before those queued ahead.
  threads.SetPermits(m_window.Allowed());
  return changed;
}

bool AlbumWalk::PageFetchNow() const {
  if (m_nBusy == 0 && !AnyPhotoWaiting()) {
    return true;  // nothing else to do, as in a one-at-a-time walk
  }
  // Ahead of the photos only once the photo server has answered and there is room for both.
  return m_window.Widened();
}

bool AlbumWalk::AnyPhotoWaiting() const {
  for (const Page& page : m_pages) {
    if (page.state == Page::State::Entered && page.started < page.photos.size()) {
      return true;
    }
    for (size_t i = 0; i < page.started; ++i) {
      if (page.photos[i].state == Photo::State::Waiting) {
        return true;
      }
    }
  }
  return false;
}

bool AlbumWalk::StartDueRetry(TransferThreads& threads, Clock::time_point now) {
  for (Page& page : m_pages) {
    for (size_t i = 0; i < page.started; ++i) {
      const Photo& photo = page.photos[i];
      if (photo.state == Photo::State::Waiting && photo.notBefore <= now) {
        StartPhoto(threads, page, i);
        return true;
      }
    }
  }
  return false;
}

bool AlbumWalk::StartNextPhoto(TransferThreads& threads, Clock::time_point now, bool ahead,
                               bool& took) {
  if (StartDueRetry(threads, now)) {
    took = true;
    return true;
  }
  Page* scan = m_bScanned && !m_bScanStarted ? FindPage(m_nScan) : nullptr;
  while (scan != nullptr && scan->started < scan->photos.size()) {
    if (ahead && !scan->begun) {
      return false;
    }
    Begin(*scan);
    const size_t index = scan->started++;
    Photo& photo = scan->photos[index];
    photo.place = m_sequence.Hold();
    took = true;
    if (!CqDoubanParser::PhotoNeedsTransfer(photo.address)) {
      PhotoDone(*scan, photo);  // nothing to download; its line comes all the same
      continue;
    }
    if (std::optional<PhotoOutcome> kept = Kept(*scan, photo)) {
      photo.last = std::move(*kept);
      PhotoDone(*scan, photo);
      continue;
    }
    StartPhoto(threads, *scan, index);
    return true;
  }
  return false;
}

void AlbumWalk::StartPhoto(TransferThreads& threads, Page& page, size_t index) {
  Photo& photo = page.photos[index];
  photo.state = Photo::State::InFlight;
  ++photo.tries;
  ++m_nBusy;
  threads.Run(
      [this, &threads, serial = page.serial, index, address = photo.address,
       folder = page.folder](std::unique_ptr<WinHttpClient>& client) {
        Ended ended;
        ended.page = serial;
        ended.photo = index;
        ended.mark = m_nMarkNow.load();
        if (m_parser.AbortFlag().load()) {
          ended.unsent = true;
          ended.outcome.cancelled = true;
          Report(std::move(ended));
          return;
        }
        try {
          ended.outcome = m_parser.FetchPhoto(client, address, folder);
        } catch (const std::exception&) {
          ended.outcome = PhotoOutcome{};
          ended.outcome.failure = FailureKind::NoAnswer;
        }
        if (ClassifyAnswer(ended.outcome.status) != AnswerKind::Ordinary) {
          // The server asks for patience: nothing queued goes out until the walk has taken in
          // this answer and narrowed the window or begun its pause.
          threads.Hold();
          ended.held = true;
        }
        Report(std::move(ended));
      },
      /*limited=*/true, /*first=*/photo.tries > 1);
}

void AlbumWalk::StartPageFetch(TransferThreads& threads, Page& page) {
  page.state = Page::State::Fetching;
  ++page.tries;
  ++m_nBusy;
  ++m_nPagesBusy;
  threads.Run([this, serial = page.serial,
               fetch = page.fetch](std::unique_ptr<WinHttpClient>& client) mutable {
    // The page goes on a client of its own, through the album's connections like the photos.
    (void)client;
    Ended ended;
    ended.page = serial;
    ended.photo = kNoPhoto;
    try {
      m_parser.FetchPage(fetch);
    } catch (const std::exception&) {
      fetch.state = PageFetch::State::Failed;
    }
    ended.fetch = std::move(fetch);
    Report(std::move(ended));
  });
}

void AlbumWalk::Report(Ended ended) {
  // Told under the lock: once the walk has taken the report, the job that made it touches
  // nothing of the walk again, and the walk may end at once.
  std::lock_guard lock(m_mutex);
  m_ended.push_back(std::move(ended));
  m_cv.notify_one();
}

bool AlbumWalk::Finished() const {
  if (!m_bEnded || m_nBusy > 0) {
    return false;
  }
  // Pages fetched but not entered are left: the walk ended before them.
  for (const Page& page : m_pages) {
    if (page.state == Page::State::Entered || page.state == Page::State::Started) {
      return false;
    }
  }
  return true;
}

void AlbumWalk::WaitForChange() {
  const Clock::time_point now = Clock::now();
  Clock::time_point wake = now + kStopPoll;
  if (m_window.PausedUntil() > now) {
    wake = std::min(wake, m_window.PausedUntil());
  }
  for (const Page& page : m_pages) {
    if (page.state == Page::State::ToFetch && page.notBefore > now) {
      wake = std::min(wake, page.notBefore);
    }
    for (size_t i = 0; i < page.started; ++i) {
      const Photo& photo = page.photos[i];
      if (photo.state == Photo::State::Waiting && photo.notBefore > now) {
        wake = std::min(wake, photo.notBefore);
      }
    }
  }
  std::unique_lock lock(m_mutex);
  m_cv.wait_until(lock, wake, [this] { return !m_ended.empty(); });
}

}  // namespace fenk
