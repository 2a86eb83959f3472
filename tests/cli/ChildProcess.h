// Runs a program with its own environment and reads what it prints, line by line.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace fenk::test {

class ChildProcess {
 public:
  // `environment` entries ("NAME=value") are added to this process's environment, replacing
  // entries of the same name; an entry "NAME" without "=" leaves NAME out.
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  // The next line of standard output without its line end; false at the end of the output.
  bool ReadLine(std::string& line);
  void Signal(int signal);
  // Stops reading standard output, as a reader such as `head -1` does when it has enough: the
  // program's next write to it fails.
  void CloseOutput();
  // Reads the rest of the output and waits for the exit; gives the exit status (or 128 plus
  // the signal that ended it).
  int Wait();

  const std::vector<std::string>& Lines() const { return m_lines; }
  // The child's peak resident memory in KiB, once it has been waited for.
  long PeakResidentKb() const { return m_peakKb; }
  const std::string& Errors() const { return m_errors; }

 private:
  pid_t m_pid = -1;
  int m_out = -1;
  int m_err = -1;
  std::string m_buffer;
  std::vector<std::string> m_lines;
  std::string m_errors;
  int m_status = -1;
  long m_peakKb = 0;
};

struct CliRun {
  int status = -1;
  std::vector<std::string> lines;
  std::string errors;
};

CliRun RunToEnd(const std::string& program, const std::vector<std::string>& arguments,
                const std::vector<std::string>& environment = {});

}  // namespace fenk::test
