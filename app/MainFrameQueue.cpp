// The main window's download queue: addresses join it from the box, from outside and from the
// album list; collections are listed into it on a thread of their own; albums leave it one at a
// time for the download controller; what still waits is kept beside the catalogue.
#include <QRegularExpression>
#include <QSet>
#include <QTimer>
#include <cerrno>
#include <cstring>

#include "app/AddressInput.h"
#include "app/CollectionExpander.h"
#include "app/DownloadQueue.h"
#include "app/DownloadQueuePane.h"
#include "app/MainFrame.h"
#include "engine/CollectionAddress.h"
#include "engine/FrontEndTexts.h"
#include "engine/QueueFile.h"
#include "platform/Overloaded.h"
#include "platform/SecretMemory.h"
#include "platform/TextConvert.h"
#include "ui/OutputWnd.h"
#include "ui/ShownText.h"

namespace fenk {
namespace {

bool IsCollection(const QString& address) {
  return ClassifyCollectionAddress(address.toStdU16String()) != CollectionKind::None;
}

}  // namespace

void CMainFrame::CreateQueue() {
  m_pQueue = new CDownloadQueue(this);
  m_wndQueue = new CDownloadQueuePane(*m_pQueue, this);
  addDockWidget(Qt::BottomDockWidgetArea, m_wndQueue);
  // Beside the information pane by default; where the user docks it is kept with the layout.
  splitDockWidget(m_wndOutput, m_wndQueue, Qt::Horizontal);
  m_pExpander = new CCollectionExpander(
      [this](const CollectionListing& listing) { OnCollectionListed(listing); }, this);
  connect(m_pQueue, &CDownloadQueue::queueChanged, this, &CMainFrame::SaveQueueSoon);
}

void CMainFrame::EnqueueAddresses(const QStringList& addresses, bool askIfKnown) {
  std::vector<QueueRow> rows;
  QSet<QString> taken;
  bool any = false;
  for (const QString& typed : addresses) {
    const std::optional<QString> tidy = TidyAlbumAddress(typed);
    if (!tidy) {
      continue;
    }
    const QString& address = *tidy;
    const bool collection = IsCollection(address);
    if (!collection) {
      // Named twice, or waiting already: it downloads once.
      if (taken.contains(address) || m_pQueue->Contains(address, true) ||
          m_unlisted.contains(address)) {
        continue;
      }
      const AlbumInfo* known = m_albumManager.FindByAddress(address.toStdU16String().c_str());
      if (known != nullptr && askIfKnown && !AskDownloadAgain(address, *known)) {
        continue;
      }
    }
    any = true;
    taken.insert(address);
    // Behind a collection, an address waits for its albums, so that all keep the order given.
    if (collection || !m_unlisted.isEmpty()) {
      m_unlisted << address;
    } else {
      QueueRow row;
      row.address = address;
      rows.push_back(std::move(row));
    }
  }
  if (!any) {
    return;
  }
  m_bQueuePaused = false;  // the user asked for downloads
  m_pQueue->Append(std::move(rows));
  TakeUnlisted();
  SaveQueueSoon();
  RunQueue();
}

void CMainFrame::TakeUnlisted() {
  std::vector<QueueRow> rows;
  while (!m_unlisted.isEmpty()) {
    const QString& front = m_unlisted.front();
    if (IsCollection(front)) {
      if (!m_pExpander->Busy()) {
        DownloadSettings settings = DownloadSettingsOf(m_settings);
        m_pExpander->List(front.toStdU16String(), settings);
        WipeText(settings.proxyPassword);
      }
      break;
    }
    if (!m_pQueue->Contains(front, true)) {
      QueueRow row;
      row.address = front;
      rows.push_back(std::move(row));
    }
    m_unlisted.pop_front();
  }
  m_pQueue->Append(std::move(rows));
}

void CMainFrame::OnCollectionListed(const CollectionListing& listing) {
  if (!m_bQueueRunning) {
    // A new run of the queue begins with these lines.
    m_wndOutput->ClearLines();
    m_bQueueRunning = true;
  }
  for (const EventLine& line : CollectionLines(listing)) {
    m_wndOutput->AppendLine(QString::fromStdU16String(line.text));
  }
  std::vector<QueueRow> rows;
  QSet<QString> taken;
  for (const std::u16string& album : listing.albums) {
    const QString address = QString::fromStdU16String(album);
    // An album the queue has had in this run (another collection's, or named on its own)
    // is not downloaded twice.
    if (taken.contains(address) || m_pQueue->Contains(address, false)) {
      continue;
    }
    taken.insert(address);
    QueueRow row;
    row.address = address;
    rows.push_back(std::move(row));
  }
  if (!m_unlisted.isEmpty()) {
    m_unlisted.pop_front();
  }
  m_pQueue->Append(std::move(rows));
  TakeUnlisted();
  SaveQueueSoon();
  RunQueue();
}

void CMainFrame::RunQueueSoon() {
  // Once the window is back in its loop, so the end of the last album is wholly handled first.
  QTimer::singleShot(0, this, &CMainFrame::RunQueue);
}

void CMainFrame::RunQueue() {
  if (m_bQueuePaused || m_bQuitting || m_bGoing || m_download.Busy()) {
    return;
  }
  for (int row = m_pQueue->NextWaiting(); row >= 0; row = m_pQueue->NextWaiting()) {
    if (!m_bQueueRunning) {
      m_wndOutput->ClearLines();
      m_bQueueRunning = true;
    }
    m_pQueue->SetCounts(row, 0, 0);
    m_pQueue->SetState(row, QueueState::Downloading);
    const QueueRow& next = m_pQueue->Row(row);
    if (StartAddress(next.address.toStdU16String(), next.update)) {
      return;
    }
    // One that cannot start leaves its turn to the next.
    m_pQueue->SetState(row, QueueState::Incomplete);
  }
  if (m_unlisted.isEmpty()) {
    m_bQueueRunning = false;
  }
}

void CMainFrame::OnQueueEvent(const DownloadEvent& event) {
  const int row = m_pQueue->InFlight();
  if (row < 0) {
    return;
  }
  const QueueRow& shown = m_pQueue->Row(row);
  std::visit(
      Overloaded{
          [&](const events::AlbumFolder& e) {
            m_pQueue->SetName(row, Shown(e.title));
            m_pQueue->SetCounts(row, shown.saved, shown.found + e.pagePhotos);
          },
          [&](const events::PhotoSaved&) {
            m_pQueue->SetCounts(row, shown.saved + 1, shown.found);
          },
          [&](const events::PhotoKept&) { m_pQueue->SetCounts(row, shown.saved + 1, shown.found); },
          [](const auto&) {},
      },
      event);
}

void CMainFrame::OnQueueAlbumEnded(const AlbumResult& result) {
  const int row = m_pQueue->InFlight();
  if (row < 0) {
    return;
  }
  if (m_bQuitting || m_bGoing) {
    // Stopped because the window goes: it waits for the next start, to go on from where it is.
    m_pQueue->SetCounts(row, 0, 0);
    m_pQueue->SetState(row, QueueState::Waiting);
    return;
  }
  if (!result.title.empty()) {
    m_pQueue->SetName(row, Shown(result.title));
  }
  m_pQueue->SetCounts(row, result.counts.saved + result.counts.kept, result.counts.found);
  m_pQueue->SetState(row, result.end == AlbumEnd::Stopped ? QueueState::Stopped
                          : result.Complete()             ? QueueState::Complete
                                                          : QueueState::Incomplete);
  if (!m_pQueue->HasWaiting() && m_unlisted.isEmpty()) {
    m_bQueueRunning = false;
  }
}

void CMainFrame::OnCheckAllUpdates() {
  std::vector<const AlbumInfo*> albums;
  for (const std::unique_ptr<AlbumInfo>& album : m_albumManager.Albums()) {
    albums.push_back(album.get());
  }
  OnCheckUpdates(albums);
}

void CMainFrame::OnCheckUpdates(const std::vector<const AlbumInfo*>& albums) {
  std::vector<QueueRow> rows;
  QSet<QString> taken;
  for (const AlbumInfo* album : albums) {
    if (album == nullptr || album->RefURLs.empty()) {
      continue;
    }
    const QString address = QString::fromStdU16String(album->RefURLs.front());
    if (taken.contains(address) || m_pQueue->Contains(address, true)) {
      continue;
    }
    taken.insert(address);
    QueueRow row;
    row.address = address;
    row.name = Shown(album->Name);
    row.update = true;
    rows.push_back(std::move(row));
  }
  if (rows.empty()) {
    return;
  }
  m_bQueuePaused = false;
  m_pQueue->Append(std::move(rows));
  RunQueue();
}

void CMainFrame::SaveQueueSoon() {
  if (!m_bQueueSaveDue) {
    m_bQueueSaveDue = true;
    QTimer::singleShot(0, this, &CMainFrame::SaveQueueNow);
  }
}

void CMainFrame::SaveQueueNow() {
  m_bQueueSaveDue = false;
  // Only the queue of a window that read its own is written back.
  if (!m_bCatalogueLoaded || m_pQueue == nullptr) {
    return;
  }
  const std::string path = QueueFilePath();
  if (path.empty()) {
    return;
  }
  StoredQueue queue;
  queue.albums = m_pQueue->Unfinished();
  for (const QString& address : m_unlisted) {
    queue.unlisted.push_back(address.toStdU16String());
  }
  queue.paused = m_bQueuePaused && !queue.Empty();
  if (!SaveQueueFile(path, queue) && m_wndOutput != nullptr) {
    m_wndOutput->AppendLine(
        QString::fromUtf16(u"下载队列无法保存 | %1: %2")
            .arg(QString::fromStdString(path), QString::fromLocal8Bit(std::strerror(errno))));
  }
}

void CMainFrame::LoadQueue() {
  const std::string path = QueueFilePath();
  if (path.empty()) {
    return;
  }
  const QueueFileRead read = LoadQueueFile(path);
  if (read.damaged) {
    const std::string aside = SetAsideDamagedQueueFile(path);
    m_wndOutput->AppendLine(QString::fromStdU16String(QueueFileDamagedLine(aside)));
  }
  std::vector<QueueRow> rows;
  for (const QueuedAlbum& album : read.queue.albums) {
    QueueRow row;
    row.address = QString::fromStdU16String(album.address);
    row.name = QString::fromStdU16String(album.name);
    row.update = album.update;
    rows.push_back(std::move(row));
  }
  for (const std::u16string& address : read.queue.unlisted) {
    m_unlisted << QString::fromStdU16String(address);
  }
  m_bQueuePaused = read.queue.paused;
  m_pQueue->Append(std::move(rows));
  // Once the window is up and its settings are in place: what waited goes on.
  QTimer::singleShot(0, this, [this] {
    TakeUnlisted();
    RunQueue();
  });
}

}  // namespace fenk
