// fenk-cli: downloads photo albums from the command line.
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <thread>

#include "catalogue/AlbumManager.h"
#include "catalogue/ProgramSettings.h"
#include "cli/AddressList.h"
#include "cli/CatalogueListing.h"
#include "cli/CliDownloader.h"
#include "cli/CliOptions.h"
#include "cli/ConsoleReporter.h"
#include "cli/EnvironmentPassword.h"
#include "http/CookieJar.h"

namespace {

// Ctrl+C and SIGTERM are taken by one thread with sigwait, so the download can be stopped in
// an orderly way instead of from inside a signal handler.
class SignalWatcher {
 public:
  SignalWatcher(fenk::CliDownloader& downloader, fenk::ConsoleReporter& reporter) {
    m_thread = std::thread([this, &downloader, &reporter] {
      int signal = 0;
      while (sigwait(&m_signals, &signal) == 0) {
        if (signal == SIGUSR1) {
          return;  // the program is ending
        }
        if (signal == SIGWINCH) {
          reporter.TerminalResized();
          continue;
        }
        downloader.Interrupt();
      }
    });
  }
  ~SignalWatcher() {
    pthread_kill(m_thread.native_handle(), SIGUSR1);
    m_thread.join();
  }
  static void BlockInEveryThread() {
    sigemptyset(&m_signals);
    sigaddset(&m_signals, SIGINT);
    sigaddset(&m_signals, SIGTERM);
    sigaddset(&m_signals, SIGUSR1);
    sigaddset(&m_signals, SIGWINCH);
    pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
  }

 private:
  static inline sigset_t m_signals;
  std::thread m_thread;
};

}  // namespace

int main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  // A reader that goes away (`fenk-cli ... | head -1`) must not kill the program mid-album: the
  // failed write is seen instead, and the download stops in order.
  std::signal(SIGPIPE, SIG_IGN);
  // Out of the environment before anything else can read or copy it.
  const fenk::EnvironmentPassword proxyPassword;
  const fenk::CliParseResult parsed =
      fenk::ParseCliArguments(std::vector<std::string>(argv + 1, argv + argc));
  fenk::CliOptions options = parsed.options;
  fenk::ConsoleReporter reporter(
      stdout, stderr, options.quiet,
      !options.list &&
          fenk::ShowsStatusLine(options.quiet, ::isatty(STDERR_FILENO) == 1, std::getenv("TERM")));
  if (!parsed.error.empty()) {
    reporter.Error(parsed.error);
    std::fputs("Try 'fenk-cli --help' for more information.\n", stderr);
    return 2;
  }
  if (options.help) {
    std::fputs(fenk::CliUsage().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(fenk::CliVersion().c_str(), stdout);
    return 0;
  }
  if (options.proxyUser && !proxyPassword.Present()) {
    // Going on without would only meet the proxy's refusal, album after album.
    reporter.Error(std::string("--proxy-user needs the password in the environment variable ") +
                   fenk::EnvironmentPassword::kVariable);
    std::fputs("Try 'fenk-cli --help' for more information.\n", stderr);
    return 2;
  }
  if (options.storage) {
    std::error_code error;
    std::filesystem::create_directories(*options.storage, error);
    std::error_code ignored;
    if (!std::filesystem::is_directory(*options.storage, ignored)) {
      reporter.Error("the storage folder cannot be made: " + *options.storage +
                     (error ? " (" + error.message() + ")" : std::string()));
      return 2;
    }
  }
  if (options.cookies) {
    // libcurl would take a missing file as no cookies at all: the run would go on signed out.
    std::ifstream cookies(*options.cookies);
    std::error_code error;
    if (!cookies || std::filesystem::is_directory(*options.cookies, error)) {
      reporter.Error("the cookies file cannot be read: " + *options.cookies);
      return 2;
    }
    // Refused before anything is asked: a run signed out would not be what was asked for.
    if (std::filesystem::file_size(*options.cookies, error) > fenk::CookieJar::kMaxFileBytes &&
        !error) {
      reporter.Error("Cookies 文件过大: " + *options.cookies);
      return 2;
    }
  }

  if (options.input) {
    const std::optional<std::string> list = fenk::ReadAddressListFile(*options.input, std::cin);
    if (!list) {
      reporter.Error("the address list cannot be read: " + *options.input);
      return 2;
    }
    for (std::string& address : fenk::ParseAddressList(*list)) {
      options.addresses.push_back(std::move(address));
    }
    if (options.addresses.empty()) {
      reporter.Error("no album address given");
      return 2;
    }
  }

  fenk::ProgramSettings settings;
  fenk::CAlbumManager catalogue(settings);
  catalogue.Load();
  catalogue.SetBase64Mode(true);  // every catalogue written is written in Base64 mode
  if (options.list) {
    // A listing whose reader went away ends as a stopped download does.
    return fenk::PrintCatalogue(catalogue, stdout) ? 0 : 130;
  }

  SignalWatcher::BlockInEveryThread();
  fenk::CliDownloader downloader(options, proxyPassword.Text(), catalogue, settings, reporter);
  SignalWatcher watcher(downloader, reporter);
  return downloader.Run();
}
