// Microsoft Edge or Google Chrome, started with the DevTools pipe on its C
// runtime descriptors 3 and 4. Windows passes a program's descriptors in the
// start-up information's reserved block, laid out as the C runtime reads it:
// the count, one flag byte per descriptor, then one handle per descriptor.
// The browser and every process it starts belong to a job that ends with it.
#include "browser_process.h"

#include <cstring>

#include <windows.h>

#include "file_paths.h"
#include "interrupt_cleanup.h"
#include "utf16_windows.h"

namespace qevtool {

namespace {

// The C runtime's flags of an inherited descriptor.
const unsigned char kDescriptorOpen = 0x01;
const unsigned char kDescriptorPipe = 0x08;
const unsigned char kDescriptorDevice = 0x40;

std::wstring Environment(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0) return std::wstring();
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, &value[0], size);
    value.resize(length < size ? length : 0);
    return value;
}

bool IsProgramFile(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// One argument as the C runtime's command-line parser reads it back.
std::wstring Quoted(const std::wstring& argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) return argument;
    std::wstring quoted = L"\"";
    size_t backslashes = 0;
    for (wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, L'\\');
    return quoted + L'"';
}

void CloseIfOpen(HANDLE& handle) {
    if (handle && handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    handle = nullptr;
}

}  // namespace

std::string FindBrowser() {
    const std::wstring chosen = Environment(L"QEV_BROWSER");
    if (!chosen.empty()) return IsProgramFile(chosen) ? Utf16ToUtf8(chosen) : "";
    // Where the installers put them: for all users (64- and 32-bit program
    // folders) or for this user alone.
    static const struct {
        const wchar_t* folder;
        const wchar_t* program;
    } kPlaces[] = {
        {L"ProgramFiles", L"\\Google\\Chrome\\Application\\chrome.exe"},
        {L"ProgramFiles(x86)", L"\\Google\\Chrome\\Application\\chrome.exe"},
        {L"LOCALAPPDATA", L"\\Google\\Chrome\\Application\\chrome.exe"},
        {L"ProgramFiles(x86)", L"\\Microsoft\\Edge\\Application\\msedge.exe"},
        {L"ProgramFiles", L"\\Microsoft\\Edge\\Application\\msedge.exe"},
        {L"LOCALAPPDATA", L"\\Microsoft\\Edge\\Application\\msedge.exe"},
    };
    for (const auto& place : kPlaces) {
        const std::wstring folder = Environment(place.folder);
        if (folder.empty()) continue;
        const std::wstring candidate = folder + place.program;
        if (IsProgramFile(candidate)) return Utf16ToUtf8(candidate);
    }
    return "";
}

std::string MissingBrowserMessage() {
    return "preview needs Microsoft Edge or Google Chrome, and neither is installed where Windows puts them; "
           "set QEV_BROWSER to the browser's program file";
}

std::string FileUrl(const std::string& path) {
    return qevmodel::FileUrlOf("file:///", path, qevmodel::UrlPathStyle::kWindows);
}

std::vector<std::string> PlatformBrowserArguments() { return {}; }

struct BrowserProcess::State {
    HANDLE process = nullptr;
    HANDLE job = nullptr;
    int interruptSlot = -1;
    HANDLE toBrowser = nullptr;
    HANDLE fromBrowser = nullptr;
};

BrowserProcess::BrowserProcess() : state_(new State) {}

BrowserProcess::~BrowserProcess() { Stop(); }

bool BrowserProcess::Running() const { return state_->process != nullptr; }

bool BrowserProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                           const std::string& tempFolder, std::string& error) {
    (void)tempFolder;  // not passed on: the browser keeps qev's environment
    State& s = *state_;
    SECURITY_ATTRIBUTES inherited = {sizeof inherited, nullptr, TRUE};
    HANDLE browserReads = nullptr, browserWrites = nullptr;
    // Only the browser's ends are inherited; qev's own stay with qev.
    if (!CreatePipe(&browserReads, &s.toBrowser, &inherited, 0) ||
        !CreatePipe(&s.fromBrowser, &browserWrites, &inherited, 0)) {
        error = "cannot start the browser (no pipe)";
        CloseIfOpen(browserReads);
        Stop();
        return false;
    }
    SetHandleInformation(s.toBrowser, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(s.fromBrowser, HANDLE_FLAG_INHERIT, 0);
    HANDLE nothing = CreateFileW(L"NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                                 OPEN_EXISTING, 0, nullptr);

    const int count = 5;
    const HANDLE handles[count] = {nothing, nothing, nothing, browserReads, browserWrites};
    const unsigned char flags[count] = {kDescriptorOpen | kDescriptorDevice, kDescriptorOpen | kDescriptorDevice,
                                        kDescriptorOpen | kDescriptorDevice, kDescriptorOpen | kDescriptorPipe,
                                        kDescriptorOpen | kDescriptorPipe};
    std::vector<unsigned char> descriptors(sizeof(int) + sizeof flags + sizeof handles);
    memcpy(descriptors.data(), &count, sizeof(int));
    memcpy(descriptors.data() + sizeof(int), flags, sizeof flags);
    memcpy(descriptors.data() + sizeof(int) + sizeof flags, handles, sizeof handles);

    std::wstring commandLine = Quoted(Utf8ToUtf16(program));
    for (const std::string& argument : arguments) commandLine += L" " + Quoted(Utf8ToUtf16(argument));

    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nothing;
    startup.cbReserved2 = WORD(descriptors.size());
    startup.lpReserved2 = descriptors.data();
    PROCESS_INFORMATION started = {};
    const std::wstring programPath = Utf8ToUtf16(program);
    const BOOL created = CreateProcessW(programPath.c_str(), &commandLine[0], nullptr, nullptr, TRUE,
                                        CREATE_NO_WINDOW | CREATE_SUSPENDED, nullptr, nullptr, &startup, &started);
    const DWORD failure = GetLastError();
    CloseIfOpen(browserReads);
    CloseIfOpen(browserWrites);
    CloseIfOpen(nothing);
    if (!created) {
        error = "cannot start the browser (Windows error " + std::to_string(failure) + ")";
        Stop();
        return false;
    }
    s.process = started.hProcess;
    // The browser's helper processes end with it, whatever way qev ends.
    s.job = CreateJobObjectW(nullptr, nullptr);
    if (s.job) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
        limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
        if (!SetInformationJobObject(s.job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
            !AssignProcessToJobObject(s.job, s.process)) {
            CloseIfOpen(s.job);
        }
    }
    if (s.job) s.interruptSlot = EndProcessGroupOnInterrupt(reinterpret_cast<intptr_t>(s.job));
    ResumeThread(started.hThread);
    CloseHandle(started.hThread);
    return true;
}

bool BrowserProcess::Write(const std::string& bytes) {
    if (!state_->toBrowser) return false;
    size_t done = 0;
    while (done < bytes.size()) {
        DWORD written = 0;
        const DWORD piece = DWORD(bytes.size() - done < 65536 ? bytes.size() - done : 65536);
        if (!WriteFile(state_->toBrowser, bytes.data() + done, piece, &written, nullptr) || written == 0) return false;
        done += written;
    }
    return true;
}

// Anonymous pipes cannot be waited on with a time limit: the pipe is asked
// how much it holds until something comes, the browser ends or time is up.
BrowserProcess::Received BrowserProcess::Read(std::string& into, int timeoutMs) {
    if (!state_->fromBrowser) return Received::kEnded;
    const ULONGLONG deadline = GetTickCount64() + ULONGLONG(timeoutMs > 0 ? timeoutMs : 0);
    for (;;) {
        DWORD waiting = 0;
        if (!PeekNamedPipe(state_->fromBrowser, nullptr, 0, nullptr, &waiting, nullptr)) return Received::kEnded;
        if (waiting > 0) {
            char chunk[65536];
            DWORD got = 0;
            if (!ReadFile(state_->fromBrowser, chunk, waiting < sizeof chunk ? waiting : sizeof chunk, &got, nullptr) ||
                got == 0) {
                return Received::kEnded;
            }
            into.append(chunk, got);
            return Received::kSome;
        }
        if (GetTickCount64() >= deadline) return Received::kNothingInTime;
        Sleep(5);
    }
}

void BrowserProcess::Stop() {
    State& s = *state_;
    if (s.process) {
        // Give it a moment to close cleanly, then make sure it is gone.
        WaitForSingleObject(s.process, 5000);
    }
    Kill();
}

void BrowserProcess::Kill() {
    State& s = *state_;
    if (s.process) {
        if (WaitForSingleObject(s.process, 0) != WAIT_OBJECT_0) {
            TerminateProcess(s.process, 1);
            WaitForSingleObject(s.process, 5000);
        }
        CloseIfOpen(s.process);
    }
    ForgetOnInterrupt(s.interruptSlot);
    s.interruptSlot = -1;
    CloseIfOpen(s.job);  // ends what the browser left running
    CloseIfOpen(s.toBrowser);
    CloseIfOpen(s.fromBrowser);
}

}  // namespace qevtool
