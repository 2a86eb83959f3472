// Addresses that reach the window from outside its address box: a second `fenk ADDRESS...`
// started while the window runs, a link dropped on the window, text pasted into the album list.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QKeyEvent>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMimeData>
#include <QProcess>
#include <QUrl>
#include <cstring>
#include <filesystem>

#include "app/DownloadQueue.h"
#include "app/InstanceLink.h"
#include "app/WindowCommandLine.h"
#include "tests/app/DownloadFixture.h"
#include "tests/cli/ChildProcess.h"

namespace fenk::test {
namespace {

class WindowAddressesTest : public DownloadFixture {
 protected:
  // Runs the installed-alike window program to its end while this window's loop goes on.
  struct Ended {
    int status = -1;
    QString output;
  };
  static Ended RunFenk(const QStringList& arguments) {
    QProcess fenk;
    fenk.setProgram(QStringLiteral(FENK_PATH));
    fenk.setArguments(arguments);
    fenk.setProcessChannelMode(QProcess::MergedChannels);
    fenk.start();
    const bool ended = WaitUntil([&fenk] { return fenk.state() == QProcess::NotRunning; }, 20000);
    if (!ended) {
      fenk.kill();  // it opened a window of its own instead of handing over
      fenk.waitForFinished();
      return {};
    }
    return {fenk.exitStatus() == QProcess::NormalExit ? fenk.exitCode() : -1,
            QString::fromUtf8(fenk.readAll())};
  }

  QStringList Addresses(std::initializer_list<int> kinds) {
    QStringList addresses;
    for (const int kind : kinds) {
      addresses << Q(m_site->AlbumOfKind(kind).Address());
    }
    return addresses;
  }

  // The address of the album downloading, as the queue shows it; empty when none is.
  QString InFlight() {
    const int row = Window().Queue().InFlight();
    return row < 0 ? QString() : Window().Queue().Row(row).address;
  }

  bool WaitForAlbums(int count) {
    return WaitUntil([&] {
      return ListedAlbums().size() == count && Window().PendingAddresses().isEmpty() &&
             Window().GetDownloadState() == CMainFrame::DownloadState::Idle &&
             Window().Worker().IsIdle();
    });
  }
};

TEST_F(WindowAddressesTest, ASecondFenkHandsItsAddressesToTheRunningWindowAndEnds) {
  // Slow enough that the first album still runs when the second start has ended.
  m_server.SetLatency(std::chrono::milliseconds(300));
  OpenWindow();
  CInstanceLink link;
  QStringList handed;
  ASSERT_TRUE(link.Listen([&](const QStringList& addresses) {
    handed = addresses;
    Window().TakeAddresses(addresses);
  }));
  const QStringList addresses = Addresses({1, 3});

  const Ended second = RunFenk(addresses);
  EXPECT_EQ(second.status, 0) << second.output.toStdString();
  EXPECT_EQ(handed, addresses);
  // The first started; the second waited its turn in the queue and followed.
  EXPECT_EQ(InFlight(), addresses[0]);
  EXPECT_EQ(Window().PendingAddresses(), QStringList{addresses[1]});
  ASSERT_TRUE(WaitForAlbums(2));
  EXPECT_EQ(StoredAlbums().size(), 2u);

  // With no address, a second start only brings the window forward; it still ends at once.
  handed = QStringList{QStringLiteral("untouched")};
  EXPECT_EQ(RunFenk({}).status, 0);
  EXPECT_TRUE(handed.isEmpty());
}

// The program as a user or a browser starts it: `fenk A` opens the window and downloads A; a
// second `fenk B` while it runs hands B to that window and ends, and the window downloads B.
TEST_F(WindowAddressesTest, FenkAddressDownloadsItAndASecondFenkAddsToTheRunningWindow) {
  {
    // The settings the program reads at its start: the local site through the proxy setting.
    ProgramSettings settings;
    CAlbumManager manager(settings);
    manager.Load();
    settings.StorageFolder = Utf8ToUtf16(m_storage);
    settings.ProxyEnabled = true;
    settings.SetProxyServer(m_server.Port(), 0x7F000001u);
    ASSERT_TRUE(manager.Save());
  }
  const QStringList addresses = Addresses({1, 2});
  const auto photos = [this](int kind) {
    const std::string folder = AlbumFolder(m_site->AlbumOfKind(kind));
    int count = 0;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      count += entry.path().extension() == ".jpg" ? 1 : 0;
    }
    return count;
  };
  QProcess first;
  first.setProgram(QStringLiteral(FENK_PATH));
  first.setArguments({addresses[0]});
  first.start();
  ASSERT_TRUE(first.waitForStarted());
  EXPECT_TRUE(WaitUntil([&] { return photos(1) == 6; }, 30000)) << photos(1);

  const Ended second = RunFenk({addresses[1]});
  EXPECT_EQ(second.status, 0) << second.output.toStdString();
  EXPECT_TRUE(WaitUntil([&] { return photos(2) == 6; }, 30000)) << photos(2);
  EXPECT_EQ(first.state(), QProcess::Running);  // one window all along
  first.terminate();
  if (!first.waitForFinished(5000)) {
    first.kill();
    first.waitForFinished();
  }
}

TEST_F(WindowAddressesTest, ALinkDroppedOnTheWindowOrPastedIntoTheAlbumListIsDownloaded) {
  OpenWindow();
  const QStringList addresses = Addresses({1, 2, 4});

  // A link dragged from a browser.
  QMimeData dragged;
  dragged.setUrls({QUrl(addresses[0])});
  QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&Window(), &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(50, 50), Qt::CopyAction, &dragged, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&Window(), &drop);
  EXPECT_TRUE(drop.isAccepted());
  EXPECT_EQ(InFlight(), addresses[0]);
  ASSERT_TRUE(WaitForAlbums(1));

  // Two addresses on the clipboard, on lines of their own, pasted into the album list.
  QApplication::clipboard()->setText(QStringLiteral("  ") + addresses[1] + QStringLiteral("\n") +
                                     addresses[2] + QStringLiteral("\n"));
  QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
  QApplication::sendEvent(&Window().AlbumView().Tree(), &paste);
  EXPECT_EQ(InFlight(), addresses[1]);
  EXPECT_EQ(Window().PendingAddresses(), QStringList{addresses[2]});
  ASSERT_TRUE(WaitForAlbums(3));

  // A drop that carries nothing like an address is refused.
  QMimeData image;
  image.setImageData(QImage(4, 4, QImage::Format_RGB32));
  QDragEnterEvent refused(QPoint(5, 5), Qt::CopyAction, &image, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&Window(), &refused);
  EXPECT_FALSE(refused.isAccepted());
}

TEST_F(WindowAddressesTest, AKnownAddressAsksAsOneTypedAndANoLetsTheNextOneGo) {
  OpenWindow();
  const QStringList addresses = Addresses({1, 2});
  ASSERT_TRUE(Download(addresses[0].toStdString()));
  // "No": the album there is opened instead of a new download; the next one starts.
  m_answer = QMessageBox::No;
  Window().TakeAddresses(addresses);
  EXPECT_EQ(m_questions.size(), 1);
  EXPECT_EQ(InFlight(), addresses[1]);
  ASSERT_TRUE(WaitForAlbums(2));
}

TEST_F(WindowAddressesTest,
       TheLinkListensAgainWhereAWindowThatEndedLeftItsSocketAndTakesOnlyStarts) {
  const QString path = CInstanceLink::DefaultSocketPath();
  {
    // The socket file of a window that was killed: bound once, nobody listening.
    QFile::remove(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    std::memcpy(address.sun_path, name.constData(), name.size());
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));
  }
  CInstanceLink first(path);
  EXPECT_FALSE(first.HandOver({QStringLiteral("x")}, 500));
  QStringList taken{QStringLiteral("untouched")};
  ASSERT_TRUE(first.Listen([&](const QStringList& addresses) { taken = addresses; }));
  // The socket is the user's alone.
  EXPECT_EQ(QFile::permissions(path) &
                (QFile::ReadOther | QFile::WriteOther | QFile::ReadGroup | QFile::WriteGroup),
            QFile::Permissions());

  // Whatever else connects is sent away without a word, and nothing is taken.
  QLocalSocket stranger;
  stranger.connectToServer(path);
  ASSERT_TRUE(stranger.waitForConnected(2000));
  stranger.write("GET / HTTP/1.1\r\n\r\n");
  stranger.flush();
  EXPECT_TRUE(WaitUntil([&] { return stranger.state() == QLocalSocket::UnconnectedState; }, 5000));
  EXPECT_EQ(taken, QStringList{QStringLiteral("untouched")});
}

TEST(WindowCommandLineTest, AddressesOptionsAndUsageErrors) {
  const struct {
    QStringList arguments;
    QStringList addresses;
    bool help;
    bool version;
    QString error;
  } cases[] = {
      {{}, {}, false, false, {}},
      {{"https://www.douban.com/photos/album/1/", "www.douban.com/photos/album/2/"},
       {"https://www.douban.com/photos/album/1/", "www.douban.com/photos/album/2/"},
       false,
       false,
       {}},
      {{"--help"}, {}, true, false, {}},
      {{"-h", "--version"}, {}, true, true, {}},
      {{"--", "--help", "-x"}, {"--help", "-x"}, false, false, {}},
      {{"-x", "a"}, {"a"}, false, false, "unknown option -x"},
  };
  for (const auto& c : cases) {
    const WindowCommandLine line = ParseWindowArguments(c.arguments);
    EXPECT_EQ(line.addresses, c.addresses) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(line.help, c.help);
    EXPECT_EQ(line.version, c.version);
    EXPECT_EQ(line.error, c.error);
  }
}

TEST(WindowProgramTest, HelpVersionAndUsageErrorsNeedNoDisplay) {
  const CliRun help = RunToEnd(FENK_PATH, {"--help"}, {"QT_QPA_PLATFORM=xcb", "DISPLAY"});
  EXPECT_EQ(help.status, 0);
  EXPECT_EQ(help.lines.at(0), "Usage: fenk [OPTION]... [ADDRESS]...");
  const CliRun version = RunToEnd(FENK_PATH, {"--version"}, {"QT_QPA_PLATFORM=xcb", "DISPLAY"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.lines, std::vector<std::string>{"fenk (Fenk) " FENK_VERSION});
  const CliRun bad = RunToEnd(FENK_PATH, {"--frobnicate"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.errors,
            "fenk: unknown option --frobnicate\nTry 'fenk --help' for more information.\n");
}

}  // namespace
}  // namespace fenk::test
