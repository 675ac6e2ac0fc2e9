/*
 * Drives a headless Chromium over its DevTools pipe, where each request is JSON ending in NUL and
 * answered by a message with the same id. Start makes a scratch profile folder, launches the
 * browser with network access shut off, opens a tab and attaches to it for a session id used by
 * tab calls. Picture sets the viewport, opens a marked address, polls until the page reports it
 * has drawn, and takes a screenshot. ReadMessage buffers partial reads in pending_. A timeout
 * kills the process, so later calls fail at once, and Stop closes the browser and removes the
 * folder.
 */
#include "headless_browser.h"

#include <chrono>
#include <thread>

#include "base64_text.h"
#include "scratch_folder.h"

namespace qevtool {

namespace {

// Software WebGL is slow on a loaded machine; a picture that takes longer than
// this is taken to be stuck.
const int kCallTimeoutMs = 60000;
// This bounds the whole polling wait in Picture, while each single call is bounded by
// kCallTimeoutMs.
const int kDrawTimeoutMs = 120000;

}  // namespace

HeadlessBrowser::~HeadlessBrowser() { Stop(); }

bool HeadlessBrowser::Start(const std::string& program, std::string& error) {
    // The folder comes first because its path goes into --user-data-dir and to process_.Start.
    if (!MakeScratchFolder("qev-browser-", profileDir_, error)) {
        error = "cannot make a browser profile folder: " + error;
        return false;
    }
    std::vector<std::string> args = {
        "--headless", "--remote-debugging-pipe", "--user-data-dir=" + profileDir_,
        "--no-first-run", "--no-default-browser-check", "--disable-extensions", "--disable-sync",
        "--disable-background-networking", "--hide-scrollbars", "--mute-audio",
        // No GPU here: WebGL runs on SwiftShader, Chromium's software renderer.
        "--use-angle=swiftshader", "--enable-unsafe-swiftshader",
        // No network: every request goes to a proxy on the discard port, which
        // refuses it, loopback included; no name is resolved. The page's own
        // Content-Security-Policy refuses the same.
        "--proxy-server=127.0.0.1:9", "--proxy-bypass-list=<-loopback>", "--host-resolver-rules=MAP * ~NOTFOUND"};
    // Platform arguments go before the start page, which stays last.
    for (const std::string& arg : PlatformBrowserArguments()) args.push_back(arg);
    args.push_back("about:blank");
    if (!process_.Start(program, args, profileDir_, error)) return false;

    nlohmann::json result;
    // These calls go to the browser itself (inTab false), since there is no session yet. A missing
    // targetId or sessionId is taken as empty.
    if (!Call("Target.createTarget", {{"url", "about:blank"}}, false, result, error)) return false;
    const std::string target = result.value("targetId", "");
    if (!Call("Target.attachToTarget", {{"targetId", target}, {"flatten", true}}, false, result, error)) return false;
    session_ = result.value("sessionId", "");
    return true;
}

bool HeadlessBrowser::ReadMessage(nlohmann::json& message, int timeoutMs, std::string& error) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // A message is complete at its NUL, and bytes after it stay in pending_ for the next read.
        // A message that does not parse is dropped and the next one is tried.
        const size_t end = pending_.find('\0');
        if (end != std::string::npos) {
            message = nlohmann::json::parse(pending_.begin(), pending_.begin() + end, nullptr, false);
            pending_.erase(0, end + 1);
            if (!message.is_discarded()) return true;
            continue;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                  std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            // It hangs: it goes at once with every process it started, and
            // the files after this one are told so without waiting.
            process_.Kill();
            error = "the browser did not answer in time";
            return false;
        }
        // Read waits at most the time left. Only kEnded stops here, and any other outcome loops
        // back to look for a NUL and check the deadline.
        if (process_.Read(pending_, int(left.count())) == BrowserProcess::Received::kEnded) {
            error = "the browser ended unexpectedly";
            return false;
        }
    }
}

bool HeadlessBrowser::Call(const std::string& method, const nlohmann::json& params, bool inTab,
                           nlohmann::json& result, std::string& error) {
    if (!process_.Running()) {
        error = "the browser is not running";
        return false;
    }
    // Ids rise by one per request from 1, Browser.close in Stop included, so an answer is matched
    // to its request by id alone.
    const int id = nextId_++;
    nlohmann::json request = {{"id", id}, {"method", method}, {"params", params}};
    if (inTab) request["sessionId"] = session_;
    if (!process_.Write(request.dump() + std::string(1, '\0'))) {
        error = "the browser ended unexpectedly";
        return false;
    }
    nlohmann::json message;
    while (ReadMessage(message, kCallTimeoutMs, error)) {
        if (!message.contains("id") || message["id"] != id) continue;  // events, answers to others
        if (message.contains("error")) {
            // A protocol error becomes text such as "Page.navigate: <message>", with "failed" when
            // the answer has no message.
            error = method + ": " + message["error"].value("message", "failed");
            return false;
        }
        // An answer without a result gives an empty object, so callers' value lookups still work.
        result = message.value("result", nlohmann::json::object());
        return true;
    }
    // ReadMessage failed and has already set error.
    return false;
}

bool HeadlessBrowser::Picture(const std::string& url, int width, int height, std::vector<unsigned char>& png,
                              std::string& error) {
    nlohmann::json result;
    if (!Call("Emulation.setDeviceMetricsOverride",
              {{"width", width}, {"height", height}, {"deviceScaleFactor", 1}, {"mobile", false}}, true, result,
              error)) {
        return false;
    }
    // Each picture's address is marked, so the wait below cannot see the
    // previous page's flag.
    const std::string mark = "?picture=" + std::to_string(++pictures_);
    const size_t hash = url.find('#');
    // The mark goes before any fragment: the third picture of page.html#view opens
    // page.html?picture=3#view.
    const std::string marked = hash == std::string::npos ? url + mark : url.substr(0, hash) + mark + url.substr(hash);
    if (!Call("Page.navigate", {{"url", marked}}, true, result, error)) return false;
    if (result.contains("errorText")) {
        error = "the browser cannot open the page (" + result["errorText"].get<std::string>() + ")";
        return false;
    }
    // The probe yields qevDrawn only once the page at this marked address is loaded. The && and ||
    // chain turns false or undefined into '', which keeps the loop polling.
    const std::string probe = "location.search === '" + mark + "' && window.qevDrawn || ''";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDrawTimeoutMs);
    std::string drawn;
    while (drawn.empty()) {
        if (std::chrono::steady_clock::now() > deadline) {
            error = "the page did not draw the model in time";
            return false;
        }
        std::string ignored;  // while the page loads its context may go away under the call
        if (Call("Runtime.evaluate", {{"expression", probe}, {"returnByValue", true}}, true, result, ignored)) {
            const nlohmann::json& value = result["result"]["value"];
            if (value.is_string()) drawn = value.get<std::string>();
        } else if (ignored.find("browser") != std::string::npos) {
            error = ignored;
            return false;
        }
        if (drawn.empty()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // Any other string the page set is its own reason and becomes the error.
    if (drawn != "ok") {
        error = drawn;
        return false;
    }
    if (!Call("Page.captureScreenshot", {{"format", "png"}}, true, result, error)) return false;
    png.clear();
    // A picture that decodes to no bytes counts as none.
    if (!result.contains("data") || !DecodeBase64(result["data"].get<std::string>(), 0, png) || png.empty()) {
        error = "the browser gave no picture";
        return false;
    }
    return true;
}

void HeadlessBrowser::Stop() {
    if (process_.Running()) {
        // Browser.close is written without waiting for its answer before process_.Stop. The folder
        // is removed even when the process is not running, as after a failed Start.
        process_.Write(nlohmann::json{{"id", nextId_++}, {"method", "Browser.close"}}.dump() + std::string(1, '\0'));
        process_.Stop();
    }
    RemoveScratchFolder(profileDir_);
    profileDir_.clear();
}

}  // namespace qevtool
