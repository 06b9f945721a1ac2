// SPDX-License-Identifier: MIT
// The single-instance socket: the running instance's listener, served by the main loop's wait, and the client a
// second start uses.
#include "kernel/instance.h"

#include "kernel/host.h"
#include "kernel/runtime_dir.h"
#include "kernel/wait_sources.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace plat {

namespace {

using Clock = std::chrono::steady_clock;

std::atomic<void (*)()> g_raiseHandler{nullptr};
std::atomic<void (*)()> g_raise{nullptr};  // the window manager's, given with the listen
std::atomic<int> g_readTimeoutMs{0};
std::mutex g_activationLock;
InstanceActivation g_activation;  // the last request's token, for the raise it asked for

constexpr std::string_view kActivationTokenField = " XDG_ACTIVATION_TOKEN=";
constexpr std::string_view kStartupIdField = " DESKTOP_STARTUP_ID=";

// A token goes on to the compositor or the window manager as it is: printable ASCII with no spaces only.
bool WellFormedToken(std::string_view token) {
    if (token.empty() || token.size() > kInstanceMaxToken) return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return c > 0x20 && c < 0x7F; });
}

bool TraceEnabled() { return HostTraceEnabled(); }

// An owned file descriptor.
class Fd {
public:
    explicit Fd(int fd = -1) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.release()) {}
    Fd& operator=(Fd&& other) noexcept {
        if (this != &other) {
            reset();
            fd_ = other.release();
        }
        return *this;
    }
    ~Fd() { reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release() { return std::exchange(fd_, -1); }
    void reset() {
        if (fd_ >= 0) close(fd_);
        fd_ = -1;
    }

private:
    int fd_;
};

// The address of the socket file `path`. One too long for an address (a deep runtime folder) is reached through
// a descriptor of its folder, kept in `folder` while the address is used: /proc/self/fd/N/<name> leads the kernel
// to the same file.
bool FillAddress(const std::string& path, sockaddr_un* address, Fd* folder) {
    *address = sockaddr_un{};
    address->sun_family = AF_UNIX;
    std::string reach = path;
    size_t slash = path.rfind('/');
    if (path.size() >= sizeof(address->sun_path) && slash != std::string::npos && slash > 0) {
        *folder = Fd(open(path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder->valid()) return false;
        reach = "/proc/self/fd/" + std::to_string(folder->get()) + path.substr(slash);
    }
    if (path.empty() || reach.size() >= sizeof(address->sun_path)) return false;
    std::memcpy(address->sun_path, reach.c_str(), reach.size() + 1);
    return true;
}

// Whether the process at the other end runs as our user, as the kernel recorded at connect or listen time.
bool PeerIsUs(int fd) {
    ucred cred{};
    socklen_t length = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && length == sizeof cred &&
           cred.uid == geteuid();
}

// A connected client socket whose peer is our user, connecting and every later call bounded by `timeoutMs`.
Fd ConnectTo(const std::string& path, int timeoutMs, int* error) {
    sockaddr_un address;
    Fd folder;
    *error = ENAMETOOLONG;
    if (!FillAddress(path, &address, &folder)) return Fd();
    Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    *error = errno;
    if (!fd.valid()) return Fd();
    timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
    setsockopt(fd.get(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);  // a Unix connect waits this long
    setsockopt(fd.get(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    if (connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        *error = errno;
        return Fd();
    }
    *error = EPERM;
    if (!PeerIsUs(fd.get())) return Fd();
    *error = 0;
    return fd;
}

// Binds and listens at `path`. Whatever sits there already is replaced only when it is a socket that nobody
// listens on (left behind by an instance that was killed); a live listener keeps its place.
Fd BindListening(const std::string& path) {
    sockaddr_un address;
    Fd folder;
    if (!FillAddress(path, &address, &folder)) return Fd();
    for (int attempt = 0; attempt < 3; ++attempt) {
        Fd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
        if (!fd.valid()) return Fd();
        if (bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            if (listen(fd.get(), 8) == 0) return fd;
            unlink(path.c_str());
            return Fd();
        }
        if (errno != EADDRINUSE) return Fd();
        struct stat st {};
        if (lstat(path.c_str(), &st) != 0) continue;
        if (!S_ISSOCK(st.st_mode)) return Fd();
        int error = 0;
        Fd probe = ConnectTo(path, kInstanceClientTimeoutMs, &error);
        if (probe.valid() || error != ECONNREFUSED) return Fd();
        unlink(path.c_str());
    }
    return Fd();
}

bool SameFile(const std::string& path, dev_t device, ino_t inode) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

// The listener of the running instance, served from the main loop's wait (a WaitSource): with no peer it adds
// only its socket and no time limit; each accepted peer has until its deadline to send the request, so a silent
// one is dropped then and holds up nobody in the meantime. At the peer limit the oldest peer makes room for
// the newest; when accept() fails for want of descriptors or memory the socket rests a while, since the
// connection left waiting would make every wait return at once.
class Listener {
public:
    static std::unique_ptr<Listener> Start(const std::u16string& className) {
        std::string path = InstanceSocketPath(className);
        Fd socket = BindListening(path);
        if (!socket.valid()) {
            if (TraceEnabled()) std::fprintf(stderr, "pendrall: no single-instance socket at %s\n", path.c_str());
            return nullptr;
        }
        struct stat st {};
        lstat(path.c_str(), &st);
        auto listener = std::make_unique<Listener>(className, path, std::move(socket), st);
        if (listener->trace_) std::fprintf(stderr, "pendrall: listening for other instances\n");
        return listener;
    }

    Listener(const std::u16string& className, const std::string& path, Fd socket, const struct stat& st)
        : className_(className),
          path_(path),
          listen_(std::move(socket)),
          device_(st.st_dev),
          inode_(st.st_ino),
          trace_(TraceEnabled()) {
        peers_.reserve(kInstanceMaxPeers);  // the wait never allocates
    }

    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;
    ~Listener() {
        peers_.clear();
        listen_.reset();
        // Only our own file: after a replacement the path may belong to a newer listener.
        if (SameFile(path_, device_, inode_)) unlink(path_.c_str());
    }

    const std::u16string& className() const { return className_; }

    void Prepare(WaitList& list) {
        listenIndex_ = -1;
        prepared_ = true;
        // Most waits have no peer and no rest: nothing to time, so the clock is not read.
        if (peers_.empty() && !resting_) {
            listenIndex_ = list.Add(listen_.get());
            return;
        }
        auto now = Clock::now();
        resting_ = now < restUntil_;
        if (!resting_)
            listenIndex_ = list.Add(listen_.get());
        else
            list.Narrow(MillisecondsUntil(restUntil_, now));
        for (Peer& p : peers_) {
            p.index = list.Add(p.fd.get());
            list.Narrow(MillisecondsUntil(p.deadline, now));
        }
    }

    void Dispatch(const WaitList& list) {
        if (!prepared_) return;  // prepared for a listener this one replaced
        prepared_ = false;
        bool knocked = listenIndex_ >= 0 && list.at(listenIndex_).readable;
        if (peers_.empty() && !knocked) return;
        auto now = Clock::now();
        for (Peer& p : peers_) {
            bool readable = p.index >= 0 && list.at(p.index).readable;
            if (readable ? Serve(p) : now >= p.deadline) p.fd.reset();
        }
        std::erase_if(peers_, [](const Peer& p) { return !p.fd.valid(); });
        if (listenIndex_ >= 0 && list.at(listenIndex_).readable) Accept(now);
    }

private:
    // Room past the longest request, so that a longer one shows as such.
    static constexpr size_t kMaxRequest = 64 + kInstanceMaxToken;
    static constexpr auto kFirstRest = std::chrono::milliseconds(50);
    static constexpr auto kLongestRest = std::chrono::milliseconds(2000);

    struct Peer {
        Fd fd;
        Clock::time_point deadline;
        std::array<uint8_t, kMaxRequest> data{};
        size_t size = 0;
        int index = -1;  // in the wait list of the current wait
    };

    static int MillisecondsUntil(Clock::time_point then, Clock::time_point now) {
        auto wait = std::chrono::ceil<std::chrono::milliseconds>(then - now).count();
        return int(std::clamp<decltype(wait)>(wait, 0, 0x7FFFFFFF));
    }

    void DropOldestPeer() {
        if (peers_.empty()) return;
        // Peers join at the back, so the front one has waited longest and has not sent its request yet.
        peers_.erase(peers_.begin());
    }

    void Accept(Clock::time_point now) {
        if (peers_.size() >= kInstanceMaxPeers) DropOldestPeer();
        Fd fd(accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        if (!fd.valid() && (errno == EMFILE || errno == ENFILE) && !peers_.empty()) {
            DropOldestPeer();  // a descriptor of our own is the one sure to be freed
            fd = Fd(accept4(listen_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
        }
        if (!fd.valid()) {
            // The peer went away meanwhile, or a signal came: the next wait tells. Anything else leaves the
            // connection waiting, and the socket rests, longer after each failure in a row.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR || errno == ECONNABORTED) return;
            rest_ = rest_.count() ? std::min<Clock::duration>(rest_ * 2, kLongestRest) : Clock::duration(kFirstRest);
            restUntil_ = now + rest_;
            resting_ = true;
            if (trace_) std::fprintf(stderr, "pendrall: cannot accept another instance: %s\n", std::strerror(errno));
            return;
        }
        rest_ = Clock::duration::zero();
        if (!PeerIsUs(fd.get())) return;
        int ms = g_readTimeoutMs.load();
        Peer peer;
        peer.fd = std::move(fd);
        peer.deadline = now + std::chrono::milliseconds(ms > 0 ? ms : kInstanceReadTimeoutMs);
        peers_.push_back(std::move(peer));
    }

    // Reads what the peer has sent; true when the peer is done with (answered or dropped).
    bool Serve(Peer& peer) {
        ssize_t n = recv(peer.fd.get(), peer.data.data() + peer.size, peer.data.size() - peer.size, 0);
        if (n < 0) return errno != EAGAIN && errno != EINTR;
        bool ended = n == 0;
        bool lineEnd = std::memchr(peer.data.data() + peer.size, '\n', size_t(n)) != nullptr;
        peer.size += size_t(n);
        if (!ended && !lineEnd && peer.size < peer.data.size()) return false;
        InstanceActivation activation;
        if (ParseInstanceRequest(std::span(peer.data.data(), peer.size), &activation)) {
            {
                std::lock_guard lock(g_activationLock);
                g_activation = std::move(activation);
            }
            // The raise is on its way before the peer hears "OK".
            if (auto handler = g_raiseHandler.load()) handler();
            else if (auto raise = g_raise.load()) raise();
            if (trace_) std::fprintf(stderr, "pendrall: raised by another instance\n");
            send(peer.fd.get(), kInstanceReply.data(), kInstanceReply.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        }
        return true;
    }

    std::u16string className_;
    std::string path_;
    Fd listen_;
    dev_t device_;
    ino_t inode_;
    bool trace_;
    std::vector<Peer> peers_;
    int listenIndex_ = -1;
    bool prepared_ = false;
    Clock::duration rest_{};
    Clock::time_point restUntil_{};
    bool resting_ = false;  // restUntil_ may lie ahead
};

// The listener may be replaced or stopped from another thread than the one that waits (tests do that).
std::mutex g_listenerLock;
std::unique_ptr<Listener> g_listener;

void PrepareListener(WaitList& list) {
    std::lock_guard lock(g_listenerLock);
    if (g_listener) g_listener->Prepare(list);
}

void DispatchListener(const WaitList& list) {
    std::lock_guard lock(g_listenerLock);
    if (g_listener) g_listener->Dispatch(list);
}

const WaitSource kListenerSource{PrepareListener, DispatchListener};

// Proxies are odd values, which no handle table hands out; each names the class it was found for.
constexpr uintptr_t kProxyBase = 0x7F5E0001;
constexpr size_t kProxySlots = 8;
std::mutex g_proxyLock;
std::array<std::u16string, kProxySlots> g_proxyNames;
size_t g_proxiesMade = 0;

HWND ProxyFor(const std::u16string& className) {
    std::lock_guard lock(g_proxyLock);
    size_t used = std::min(g_proxiesMade, kProxySlots);
    size_t slot = std::find(g_proxyNames.begin(), g_proxyNames.begin() + used, className) - g_proxyNames.begin();
    if (slot == used) {
        slot = g_proxiesMade++ % kProxySlots;
        g_proxyNames[slot] = className;
    }
    return reinterpret_cast<HWND>(kProxyBase + 2 * slot);
}

bool ProxyClass(HWND window, std::u16string* className) {
    uintptr_t value = reinterpret_cast<uintptr_t>(window);
    if (value < kProxyBase || (value - kProxyBase) % 2 != 0) return false;
    size_t slot = (value - kProxyBase) / 2;
    std::lock_guard lock(g_proxyLock);
    if (slot >= std::min(g_proxiesMade, kProxySlots)) return false;
    if (className) *className = g_proxyNames[slot];
    return true;
}

// Reads until a line end, end of stream or the deadline; at most `limit` bytes.
std::string ReadReply(int fd, Clock::time_point deadline, size_t limit) {
    std::string reply;
    char buffer[16];
    while (reply.size() < limit && reply.find('\n') == std::string::npos) {
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) break;
        pollfd p{fd, POLLIN, 0};
        int ready = poll(&p, 1, int(left));
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) break;
        ssize_t n = recv(fd, buffer, std::min(sizeof buffer, limit - reply.size()), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        reply.append(buffer, size_t(n));
    }
    return reply;
}

}  // namespace

bool ParseInstanceRequest(std::span<const uint8_t> bytes, InstanceActivation* activation) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text == kInstanceRequest) {
        if (activation) *activation = InstanceActivation{};
        return true;
    }
    const std::string_view head = kInstanceRequest.substr(0, kInstanceRequest.size() - 1);  // before its line end
    if (!text.starts_with(head) || !text.ends_with('\n')) return false;
    std::string_view field = text.substr(head.size(), text.size() - head.size() - 1);
    InstanceActivation found;
    if (field.starts_with(kActivationTokenField)) {
        found.kind = InstanceActivation::XdgActivation;
        field.remove_prefix(kActivationTokenField.size());
    } else if (field.starts_with(kStartupIdField)) {
        found.kind = InstanceActivation::StartupId;
        field.remove_prefix(kStartupIdField.size());
    } else {
        return false;
    }
    if (!WellFormedToken(field)) return false;
    found.token = std::string(field);
    if (activation) *activation = std::move(found);
    return true;
}

std::string InstanceRequestFor(const char* xdgActivationToken, const char* desktopStartupId) {
    const std::string_view head = kInstanceRequest.substr(0, kInstanceRequest.size() - 1);
    if (xdgActivationToken && WellFormedToken(xdgActivationToken))
        return std::string(head) + std::string(kActivationTokenField) + xdgActivationToken + "\n";
    if (desktopStartupId && WellFormedToken(desktopStartupId))
        return std::string(head) + std::string(kStartupIdField) + desktopStartupId + "\n";
    return std::string(kInstanceRequest);
}

InstanceActivation InstanceTakeActivation() {
    std::lock_guard lock(g_activationLock);
    return std::exchange(g_activation, InstanceActivation{});
}

std::string InstanceSocketPath(const std::u16string& className) {
    constexpr size_t kPathRoom = sizeof(sockaddr_un::sun_path) - 1;  // the terminator needs its byte
    constexpr size_t kNameRoom = 32;  // a short class name as it is, a long one as its prefix and hash
    std::string folder = RuntimeFolder();
    if (folder.empty()) return {};
    // A socket address holds 107 bytes: in a folder too deep for that, the name keeps to kNameRoom and the
    // address goes through the folder's descriptor (FillAddress).
    size_t room = folder.size() + 1 + kNameRoom <= kPathRoom ? kPathRoom - folder.size() - 1 : kNameRoom;
    std::string file = SafeFileName(className, ".sock", room);
    return file.empty() ? std::string() : folder + "/" + file;
}

void InstanceListen(const std::u16string& className, void (*raise)()) {
    if (raise) g_raise.store(raise);
    {
        std::lock_guard lock(g_listenerLock);
        if (g_listener && g_listener->className() == className) return;
        g_listener.reset();
        g_listener = Listener::Start(className);
        if (!g_listener) return;
    }
    WaitSourceAdd(&kListenerSource);
}

void InstanceStop() {
    WaitSourceRemove(&kListenerSource);
    std::lock_guard lock(g_listenerLock);
    g_listener.reset();
}

HWND InstanceFindRemote(const std::u16string& className) {
    int error = 0;
    Fd fd = ConnectTo(InstanceSocketPath(className), kInstanceClientTimeoutMs, &error);
    return fd.valid() ? ProxyFor(className) : nullptr;
}

bool InstanceIsRemote(HWND window) { return ProxyClass(window, nullptr); }

bool InstanceRaiseRemote(HWND proxy) {
    std::u16string className;
    if (!ProxyClass(proxy, &className)) return false;
    auto deadline = Clock::now() + std::chrono::milliseconds(kInstanceClientTimeoutMs);
    int error = 0;
    Fd fd = ConnectTo(InstanceSocketPath(className), kInstanceClientTimeoutMs, &error);
    if (!fd.valid()) return false;
    // The launcher's token of this start lets the running window take the focus in its stead.
    const std::string request =
        InstanceRequestFor(HostSetting("XDG_ACTIVATION_TOKEN"), HostSetting("DESKTOP_STARTUP_ID"));
    if (send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) != ssize_t(request.size())) return false;
    return ReadReply(fd.get(), deadline, 8) == kInstanceReply;
}

void SetInstanceRaiseHandlerForTest(void (*handler)()) { g_raiseHandler.store(handler); }

void SetInstanceReadTimeoutForTest(int milliseconds) { g_readTimeoutMs.store(milliseconds); }

}  // namespace plat
