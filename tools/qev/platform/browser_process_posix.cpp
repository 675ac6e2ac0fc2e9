#include "browser_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "file_paths.h"
#include "interrupt_cleanup.h"

namespace qevtool {

namespace {

// A regular file this user may run: a folder or a device is no browser.
bool IsProgram(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && access(path.c_str(), X_OK) == 0;
}

}  // namespace

std::string FindBrowser() {
    if (const char* chosen = getenv("QEV_BROWSER")) return IsProgram(chosen) ? chosen : "";
    const char* path = getenv("PATH");
    std::string folders = path ? path : "/usr/bin:/bin";
    size_t start = 0;
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos) end = folders.size();
        const std::string candidate = folders.substr(start, end - start) + "/chromium";
        if (end > start && IsProgram(candidate)) return candidate;
        start = end + 1;
    }
    return "";
}

std::string MissingBrowserMessage() {
    // QEV_BROWSER set wrong is said as such, not as a browser missing.
    if (const char* chosen = getenv("QEV_BROWSER")) {
        if (!*chosen) return "QEV_BROWSER is set but names nothing (unset it to use Chromium: apt-get install chromium)";
        return std::string("QEV_BROWSER names ") + chosen +
               ", which is no program qev can run (unset it to use Chromium: apt-get install chromium)";
    }
    return "preview needs the Chromium browser, which is not installed: apt-get install chromium";
}

std::string FileUrl(const std::string& path) {
    return qevmodel::FileUrlOf("file://", path, qevmodel::UrlPathStyle::kPosix);
}

std::vector<std::string> PlatformBrowserArguments() {
    // Chromium refuses to run its sandbox as root.
    if (geteuid() == 0) return {"--no-sandbox"};
    return {};
}

struct BrowserProcess::State {
    pid_t pid = -1;  // also the id of the browser's own process group
    int interruptSlot = -1;
    int toBrowser = -1;
    int fromBrowser = -1;
};

BrowserProcess::BrowserProcess() : state_(new State) {}

BrowserProcess::~BrowserProcess() { Stop(); }

bool BrowserProcess::Running() const { return state_->pid > 0; }

bool BrowserProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& tempFolder, std::string& error) {
    // A browser that dies mid-write must give an error, not end qev.
    signal(SIGPIPE, SIG_IGN);
    int toChild[2], fromChild[2];
    if (pipe(toChild) != 0) {
        error = std::string("cannot start the browser (") + strerror(errno) + ")";
        return false;
    }
    if (pipe(fromChild) != 0) {
        error = std::string("cannot start the browser (") + strerror(errno) + ")";
        close(toChild[0]);
        close(toChild[1]);
        return false;
    }
    std::vector<std::string> args = {program};
    args.insert(args.end(), arguments.begin(), arguments.end());
    const std::string tempVariable = "TMPDIR=" + tempFolder;
    State& s = *state_;
    // The browser runs in a process group of its own, which an interrupt or
    // a stop ends whole, helpers included; a Ctrl+C in the terminal reaches
    // qev alone. The group is in the interrupt table before one can look.
    const InterruptsHeld held;
    s.pid = fork();
    if (s.pid < 0) {
        error = std::string("cannot start the browser (") + strerror(errno) + ")";
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) close(fd);
        return false;
    }
    if (s.pid == 0) {
        setpgid(0, 0);
        DefaultInterruptsInChild();
        dup2(toChild[0], 3);
        dup2(fromChild[1], 4);
        for (int fd : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) {
            if (fd > 4) close(fd);
        }
        const int quiet = open("/dev/null", O_RDWR);
        dup2(quiet, 0);
        dup2(quiet, 1);
        dup2(quiet, 2);
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(arg.data());
        argv.push_back(nullptr);
        putenv(const_cast<char*>(tempVariable.c_str()));
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    setpgid(s.pid, s.pid);  // also here: whichever runs first, the group exists when fork returns
    s.interruptSlot = EndProcessGroupOnInterrupt(s.pid);
    close(toChild[0]);
    close(fromChild[1]);
    s.toBrowser = toChild[1];
    s.fromBrowser = fromChild[0];
    fcntl(s.toBrowser, F_SETFD, FD_CLOEXEC);
    fcntl(s.fromBrowser, F_SETFD, FD_CLOEXEC);
    return true;
}

bool BrowserProcess::Write(const std::string& bytes) {
    if (state_->toBrowser < 0) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(state_->toBrowser, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

BrowserProcess::Received BrowserProcess::Read(std::string& into, int timeoutMs) {
    if (state_->fromBrowser < 0) return Received::kEnded;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) return Received::kNothingInTime;
        pollfd ready = {state_->fromBrowser, POLLIN, 0};
        const int polled = poll(&ready, 1, int(left.count()));
        if (polled <= 0) continue;  // interrupted, or the time is up (checked above)
        char chunk[65536];
        const ssize_t n = read(state_->fromBrowser, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return Received::kEnded;
        into.append(chunk, size_t(n));
        return Received::kSome;
    }
}

void BrowserProcess::Stop() {
    State& s = *state_;
    if (s.pid > 0) {
        // Give it a moment to close cleanly, then make sure it is gone with
        // every helper it started. It is not reaped before its group is
        // killed, so the group's id cannot meanwhile name someone else's.
        siginfo_t ended = {};
        for (int i = 0; i < 100; ++i) {
            ended.si_pid = 0;
            if (waitid(P_PID, id_t(s.pid), &ended, WEXITED | WNOHANG | WNOWAIT) != 0 || ended.si_pid == s.pid) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    Kill();
}

void BrowserProcess::Kill() {
    State& s = *state_;
    if (s.pid > 0) {
        kill(-s.pid, SIGKILL);
        waitpid(s.pid, nullptr, 0);
        ForgetOnInterrupt(s.interruptSlot);
        s.interruptSlot = -1;
        s.pid = -1;
    }
    if (s.toBrowser >= 0) close(s.toBrowser);
    if (s.fromBrowser >= 0) close(s.fromBrowser);
    s.toBrowser = s.fromBrowser = -1;
}

}  // namespace qevtool
