// SPDX-License-Identifier: MIT
// The single-instance socket: how a second start of the program finds the running one and raises its window.
// A per-user Unix stream socket `<runtime folder>/<safe class name>.sock` in the 0700 runtime folder; both ends
// check the other's user with SO_PEERCRED. The one request understood is kInstanceRequest, alone or with the
// launcher's activation token of the second start before its line end (" XDG_ACTIVATION_TOKEN=<token>" or
// " DESKTOP_STARTUP_ID=<id>", printable ASCII without spaces, at most kInstanceMaxToken bytes), answered with
// kInstanceReply; anything else is dropped unanswered.
#pragma once

#include <win/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace plat {

inline constexpr std::string_view kInstanceRequest = "PENDRALL RAISE 1\n";
inline constexpr std::string_view kInstanceReply = "OK\n";
inline constexpr size_t kInstanceMaxToken = 255;

// The launcher's token a raise request carried: an xdg-activation token, or a startup notification's id.
struct InstanceActivation {
    enum Kind { None, XdgActivation, StartupId } kind = None;
    std::string token;
};

// How long the listener waits for a connected peer's request, and a client for the connection and reply.
inline constexpr int kInstanceReadTimeoutMs = 500;
inline constexpr int kInstanceClientTimeoutMs = 1000;

// Connected peers served at once; a newer one makes the oldest give way.
inline constexpr size_t kInstanceMaxPeers = 8;

// Starts answering raise requests for `className`: the socket and its peers join the main loop's wait (a
// WaitSource, kernel/wait_sources.h), so no thread of its own sleeps beside it.
// Again with the same name does nothing; another name replaces the listener. A stale socket file (nobody
// listening) is replaced; a live one of another process is left alone. Quietly nothing when no socket can be
// made. With PENDRALL_TRACE=1, notes on stderr when it listens and when it is raised. `raise` (from the window
// manager, which raises the main window) is what a request calls from then on; null keeps the one given before.
void InstanceListen(const std::u16string& className, void (*raise)() = nullptr);
// Stops the listener: its peers and socket are closed and its file removed. Harmless when idle.
void InstanceStop();

// A proxy for the main window of another running instance of `className` of this user, or null when none
// answers. The proxy is no window handle of this process (WindowGet never accepts it).
HWND InstanceFindRemote(const std::u16string& className);
// Whether `window` is a proxy made by InstanceFindRemote.
bool InstanceIsRemote(HWND window);
// Asks the instance behind `proxy` to raise its window; true once it has answered kInstanceReply.
bool InstanceRaiseRemote(HWND proxy);

// The listener's parser, pure for fuzzing: true only for exactly kInstanceRequest, or that request carrying one
// well-formed token, which goes to `activation` when given.
bool ParseInstanceRequest(std::span<const uint8_t> bytes, InstanceActivation* activation = nullptr);
// The request a second start sends: with the token of its environment (XDG_ACTIVATION_TOKEN, else
// DESKTOP_STARTUP_ID) where it is well-formed, plain otherwise.
std::string InstanceRequestFor(const char* xdgActivationToken, const char* desktopStartupId);
// The token the last raise request carried, once (the window's raise takes it); empty kind when none came.
InstanceActivation InstanceTakeActivation();
// The socket file for `className` in the runtime folder (a folder too deep for a socket address is reached
// through its descriptor); empty when there is no safe runtime folder.
std::string InstanceSocketPath(const std::u16string& className);

// Test hooks, taking effect at once: a function the listener calls instead of the one InstanceListen was
// given (null restores it), and the time it waits for a request (0 restores kInstanceReadTimeoutMs) from peers
// accepted later.
void SetInstanceRaiseHandlerForTest(void (*handler)());
void SetInstanceReadTimeoutForTest(int milliseconds);

}  // namespace plat
