/*
 * Forks a program with its standard output and standard error on two pipes, then reads both until
 * they end. ReadLine hands out the output a line at a time and gathers error text on the way,
 * while Wait drains what is left, reaps the child and remembers its status. Lines and Errors hold
 * only what has been read so far, so Wait comes before relying on them. RunToEnd does all of this
 * in one call.
 */
#include "tests/cli/ChildProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace fenk::test {

ChildProcess::ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
                           const std::vector<std::string>& environment) {
  int out[2];
  int err[2];
  if (::pipe(out) != 0 || ::pipe(err) != 0) {
    throw std::runtime_error("pipe");
  }
  // The given entries replace inherited ones of the same name; a name alone removes it.
  std::vector<std::string> env;
  for (const std::string& given : environment) {
    if (given.find('=') != std::string::npos) {
      env.push_back(given);
    }
  }
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string_view entry(*e);
    const std::string name(entry.substr(0, entry.find('=')));
    // An inherited FENK_HOME=/a is dropped by a given FENK_HOME=/b or a bare FENK_HOME. The "=" in
    // the prefix test keeps a given FENK_HOME2=x from dropping it too.
    const bool replaced = std::any_of(environment.begin(), environment.end(), [&name](auto& given) {
      return given == name || given.starts_with(name + "=");
    });
    if (!replaced) {
      env.emplace_back(entry);
    }
  }
  m_pid = ::fork();
  if (m_pid == 0) {
    ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    ::close(out[0]);
    ::close(err[0]);
    ::close(out[1]);
    ::close(err[1]);
    // Signals blocked by the test runner's threads must not be blocked in the program.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    // An ignored signal stays ignored across exec; the program starts as from a shell, with
    // SIGPIPE at its default (the test server ignores it in this process).
    ::signal(SIGPIPE, SIG_DFL);
    // execve needs both arrays to end in a null pointer, and argv[0] is the program's path. If it
    // fails, the child exits with 127, which Wait returns like any other status.
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : arguments) {
      argv.push_back(const_cast<char*>(a.c_str()));
    }
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (std::string& e : env) {
      envp.push_back(e.data());
    }
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(out[1]);
  ::close(err[1]);
  // Only the read ends stay here: had the parent kept a write end open, its reads would never
  // reach the end of the output.
  m_out = out[0];
  m_err = err[0];
}

ChildProcess::~ChildProcess() {
  // A negative m_status means the child has not been reaped, so m_pid still belongs to it. Wait
  // then keeps it from staying a zombie.
  if (m_status < 0 && m_pid > 0) {
    ::kill(m_pid, SIGKILL);
    Wait();
  }
  if (m_out >= 0) ::close(m_out);
  if (m_err >= 0) ::close(m_err);
}

bool ChildProcess::ReadLine(std::string& line) {
  for (;;) {
    if (m_out < 0) {
      return false;
    }
    const size_t end = m_buffer.find('\n');
    if (end != std::string::npos) {
      line = m_buffer.substr(0, end);
      m_buffer.erase(0, end + 1);
      m_lines.push_back(line);
      return true;
    }
    // Both pipes are polled together, because a child blocked on a full error pipe could not go on
    // with its output. The result is also false after 60 seconds without data on either.
    pollfd fds[2] = {{m_out, POLLIN, 0}, {m_err, POLLIN, 0}};
    const int nfds = m_err >= 0 ? 2 : 1;
    if (::poll(fds, nfds, 60000) <= 0) {
      return false;
    }
    char chunk[4096];
    if (nfds == 2 && (fds[1].revents & (POLLIN | POLLHUP)) != 0) {
      const ssize_t n = ::read(m_err, chunk, sizeof chunk);
      if (n > 0) {
        m_errors.append(chunk, static_cast<size_t>(n));
      } else {
        ::close(m_err);
        m_err = -1;
      }
    }
    if ((fds[0].revents & (POLLIN | POLLHUP)) != 0) {
      const ssize_t n = ::read(m_out, chunk, sizeof chunk);
      if (n <= 0) {
        // A last line without a line end still counts: "a\nb" gives "a", then "b", then false.
        if (!m_buffer.empty()) {
          line = std::move(m_buffer);
          m_buffer.clear();
          m_lines.push_back(line);
          return true;
        }
        return false;
      }
      m_buffer.append(chunk, static_cast<size_t>(n));
    }
  }
}

void ChildProcess::Signal(int signal) { ::kill(m_pid, signal); }

void ChildProcess::CloseOutput() {
  if (m_out >= 0) {
    ::close(m_out);
    m_out = -1;
  }
  m_buffer.clear();
}

int ChildProcess::Wait() {
  if (m_status >= 0) {
    return m_status;
  }
  std::string line;
  while (ReadLine(line)) {
  }
  char chunk[4096];
  while (m_err >= 0) {
    const ssize_t n = ::read(m_err, chunk, sizeof chunk);
    if (n <= 0) {
      ::close(m_err);
      m_err = -1;
    } else {
      m_errors.append(chunk, static_cast<size_t>(n));
    }
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(m_pid, &status, 0, &usage);
  m_peakKb = usage.ru_maxrss;
  // A child ended by SIGKILL, signal 9, gives 137.
  m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return m_status;
}

CliRun RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment) {
  ChildProcess child(program, arguments, environment);
  CliRun run;
  // Wait fills the lines and errors copied below.
  run.status = child.Wait();
  run.lines = child.Lines();
  run.errors = child.Errors();
  return run;
}

}  // namespace fenk::test
