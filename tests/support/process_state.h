#pragma once
// What a test may change of the whole test process and must put back: the
// signals' dispositions and mask, the open descriptors, the session and
// process group, the working directory. The tests' main compares them
// after every test with how they were before it, so that a test that
// leaks (a handler a later test's child inherits, say) fails by name
// rather than another test far away.
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

struct ProcessState {
  std::vector<std::string> handlers;
  std::string blocked;
  std::set<int> descriptors;
  pid_t session = 0;
  pid_t group = 0;
  std::string directory;

  static ProcessState now() {
    ProcessState s;
    for (int sig = 1; sig < NSIG; ++sig) {
      struct sigaction a {};
      if (sigaction(sig, nullptr, &a) != 0) continue;
      const auto h = reinterpret_cast<uintptr_t>(a.sa_handler);
      // The C library adds its restorer to any action set through it.
      const int flags = a.sa_flags & ~0x04000000;
      s.handlers.push_back(std::to_string(sig) + ":" + std::to_string(h) + "/" + std::to_string(flags));
    }
    sigset_t mask;
    pthread_sigmask(SIG_SETMASK, nullptr, &mask);
    for (int sig = 1; sig < NSIG; ++sig) s.blocked += sigismember(&mask, sig) == 1 ? '1' : '0';
    if (DIR* d = opendir("/proc/self/fd")) {
      const int own = dirfd(d);
      while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const int fd = std::stoi(e->d_name);
        if (fd != own) s.descriptors.insert(fd);
      }
      closedir(d);
    }
    s.session = getsid(0);
    s.group = getpgrp();
    std::error_code ec;
    s.directory = std::filesystem::current_path(ec).string();
    return s;
  }

  // What differs from before, in words; empty when nothing does.
  std::string changesSince(const ProcessState& before) const {
    std::string out;
    for (size_t i = 0; i < handlers.size() && i < before.handlers.size(); ++i) {
      if (handlers[i] != before.handlers[i]) out += " signal handler " + before.handlers[i] + " -> " + handlers[i] + ";";
    }
    if (blocked != before.blocked) out += " signal mask;";
    for (int fd : descriptors) {
      if (!before.descriptors.count(fd)) out += " descriptor " + std::to_string(fd) + " left open;";
    }
    for (int fd : before.descriptors) {
      if (!descriptors.count(fd)) out += " descriptor " + std::to_string(fd) + " closed;";
    }
    if (session != before.session || group != before.group) out += " session or process group;";
    if (directory != before.directory) out += " working directory " + directory + ";";
    return out;
  }
};
