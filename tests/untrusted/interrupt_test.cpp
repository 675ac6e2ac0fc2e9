// An interrupted qev leaves nothing behind: SIGINT, SIGTERM and SIGHUP at
// several points of a large convert, view and preview end qev by that signal
// (what a shell shows as 130, 143 and 129), with no temporary output beside
// the target, no folder of its own among the temporary files and no browser
// process left running.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench_model.h"
#include "export_command.h"
#include "test_files.h"

namespace {

using Clock = std::chrono::steady_clock;

// The inputs, named by size: convert reads and writes the large one in about
// a second, view the medium one; preview spends its time in the browser.
struct Input {
    const char* name;
    bench::ModelShape shape;
};
const Input kInputs[] = {
    {"large.qev", {48, 16384, 32768, 64}},  // about 40 MB
    {"medium.qev", {12, 16384, 32768, 64}},
    {"small.qev", {2, 4096, 8192, 16}},
};

bool AnyNameStarts(const std::string& folder, const std::string& prefix) {
    for (const std::string& name : testsupport::NamesIn(folder))
        if (name.compare(0, prefix.size(), prefix) == 0) return true;
    return false;
}

// Processes whose command line names text (the browser: its profile folder
// lies in the test's own temporary folder). A zombie has no command line.
std::vector<std::string> ProcessesNaming(const std::string& text) {
    std::vector<std::string> found;
    for (const std::string& pid : testsupport::NamesIn("/proc")) {
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const testsupport::Bytes bytes = testsupport::ReadFile("/proc/" + pid + "/cmdline");
        const std::string line(bytes.begin(), bytes.end());
        if (line.find(text) != std::string::npos) found.push_back(pid);
    }
    return found;
}

std::string Browser() {
    const char* chosen = getenv("QEV_BROWSER");
    const std::string program = chosen && *chosen ? chosen : "/usr/bin/chromium";
    return access(program.c_str(), X_OK) == 0 ? program : "";
}

// When the signal is sent: a time after the start, or as soon as something
// shows that the work is under way.
enum class When { kAfterTime, kWhileWriting, kWhileBrowserRuns };

struct Row {
    const char* command;  // convert, view or preview
    const char* input;
    int signal;
    When when;
    int delayMs;  // after the start, or after the sign of work
};

const Row kRows[] = {
    {"convert", "large.qev", SIGINT, When::kAfterTime, 200},
    {"convert", "large.qev", SIGTERM, When::kAfterTime, 500},
    {"convert", "large.qev", SIGINT, When::kWhileWriting, 0},
    {"convert", "large.qev", SIGTERM, When::kWhileWriting, 100},
    {"convert", "large.qev", SIGHUP, When::kWhileWriting, 0},
    {"view", "medium.qev", SIGTERM, When::kAfterTime, 200},
    {"view", "medium.qev", SIGINT, When::kAfterTime, 500},
    {"view", "medium.qev", SIGINT, When::kWhileWriting, 0},
    {"view", "medium.qev", SIGTERM, When::kWhileWriting, 20},
    {"preview", "medium.qev", SIGINT, When::kAfterTime, 300},
    {"preview", "small.qev", SIGTERM, When::kWhileBrowserRuns, 0},
    {"preview", "small.qev", SIGINT, When::kWhileBrowserRuns, 300},
    {"preview", "small.qev", SIGHUP, When::kWhileBrowserRuns, 0},
};

class InterruptTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        work_ = new testsupport::ScratchFolder();
        mkdir(work_->File("tmp").c_str(), 0700);
        mkdir(work_->File("out").c_str(), 0700);
        for (const Input& input : kInputs) {
            msModel model;
            bench::BuildModel(input.shape, model);
            ASSERT_EQ(ExportQevFile(&model, work_->File(input.name).c_str()), 0);
        }
    }
    static void TearDownTestSuite() {
        delete work_;
        work_ = nullptr;
    }

    // Starts qev with the test's own folder for temporary files and the
    // three signals at their default action, whatever the test runner set.
    pid_t Start(const Row& row, const std::string& output) {
        const std::string qev = std::string(QEV_BIN_DIR) + "/qev";
        const std::string input = work_->File(row.input);
        std::vector<std::string> args = {qev, row.command, input};
        if (std::string(row.command) == "convert") args.push_back(output);
        else args.insert(args.end(), {"-o", output});
        std::vector<char*> argv;
        for (std::string& arg : args) argv.push_back(&arg[0]);
        argv.push_back(nullptr);
        const std::string tmp = "TMPDIR=" + work_->File("tmp");
        fflush(nullptr);
        const pid_t pid = fork();
        if (pid == 0) {
            for (int signal : {SIGINT, SIGTERM, SIGHUP}) ::signal(signal, SIG_DFL);
            sigset_t none;
            sigemptyset(&none);
            sigprocmask(SIG_SETMASK, &none, nullptr);
            const int quiet = open("/dev/null", O_RDWR);
            dup2(quiet, 0);
            dup2(quiet, 1);
            dup2(quiet, 2);
            putenv(const_cast<char*>(tmp.c_str()));
            execv(argv[0], argv.data());
            _exit(127);
        }
        return pid;
    }

    // Waits for what row.when names, up to a limit; false when qev ended first.
    bool WaitForWork(pid_t pid, const Row& row) {
        const auto limit = Clock::now() + std::chrono::seconds(20);
        while (Clock::now() < limit) {
            if (waitpid(pid, &status_, WNOHANG) == pid) {
                reaped_ = true;
                return false;
            }
            if (row.when == When::kAfterTime) return true;
            if (row.when == When::kWhileWriting && AnyNameStarts(work_->File("out"), ".qev-")) return true;
            if (row.when == When::kWhileBrowserRuns && !ProcessesNaming(work_->File("tmp")).empty()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    static testsupport::ScratchFolder* work_;
    int status_ = 0;
    bool reaped_ = false;
};

testsupport::ScratchFolder* InterruptTest::work_ = nullptr;

TEST_F(InterruptTest, SignalsLeaveNoTemporaryFileFolderOrBrowser) {
    const std::string browser = Browser();
    if (!browser.empty()) setenv("QEV_BROWSER", browser.c_str(), 1);
    int caught[3] = {0, 0, 0};  // per command, the rows that ended qev mid-work
    for (const Row& row : kRows) {
        const std::string command = row.command;
        const int commandIndex = command == "convert" ? 0 : command == "view" ? 1 : 2;
        if (command == "preview" && browser.empty()) continue;
        SCOPED_TRACE(command + " signal " + std::to_string(row.signal) + " at " + std::to_string(row.delayMs) +
                     " ms, when " + std::to_string(int(row.when)));
        const std::string output =
            work_->File("out/large") + (command == "convert" ? ".glb" : command == "view" ? ".html" : ".png");
        unlink(output.c_str());
        reaped_ = false;
        const auto start = Clock::now();
        const pid_t pid = Start(row, output);
        ASSERT_GT(pid, 0);
        const bool working = WaitForWork(pid, row);
        if (working) {
            const auto sendAt = (row.when == When::kAfterTime ? start : Clock::now()) +
                                std::chrono::milliseconds(row.delayMs);
            std::this_thread::sleep_until(sendAt);
            kill(pid, row.signal);
        }
        if (!reaped_) {
            ASSERT_EQ(waitpid(pid, &status_, 0), pid);
        }

        if (WIFSIGNALED(status_)) {
            EXPECT_EQ(WTERMSIG(status_), row.signal);
            ++caught[commandIndex];
        } else {
            // The work was done before the signal came: a clean end, the whole output.
            EXPECT_TRUE(WIFEXITED(status_) && WEXITSTATUS(status_) == 0) << "status " << status_;
            EXPECT_TRUE(testsupport::FileExists(output));
        }
        for (const std::string& name : testsupport::NamesIn(work_->File("out"))) {
            EXPECT_EQ(name, output.substr(output.rfind('/') + 1)) << "left in the output folder";
        }
        EXPECT_EQ(testsupport::NamesIn(work_->File("tmp")), std::vector<std::string>{}) << "left among the temporary files";
        // The browser's group was killed and waited for before qev ended;
        // a moment's grace for the system to take the last ones away.
        for (int wait = 0; wait < 50 && !ProcessesNaming(work_->File("tmp")).empty(); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(ProcessesNaming(work_->File("tmp")), std::vector<std::string>{}) << "browser processes left";
    }
    EXPECT_GT(caught[0], 0) << "no convert was interrupted mid-work";
    EXPECT_GT(caught[1], 0) << "no view was interrupted mid-work";
    if (!browser.empty()) {
        EXPECT_GT(caught[2], 0) << "no preview was interrupted mid-work";
    }
}

}  // namespace
