// Notifications posted from other threads reach the window as events, in order, and their
// payloads are released whether or not the window is still there.
#include <QApplication>
#include <QEvent>
#include <QObject>
#include <atomic>
#include <thread>
#include <vector>

#include "app/MainFrame.h"
#include "app/WindowNotifyTarget.h"
#include "engine/DownloadEvent.h"
#include "engine/Notifications.h"
#include "tests/app/AppFixture.h"
#include "ui/FenkDoc.h"

namespace fenk {
namespace {

// Records the notifications it receives.
class Receiver : public QObject {
 public:
  std::vector<Notification> received;

 protected:
  void customEvent(QEvent* event) override {
    // From returns null for an event that is no notification, so other custom events are passed
    // over.
    if (const CNotificationEvent* notification = CNotificationEvent::From(event)) {
      // The value is stored and not the event, because Qt deletes a posted event once it has been
      // delivered.
      received.push_back(notification->Value());
    }
  }
};

// Builds a log notification whose text names its sender and position, such as "2:17", which the
// order check splits again at the colon.
Notification Line(int thread, int index) {
  return Notification{WMU_DOWNLOAD_LOG, 0,
                      QStringLiteral("%1:%2").arg(thread).arg(index).toStdU16String()};
}

TEST(WindowNotifyTargetTest, TheMessageNumbersAreQtEventTypes) {
  EXPECT_TRUE(CNotificationEvent::RegisterTypes());
  for (int type : {2024, 2027, 2029, 2034, 3024}) {
    EXPECT_TRUE(CNotificationEvent::IsNotificationType(type)) << type;
  }
  // Three of the refused numbers sit directly beside accepted ones (2023, 2035 and 3023), so a
  // range that is one too wide is noticed.
  for (int type : {2023, 2035, 3023, int(QEvent::User)}) {
    EXPECT_FALSE(CNotificationEvent::IsNotificationType(type)) << type;
  }
  const CNotificationEvent event(Notification{WMU_DOWNLOAD_FINISHED, 25, {}});
  EXPECT_EQ(event.type(), QEvent::Type(WMU_DOWNLOAD_FINISHED));
  EXPECT_EQ(event.Value().wParam, 25u);
  QEvent other(QEvent::User);
  EXPECT_EQ(CNotificationEvent::From(&other), nullptr);
}

TEST(WindowNotifyTargetTest, PostsFromManyThreadsArriveInEachThreadsOrder) {
  // The count covers the events of the whole process, so the tests compare it with its value
  // beforehand and not with zero.
  const int live = CNotificationEvent::LiveCount();
  Receiver receiver;
  auto target = std::make_shared<CWindowNotifyTarget>(&receiver);
  constexpr int kThreads = 4;
  constexpr int kEach = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The thread number is captured by value, as the loop changes it while threads run; the copied
    // shared pointer keeps the target alive for each of them.
    threads.emplace_back([target, t] {
      for (int i = 0; i < kEach; ++i) {
        EXPECT_TRUE(target->Post(Line(t, i)));
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  // With the threads joined, all 4 * 200 = 800 events are already queued, and one pass on the
  // receiver's own thread delivers them.
  QApplication::processEvents();
  ASSERT_EQ(receiver.received.size(), size_t(kThreads * kEach));
  // Holds the index expected next from each thread. The threads may interleave freely: 0:0, 1:0,
  // 0:1 passes, while 0:1 before 0:0 fails.
  std::vector<int> next(kThreads, 0);
  for (const Notification& notification : receiver.received) {
    const std::u16string* text = notification.Payload<std::u16string>();
    ASSERT_NE(text, nullptr);
    const QStringList parts = QString::fromStdU16String(*text).split(':');
    const int thread = parts[0].toInt();
    EXPECT_EQ(parts[1].toInt(), next[thread]++);
  }
  EXPECT_EQ(CNotificationEvent::LiveCount(), live);
}

TEST(WindowNotifyTargetTest, ADetachedTargetRefusesAndReleases) {
  Receiver receiver;
  CWindowNotifyTarget target(&receiver);
  target.Detach();
  const int live = CNotificationEvent::LiveCount();
  // A refused post returns false and must not leave its event behind, hence the unchanged count
  // below.
  EXPECT_FALSE(target.Post(Line(0, 0)));
  EXPECT_EQ(CNotificationEvent::LiveCount(), live);
  QApplication::processEvents();
  EXPECT_TRUE(receiver.received.empty());
}

TEST(WindowNotifyTargetTest, EventsOfAReceiverThatIsGoneAreReleased) {
  const int live = CNotificationEvent::LiveCount();
  {
    Receiver receiver;
    CWindowNotifyTarget target(&receiver);
    for (int i = 0; i < 10; ++i) {
      ASSERT_TRUE(
          target.Post(MakeEventNotification(events::AlbumFolder{u"title", u"/photos/title"})));
    }
    // No events are processed in this block, so all ten are still queued, which proves that the
    // drop afterwards comes from the receiver's end.
    EXPECT_EQ(CNotificationEvent::LiveCount(), live + 10);
    // The target is detached before its receiver is destroyed, so that it holds no pointer to an
    // object that is gone. Qt then deletes the events still queued for the receiver.
    target.Detach();
  }  // the receiver goes with its events still queued
  EXPECT_EQ(CNotificationEvent::LiveCount(), live);
}

// A window that records what reaches its notification handler.
class ProbeFrame : public CMainFrame {
 public:
  using CMainFrame::CMainFrame;
  std::vector<uint32_t> messages;

 protected:
  // The base handler is not called, so the window does not act on these made-up messages; they are
  // just noted.
  void OnNotification(const Notification& notification) override {
    messages.push_back(notification.message);
  }
};

class WindowNotificationTest : public test::AppFixture {};

TEST_F(WindowNotificationTest, TheWindowDispatchesEngineMessagesToItsHandler) {
  CFenkApp app;
  CFenkDoc document;
  ProbeFrame frame(app);
  ASSERT_TRUE(frame.OnCreate(&document));
  CqDoubanParser& parser = frame.Worker().Parser();
  EXPECT_TRUE(parser.Post(MakeEventNotification(events::PhotoSkipped{u"line"})));
  EXPECT_TRUE(parser.Post(MakeEventNotification(events::AlbumFolder{u"t", u"/f"})));
  EXPECT_TRUE(parser.Post(MakeEventNotification(events::PageDone{u"https://a/"})));
  EXPECT_TRUE(parser.Post(MakeEventNotification(events::AlbumEnded{})));
  QEvent other(QEvent::Type(QEvent::User + 7));
  // A sent event is handled at once, ahead of the four posted ones. Were it dispatched, it would
  // stand first in the list compared below.
  QApplication::sendEvent(&frame, &other);  // not an engine message: not dispatched
  QApplication::processEvents();
  EXPECT_EQ(frame.messages, (std::vector<uint32_t>{WMU_DOWNLOAD_LOG, WMU_ALBUM_FOLDER,
                                                   WMU_PAGE_DONE, WMU_DOWNLOAD_FINISHED}));
}

TEST_F(WindowNotificationTest, AThreadThatOutlivesTheWindowPostsNowhere) {
  const int live = CNotificationEvent::LiveCount();
  // Declared outside the block, so that the target is still held after the window is gone and can
  // be posted to at the end.
  NotifyTargetPtr target;
  std::atomic<bool> stop{false};
  std::atomic<int> refused{0};
  std::thread poster;
  {
    CFenkApp app;
    CFenkDoc document;
    auto frame = std::make_unique<CMainFrame>(app);
    ASSERT_TRUE(frame->OnCreate(&document));
    target = frame->NotifyTarget();
    poster = std::thread([target, &stop, &refused] {
      while (!stop.load()) {
        if (!target->Post(Line(0, 0))) {
          ++refused;
        }
      }
    });
    // Sleeping runs no event loop, so posts pile up for the window and are still undelivered when
    // it is destroyed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    frame.reset();  // while the thread keeps posting
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  stop.store(true);
  poster.join();
  // The refusals show that the thread really went on posting after the window had gone, and the
  // count at the end that neither queued nor refused events remain.
  EXPECT_GT(refused.load(), 0);
  EXPECT_FALSE(target->Post(Line(0, 1)));
  EXPECT_EQ(CNotificationEvent::LiveCount(), live);
}

}  // namespace
}  // namespace fenk
