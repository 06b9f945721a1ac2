// SPDX-License-Identifier: MIT
// Fuzzes the single-instance socket's request reader: the parser alone, and the served listener fed over its
// socket in pieces of the size the first input byte picks (0: all at once). Only the one fixed request may
// raise the window, it always does, and the one answer is "OK\n" after a raise.
#include "kernel/instance.h"
#include "kernel/wait_sources.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const std::u16string kClass = u"PendrallFuzz";
std::atomic<int> g_raises{0};
std::string g_home;
std::string g_socket;
// The listener is served by the wait of the program's message loop; here a thread stands in for that loop.
std::atomic<bool> g_serving{false};
std::thread g_server;

void OnRaise() { g_raises.fetch_add(1); }

// The request with one token field, judged apart from the parser: the fixed head, a known field name, then
// 1 to kInstanceMaxToken bytes from '!' to '~', and the line end.
bool WithToken(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string head(plat::kInstanceRequest.substr(0, plat::kInstanceRequest.size() - 1));
    for (const char* field : {" XDG_ACTIVATION_TOKEN=", " DESKTOP_STARTUP_ID="}) {
        const std::string start = head + field;
        if (text.size() < start.size() + 2 || text.compare(0, start.size(), start) != 0 || text.back() != '\n')
            continue;
        const std::string token = text.substr(start.size(), text.size() - start.size() - 1);
        if (token.size() > plat::kInstanceMaxToken) return false;
        for (char c : token)
            if (c <= 0x20 || c >= 0x7F) return false;
        return true;
    }
    return false;
}

void Cleanup() {
    g_serving = false;
    if (g_server.joinable()) g_server.join();
    plat::InstanceStop();
    std::error_code ignored;
    std::filesystem::remove_all(g_home, ignored);
}

// What the listener answers to `payload`, sent in pieces of `piece` bytes, and then the end of the stream.
std::string Exchange(const uint8_t* payload, size_t size, size_t piece) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) std::abort();
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, g_socket.c_str(), g_socket.size() + 1);
    // libFuzzer's watchdog signal may interrupt any of these calls.
    while (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        if (errno != EINTR) std::abort();
    // The listener may stop reading early (a long request); what it no longer takes is simply lost.
    for (size_t sent = 0; sent < size;) {
        ssize_t n = send(fd, payload + sent, std::min(piece, size - sent), MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        sent += size_t(n);
    }
    shutdown(fd, SHUT_WR);
    std::string reply;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, int(std::max<long>(left.count(), 0)));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) std::abort();  // the listener must end every exchange by itself
        char buffer[64];
        ssize_t n = recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reply.append(buffer, size_t(n));
    }
    close(fd);
    return reply;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/pendrall-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    g_home = pattern;
    setenv("XDG_RUNTIME_DIR", pattern, 1);
    plat::SetInstanceRaiseHandlerForTest(OnRaise);
    plat::InstanceListen(kClass);
    g_socket = plat::InstanceSocketPath(kClass);
    if (g_socket.empty() || access(g_socket.c_str(), F_OK) != 0) {
        std::fprintf(stderr, "fuzz_instance: no listener at '%s'\n", g_socket.c_str());
        std::abort();
    }
    g_serving = true;
    g_server = std::thread([] {
        while (g_serving) plat::WaitSourcesServe(50);
    });
    std::atexit(Cleanup);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const auto& request = plat::kInstanceRequest;
    plat::InstanceActivation activation;
    bool accepted = plat::ParseInstanceRequest(std::span<const uint8_t>(data, size), &activation);
    bool exact = size == request.size() && std::memcmp(data, request.data(), size) == 0;
    if (accepted != (exact || WithToken(data, size))) std::abort();
    // A token taken is exactly what the request carried, of printable ASCII without spaces.
    if (accepted && !exact) {
        if (activation.kind == plat::InstanceActivation::None || activation.token.empty()) std::abort();
        if (activation.token.size() > plat::kInstanceMaxToken) std::abort();
        for (char c : activation.token)
            if (c <= 0x20 || c >= 0x7F) std::abort();
        const bool xdg = activation.kind == plat::InstanceActivation::XdgActivation;
        const std::string again = plat::InstanceRequestFor(xdg ? activation.token.c_str() : nullptr,
                                                           activation.token.c_str());
        if (again != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
    }

    if (size == 0) return 0;
    size_t piece = data[0] == 0 ? size : data[0] % 32;
    const uint8_t* payload = data + 1;
    size_t length = size - 1;
    if (piece == 0) piece = 1;
    int before = g_raises.load();
    std::string reply = Exchange(payload, length, piece);
    int raises = g_raises.load() - before;
    const size_t head = request.size() - 1;  // a token goes before the line end
    bool startsWithRequest = length >= head && std::memcmp(payload, request.data(), head) == 0;
    bool payloadExact = (length == request.size() && std::memcmp(payload, request.data(), length) == 0) ||
                        WithToken(payload, length);
    if (raises < 0 || raises > 1) std::abort();
    if (raises == 1 && (!startsWithRequest || reply != plat::kInstanceReply)) std::abort();
    if (raises == 0 && !reply.empty()) std::abort();
    if (payloadExact && raises != 1) std::abort();
    plat::InstanceTakeActivation();
    return 0;
}
