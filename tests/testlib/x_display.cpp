/*
 * A private Xvfb server runs as a child process and is driven by other programs started against
 * it. The constructor makes a folder, writes the cookie, starts the server and learns the display
 * number through a pipe. Later commands go through run, which points them at this server, so they
 * need a constructor that succeeded. Startup failures are kept in problem_ rather than thrown, and
 * the destructor undoes whatever was started.
 */
#include "testlib/x_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "testlib/temp_dir.h"

namespace orv::test {
namespace {

// One entry of an X authority file that holds for every display number of
// any host (family "wild", no number): the server is started before its
// number is known.
std::string wildCookieEntry(const std::string& cookie) {
  // A field is its length in two bytes, high byte first, then the bytes themselves: the 18
  // characters of "MIT-MAGIC-COOKIE-1" are preceded by 00 12 in hex.
  auto field = [](const std::string& bytes) {
    std::string out;
    out += static_cast<char>((bytes.size() >> 8) & 0xff);
    out += static_cast<char>(bytes.size() & 0xff);
    return out + bytes;
  };
  // With a 16-byte cookie the entry is 2 + 2 + 2 + 20 + 18 = 44 bytes: the family, two empty
  // fields, the scheme's name and the cookie.
  std::string entry = "\xff\xff";  // FamilyWild
  entry += field("") + field("") + field("MIT-MAGIC-COOKIE-1") + field(cookie);
  return entry;
}

std::string randomBytes(std::size_t count) {
  std::string bytes(count, '\0');
  std::ifstream("/dev/urandom", std::ios::binary).read(bytes.data(), static_cast<long>(count));
  return bytes;
}

}  // namespace

// Every failure returns early with problem_ set and pid_ at -1, so running() is false. The object
// is still fully constructed, so its destructor runs and removes the folder if one was made.
XDisplay::XDisplay(int width, int height) {
  char folder[] = "/tmp/orv-x-XXXXXX";
  if (!::mkdtemp(folder)) {
    problem_ = "no private folder for the X server";
    return;
  }
  folder_ = folder;
  authority_ = folder_ + "/Xauthority";
  {
    // The inner block closes the file, so the cookie is on disk before the server starts and reads
    // it.
    std::ofstream file(authority_, std::ios::binary);
    file << wildCookieEntry(randomBytes(16));
  }
  ::chmod(authority_.c_str(), 0600);

  int ready[2];
  if (::pipe(ready) != 0) {
    problem_ = "no pipe";
    return;
  }
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // Descriptors from pipe stay open across fork and exec, so this number means the same pipe end
  // inside Xvfb.
  const std::string fd = std::to_string(ready[1]);
  const pid_t pid = ::fork();
  if (pid < 0) {
    problem_ = "no fork";
    return;
  }
  if (pid == 0) {
    // The server ends with the test, also when the test is killed.
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    ::close(ready[0]);
    // Quiet: the server's own log goes to a file beside its cookie.
    const int log = ::open((folder_ + "/Xvfb.log").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log >= 0) {
      ::dup2(log, STDOUT_FILENO);
      ::dup2(log, STDERR_FILENO);
    }
    // Each command run on the display is a short-lived client; -noreset keeps the server from
    // resetting itself when the last one leaves.
    std::vector<std::string> argv{"Xvfb",     "-displayfd", fd,    "-screen", "0",
                                  screen,     "-nolisten",  "tcp", "-auth",   authority_,
                                  "-noreset", "+extension", "GLX", "-dpi",    "96"};
    std::vector<char*> args;
    for (auto& a : argv) args.push_back(a.data());
    args.push_back(nullptr);
    ::execvp("Xvfb", args.data());
    ::_exit(127);
  }
  ::close(ready[1]);
  pid_ = pid;
  // The server writes its display number once it accepts clients.
  std::string number;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The number may arrive in pieces, so only the line feed marks it as complete.
  while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    pollfd p{ready[0], POLLIN, 0};
    // The short timeout brings control back to the deadline check while the server is silent.
    if (::poll(&p, 1, 250) <= 0) continue;
    char buffer[32];
    const ssize_t n = ::read(ready[0], buffer, sizeof buffer);
    // Zero bytes mean that the write end is closed, as when the server exits early. This works
    // because the parent closed its own copy after the fork.
    if (n <= 0) break;
    number.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(ready[0]);
  if (number.find('\n') == std::string::npos) {
    std::ifstream log(folder_ + "/Xvfb.log");
    problem_ = "Xvfb did not start: " + std::string(std::istreambuf_iterator<char>(log), {});
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    // The process has been reaped, so its id may be given to another one; the destructor must not
    // signal it.
    pid_ = -1;
    return;
  }
  // "99" and a line feed give the name ":99".
  number.resize(number.find('\n'));
  name_ = ":" + number;
}

// The manager goes first, as it is a client of the server. Waiting for each process leaves no
// zombie and makes sure that neither still writes into the folder when it is removed.
XDisplay::~XDisplay() {
  if (managerPid_ > 0) {
    ::kill(managerPid_, SIGTERM);
    ::waitpid(managerPid_, nullptr, 0);
  }
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
  }
  if (!folder_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
  }
}

bool XDisplay::startWindowManager() {
  // A second call returns true without starting another manager; without a running server the
  // answer is false.
  if (!running() || managerPid_ > 0) return managerPid_ > 0;
  // Its own home: the manager's settings and cache stay beside the cookie.
  std::vector<std::string> argv{"env",
                                "-u",
                                "XDG_CONFIG_HOME",
                                "-u",
                                "XDG_CACHE_HOME",
                                "HOME=" + folder_,
                                "DISPLAY=" + name_,
                                "XAUTHORITY=" + authority_,
                                "openbox"};
  // The pointers lead into the strings of argv, which must stay unchanged until the child has
  // called exec.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const std::string logPath = folder_ + "/openbox.log";
  const pid_t pid = ::fork();
  if (pid < 0) {
    problem_ = "no fork";
    return false;
  }
  if (pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    const int log = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (log >= 0) {
      ::dup2(log, STDOUT_FILENO);
      ::dup2(log, STDERR_FILENO);
    }
    ::execvp("env", args.data());
    ::_exit(127);
  }
  managerPid_ = pid;
  // A manager names itself on the root window once it manages the screen.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    std::string answer;
    // The status alone is not enough: xprop can succeed while the property is not set, so the
    // printed window id is checked too.
    if (run({"xprop", "-root", "_NET_SUPPORTING_WM_CHECK"}, &answer) == 0 &&
        answer.find("window id") != std::string::npos)
      return true;
    // With WNOHANG the call returns 0 while the manager runs and its id once it has ended, which
    // also reaps it. An early exit thus ends the wait before the deadline.
    if (::waitpid(managerPid_, nullptr, WNOHANG) == managerPid_) {
      managerPid_ = -1;
      break;
    }
    ::usleep(100 * 1000);
  }
  std::ifstream log(logPath);
  problem_ =
      "the window manager did not start: " + std::string(std::istreambuf_iterator<char>(log), {});
  return false;
}

// env sets the two variables for the child only, so the test's own environment stays as it is and
// several displays can be used side by side.
int XDisplay::run(const std::vector<std::string>& argv, std::string* output) const {
  std::vector<std::string> command{"/usr/bin/env", "DISPLAY=" + name_, "XAUTHORITY=" + authority_};
  command.insert(command.end(), argv.begin(), argv.end());
  return runProgram(command, output);
}

// With --sync xdotool waits until the pointer has moved, so the click does not land at the old
// place.
bool XDisplay::click(int x, int y, int button) const {
  return run({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y), "click",
              std::to_string(button)}) == 0;
}

// --clearmodifiers lifts modifier keys that are held down, so they do not mix into the
// combination.
bool XDisplay::key(const std::string& keys) const {
  return run({"xdotool", "key", "--clearmodifiers", keys}) == 0;
}

// The png24: prefix sets the format whatever extension the path has.
bool XDisplay::grab(const std::string& path) const {
  return run({"import", "-window", "root", "png24:" + path}) == 0;
}

}  // namespace orv::test
