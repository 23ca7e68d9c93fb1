// A child process for kill tests: it runs a writer program whose standard
// output is a line per finished step (the step's number), so the test knows
// how far the writer got before it is killed with SIGKILL.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace testsupport {

class AckingChild {
 public:
  // Starts `program` with `args` (argv[1..]).
  AckingChild(const std::string& program, const std::vector<std::string>& args) {
    int fds[2];
    if (::pipe(fds) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      ::close(fds[0]);
      ::close(fds[1]);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program.c_str()));
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      ::execv(program.c_str(), argv.data());
      _exit(127);
    }
    ::close(fds[1]);
    fd_ = pid_ > 0 ? fds[0] : -1;
    if (fd_ < 0) ::close(fds[0]);
  }
  ~AckingChild() { killAndWait(); }
  AckingChild(const AckingChild&) = delete;
  AckingChild& operator=(const AckingChild&) = delete;

  bool started() const { return fd_ >= 0; }
  // The highest step number the child reported; -1 before any.
  long long acked() const { return acked_; }

  // Reads what arrived within `timeoutMs`; false when nothing did.
  bool drain(int timeoutMs) {
    if (fd_ < 0) return false;
    pollfd p{fd_, POLLIN, 0};
    if (::poll(&p, 1, timeoutMs) <= 0) return false;
    char buf[4096];
    ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n <= 0) return false;
    pending_.append(buf, static_cast<size_t>(n));
    size_t nl;
    while ((nl = pending_.find('\n')) != std::string::npos) {
      acked_ = std::stoll(pending_.substr(0, nl));
      pending_.erase(0, nl + 1);
    }
    return true;
  }

  // SIGKILLs the child, waits for it and reads the rest of its reports. A
  // child that had already ended by itself is reported as a test failure.
  void killAndWait() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    while (drain(0)) {
    }
    ::close(fd_);
    fd_ = -1;
    if (!(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL))
      ADD_FAILURE() << "writer ended on its own, status " << status;
  }

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
  long long acked_ = -1;
  std::string pending_;
};

}  // namespace testsupport
