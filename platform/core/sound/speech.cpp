// SPDX-License-Identifier: MIT
// SpeakTextW over the speech service's own text protocol (SSIP) on its Unix socket, driven from the main loop's
// wait: a non-blocking socket, one command in flight, each sent when the answer to the one before it arrived.
// Nothing here ever waits. The connection is made on the first text; a refused, lost or silent one (no answer
// within kAnswerMs) is dropped with what was queued, and tried again at most once every kRetryMs.
//
// Not done: TCP addresses of the service (only unix_socket: and the default socket), and the service's own
// notifications (the program does not ask when a text has been said).
#include <win/speech.h>

#include "formats/ssip.h"
#include "formats/utf.h"
#include "kernel/host.h"
#include "kernel/tick_source.h"
#include "kernel/wait_sources.h"

#include <cerrno>
#include <cstring>
#include <deque>
#include <string>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace plat {

namespace {

constexpr uint64_t kRetryMs = 60'000;
constexpr uint64_t kAnswerMs = 10'000;
// A clock's announcements go stale quickly: past this many steps waiting, new texts are refused.
constexpr size_t kMostSteps = 24;
constexpr size_t kMostTextBytes = 1000;
// How soon a send the socket could not take whole is tried again.
constexpr int kResendMs = 20;

enum class Step { kCommand, kSpeak, kText };

struct Pending {
    Step kind;
    std::string bytes;
};

struct Client {
    int fd = -1;
    bool tried = false;
    uint64_t lastTry = 0;
    std::deque<Pending> steps;  // the front is in flight once `sent` covers it
    size_t sent = 0;            // bytes of the front step sent
    bool waiting = false;       // the front step is sent whole and its answer awaited
    uint64_t deadline = 0;
    std::string answer;  // the answer's bytes so far
    std::string language = "en";
};

Client g_client;

void Prepare(WaitList& list);
void Dispatch(const WaitList& list);
const WaitSource kSpeechSource{Prepare, Dispatch};
int g_index = -1;

std::string SocketPath() {
    if (const char* address = HostVariable("SPEECHD_ADDRESS")) {
        constexpr std::string_view kUnix = "unix_socket:";
        std::string_view text(address);
        if (text.substr(0, kUnix.size()) == kUnix) return std::string(text.substr(kUnix.size()));
        return {};
    }
    const char* runtime = HostRuntimeDir();
    if (!runtime || runtime[0] != '/') return {};
    return std::string(runtime) + "/speech-dispatcher/speechd.sock";
}

void Disconnect() {
    WaitSourceRemove(&kSpeechSource);
    if (g_client.fd >= 0) close(g_client.fd);
    g_client.fd = -1;
    g_client.steps.clear();
    g_client.sent = 0;
    g_client.waiting = false;
    g_client.answer.clear();
}

void Queue(Step kind, std::string bytes) { g_client.steps.push_back(Pending{kind, std::move(bytes)}); }

void QueueGreeting() {
    Queue(Step::kCommand, "SET SELF CLIENT_NAME user:pendrall:clock\r\n");
    Queue(Step::kCommand, "SET SELF PRIORITY message\r\n");
    Queue(Step::kCommand, "SET SELF LANGUAGE " + g_client.language + "\r\n");
}

// Connects when there is no connection and the last try is long enough ago (or `now` asks for a try at once).
bool Connect(bool now) {
    if (g_client.fd >= 0) return true;
    uint64_t clock = ClockNow();
    if (g_client.tried && !now && clock - g_client.lastTry < kRetryMs) return false;
    g_client.tried = true;
    g_client.lastTry = clock;
    std::string path = SocketPath();
    sockaddr_un address{};
    if (path.empty() || path.size() >= sizeof address.sun_path) return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A Unix socket connects at once or not at all (a full backlog says EAGAIN): no wait either way.
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return false;
    }
    g_client.fd = fd;
    QueueGreeting();
    WaitSourceAdd(&kSpeechSource);
    return true;
}

// Sends what the front step still has to send; drops the connection on an error.
void SendFront() {
    while (!g_client.waiting && !g_client.steps.empty()) {
        const std::string& bytes = g_client.steps.front().bytes;
        ssize_t n = send(g_client.fd, bytes.data() + g_client.sent, bytes.size() - g_client.sent,
                         MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;  // tried again soon
        if (n < 0) {
            Disconnect();
            return;
        }
        g_client.sent += size_t(n);
        if (g_client.sent < bytes.size()) return;
        g_client.waiting = true;
        g_client.deadline = ClockNow() + kAnswerMs;
    }
}

// One whole answer to the front step: its last line's code.
void Answered(int code) {
    Step kind = g_client.steps.front().kind;
    g_client.steps.pop_front();
    g_client.sent = 0;
    g_client.waiting = false;
    // A refused SPEAK takes no text: the text's step goes with it.
    if (kind == Step::kSpeak && code != 230 && !g_client.steps.empty() && g_client.steps.front().kind == Step::kText)
        g_client.steps.pop_front();
}

// Takes the answer's lines: "NNN-..." goes on, "NNN ..." ends it.
void ReadAnswers() {
    char buffer[512];
    for (;;) {
        ssize_t n = recv(g_client.fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) break;
        if (n <= 0) {
            Disconnect();
            return;
        }
        g_client.answer.append(buffer, size_t(n));
        if (g_client.answer.size() > 8192) {  // no answer is this long: not the service
            Disconnect();
            return;
        }
    }
    SsipLine line;
    while (TakeSsipLine(g_client.answer, &line)) {
        if (!line.last || !g_client.waiting || g_client.steps.empty()) continue;
        Answered(line.code);
    }
}

void Prepare(WaitList& list) {
    g_index = -1;
    if (g_client.fd < 0) return;
    g_index = list.Add(g_client.fd);
    if (g_client.waiting) {
        uint64_t now = ClockNow();
        list.Narrow(g_client.deadline > now ? int(std::min<uint64_t>(g_client.deadline - now, kAnswerMs)) : 0);
    } else if (!g_client.steps.empty()) {
        list.Narrow(kResendMs);
    }
}

void Dispatch(const WaitList& list) {
    if (g_client.fd < 0) return;
    if (g_index >= 0 && size_t(g_index) < list.size() && list.at(g_index).fd == g_client.fd &&
        list.at(g_index).readable)
        ReadAnswers();
    if (g_client.fd < 0) return;
    if (g_client.waiting && ClockNow() >= g_client.deadline) {
        // A service that does not answer is taken as gone; the next try is a minute after this one's start.
        Disconnect();
        return;
    }
    SendFront();
}

// One line of SSIP text: no line breaks inside, and a leading dot doubled so that it cannot end the text.
std::string TextBody(LPCWSTR text) { return SsipTextBody(Utf16ToUtf8Lenient(std::u16string_view(text)), kMostTextBytes); }

}  // namespace

}  // namespace plat

extern "C" {

BOOL WINAPI SpeakTextW(LPCWSTR text, DWORD flags) {
    using namespace plat;
    if (!text || !*text) return FALSE;
    if (!Connect(false)) return FALSE;
    if (g_client.steps.size() + 3 > kMostSteps) return FALSE;
    if (flags & SPEAK_PURGE) Queue(Step::kCommand, "CANCEL SELF\r\n");
    Queue(Step::kSpeak, "SPEAK\r\n");
    Queue(Step::kText, TextBody(text));
    SendFront();
    return g_client.fd >= 0;
}

BOOL WINAPI SpeechServiceReady(void) { return plat::Connect(true); }

BOOL WINAPI SetSpeechLanguage(LPCWSTR tag) {
    using namespace plat;
    if (!tag) return FALSE;
    std::string language;
    for (const char16_t* c = tag; *c && language.size() < 35; ++c) {
        bool allowed = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9') || *c == '-';
        if (!allowed) return FALSE;
        language += char(*c);
    }
    if (language.empty() || language == g_client.language) return !language.empty();
    g_client.language = language;
    if (g_client.fd >= 0 && g_client.steps.size() < kMostSteps) {
        Queue(Step::kCommand, "SET SELF LANGUAGE " + language + "\r\n");
        SendFront();
    }
    return TRUE;
}

void WINAPI SpeechClose(void) {
    plat::Disconnect();
    plat::g_client.tried = false;
}

}  // extern "C"
