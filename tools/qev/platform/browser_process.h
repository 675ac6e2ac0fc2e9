// The browser that qev preview drives: where it is installed, and the running
// program with its DevTools pipe (the browser's descriptors 3 and 4), which
// carries the NUL-separated JSON messages of headless_browser.cpp.
#ifndef QEV_TOOL_BROWSER_PROCESS_H
#define QEV_TOOL_BROWSER_PROCESS_H

#include <memory>
#include <string>
#include <vector>

namespace qevtool {

// The browser program: $QEV_BROWSER when set, else where the platform's
// browsers are installed. Empty when there is none.
std::string FindBrowser();

// The one line for a machine without a browser.
std::string MissingBrowserMessage();

// The file:// address of a page at path.
std::string FileUrl(const std::string& path);

// Arguments this platform's browser needs besides those of every platform.
std::vector<std::string> PlatformBrowserArguments();

class BrowserProcess {
public:
    BrowserProcess();
    BrowserProcess(const BrowserProcess&) = delete;
    BrowserProcess& operator=(const BrowserProcess&) = delete;
    ~BrowserProcess();

    // Starts program with arguments, its standard streams on nothing and its
    // own temporary files in tempFolder (POSIX: TMPDIR), which qev removes
    // with the browser. False with a one-line reason.
    bool Start(const std::string& program, const std::vector<std::string>& arguments, const std::string& tempFolder,
               std::string& error);
    bool Running() const;

    // Writes all of bytes to the pipe; false when the browser has ended.
    bool Write(const std::string& bytes);

    enum class Received { kSome, kNothingInTime, kEnded };
    // Appends what the browser sends within timeoutMs.
    Received Read(std::string& into, int timeoutMs);

    // Closes the pipe, gives the browser a moment to end, then ends it.
    void Stop();
    // Ends the browser and every process it started at once (it hangs).
    void Kill();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qevtool

#endif
