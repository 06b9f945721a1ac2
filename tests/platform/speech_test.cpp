// SPDX-License-Identifier: MIT
// SpeakTextW against a stand-in service on a socket the test holds: what goes over the wire, one command at a
// time; a service that never answers is dropped and tried again only after a minute; no call ever waits.
#include <gtest/gtest.h>

#include <win/platform.h>

#include "kernel/tick_source.h"
#include "kernel/wait_sources.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Listens on a Unix socket and plays the speech service's side of the wire by hand. Client and
// service share the test's thread, so both sockets are non-blocking, and a test alternates
// WaitSourcesServe, which gives the client its turn, with Lines and Answer. Accept has to succeed
// before either of those, because client_ stays -1 until then.
class Service {
public:
    Service() {
        path_ = (fs::temp_directory_path() / ("pendrall-speech-" + std::to_string(getpid()) + ".sock")).string();
        // bind fails if the name already exists, as it would after a crashed run with the same
        // process id.
        unlink(path_.c_str());
        listener_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // copy writes no terminator; the zeroed address and the byte held back keep the path
        // terminated.
        path_.copy(address.sun_path, sizeof address.sun_path - 1);
        EXPECT_EQ(bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        EXPECT_EQ(listen(listener_, 4), 0);
        // Set only once the socket listens, and with overwrite on, so each test replaces the
        // address the one before it left.
        setenv("SPEECHD_ADDRESS", ("unix_socket:" + path_).c_str(), 1);
    }
    ~Service() {
        // SpeakTextW takes no connection handle, so the client is closed here, before its socket
        // goes and another test builds its own Service.
        SpeechClose();
        if (client_ >= 0) close(client_);
        close(listener_);
        unlink(path_.c_str());
    }
    // Takes a waiting connection; false when none came.
    bool Accept() {
        int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK);
        if (fd < 0) return false;
        if (client_ >= 0) close(client_);
        client_ = fd;
        return true;
    }
    // The lines the client sent since the last call.
    std::vector<std::string> Lines() {
        char buffer[1024];
        ssize_t n;
        while ((n = recv(client_, buffer, sizeof buffer, 0)) > 0) pending_.append(buffer, size_t(n));
        // recv gives 0 only when the client has closed; an open but idle connection gives -1.
        closed_ = n == 0;
        std::vector<std::string> lines;
        size_t end;
        // Only whole lines are handed out: after "SPEAK\r\nfir" the caller gets "SPEAK", and "fir"
        // waits in pending_ for its end.
        while ((end = pending_.find("\r\n")) != std::string::npos) {
            lines.push_back(pending_.substr(0, end));
            pending_.erase(0, end + 2);
        }
        return lines;
    }
    // Without MSG_NOSIGNAL, answering a client that has hung up would kill the test process with
    // SIGPIPE.
    void Answer(const std::string& line) { send(client_, (line + "\r\n").data(), line.size() + 2, MSG_NOSIGNAL); }
    bool closed() const { return closed_; }

private:
    std::string path_;
    int listener_ = -1;
    int client_ = -1;
    std::string pending_;
    bool closed_ = false;
};

// Plays the service for a few rounds of the client's wait: answers each line as the service would.
std::vector<std::string> Converse(Service& service, int rounds) {
    std::vector<std::string> all;
    // Between SPEAK and the lone "." lines are message text and get no reply of their own.
    bool inText = false;
    for (int i = 0; i < rounds; ++i) {
        plat::WaitSourcesServe(0);
        for (const std::string& line : service.Lines()) {
            all.push_back(line);
            if (inText) {
                if (line == ".") {
                    inText = false;
                    // The hyphen marks a reply that continues; only the line with a space after
                    // the code ends it.
                    service.Answer("225-1");
                    service.Answer("225 OK MESSAGE QUEUED");
                }
            } else if (line == "SPEAK") {
                inText = true;
                service.Answer("230 OK RECEIVING DATA");
            } else {
                service.Answer("208 OK");
            }
        }
    }
    return all;
}

TEST(Speech, OneCommandAtATimeAndTheTextAsOneSafeLine) {
    plat::ClockUseManual(1'000'000);
    Service service;
    // The text covers two hazards: a leading dot, which goes out doubled so it can't pass for the
    // end mark, and a newline, which becomes a space. SPEAK_PURGE accounts for the CANCEL SELF
    // before SPEAK.
    ASSERT_TRUE(SpeakTextW(u".Side A,\n4 minutes", SPEAK_PURGE));
    ASSERT_TRUE(service.Accept());
    // Before any answer only the first command is on the wire.
    plat::WaitSourcesServe(0);
    std::vector<std::string> first = service.Lines();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0], "SET SELF CLIENT_NAME user:pendrall:clock");
    service.Answer("208 OK CLIENT NAME SET");
    std::vector<std::string> rest = Converse(service, 12);
    const std::vector<std::string> expected = {"SET SELF PRIORITY message", "SET SELF LANGUAGE en", "CANCEL SELF",
                                               "SPEAK", "..Side A, 4 minutes", "."};
    EXPECT_EQ(rest, expected);
    plat::ClockUseReal();
}

TEST(Speech, ARefusedSpeakSendsNoTextAndTheNextOneGoesOn) {
    plat::ClockUseManual(1'000'000);
    Service service;
    ASSERT_TRUE(SpeakTextW(u"first", 0));
    ASSERT_TRUE(service.Accept());
    std::vector<std::string> seen;
    for (int i = 0; i < 12; ++i) {
        plat::WaitSourcesServe(0);
        for (const std::string& line : service.Lines()) {
            seen.push_back(line);
            // Three SET lines come first, so the first SPEAK makes seen.size() 4 and is refused;
            // the repeat makes it 5 and is accepted.
            if (line == "SPEAK" && seen.size() < 5) {
                service.Answer("401 ERR NOT YET");
                SpeakTextW(u"second", 0);
            } else if (line == "SPEAK") {
                service.Answer("230 OK RECEIVING DATA");
            } else if (line == ".") {
                service.Answer("225 OK MESSAGE QUEUED");
            } else if (line.rfind("SET", 0) == 0) {
                service.Answer("208 OK");
            }
        }
    }
    // "first" is absent: its text is dropped with the refusal, and the SETs aren't sent again for
    // "second".
    const std::vector<std::string> expected = {"SET SELF CLIENT_NAME user:pendrall:clock", "SET SELF PRIORITY message",
                                               "SET SELF LANGUAGE en", "SPEAK", "SPEAK", "second", "."};
    EXPECT_EQ(seen, expected);
    plat::ClockUseReal();
}

TEST(Speech, AServiceThatNeverAnswersIsDroppedAndTriedAgainOnlyAfterAMinute) {
    plat::ClockUseManual(1'000'000);
    Service service;
    ASSERT_TRUE(SpeakTextW(u"one", 0));
    ASSERT_TRUE(service.Accept());
    // Texts queue without waiting for the silent service, up to a bound.
    int queued = 0;
    for (int i = 0; i < 40; ++i) queued += SpeakTextW(u"more", 0) ? 1 : 0;
    // The exact bound is left open: any count from 1 to 39 passes.
    EXPECT_GT(queued, 0);
    EXPECT_LT(queued, 40);
    plat::WaitSourcesServe(0);
    plat::ClockAdvance(10'001);
    plat::WaitSourcesServe(0);
    // Called for its side effect: it drains what was sent and then updates closed_.
    service.Lines();
    EXPECT_TRUE(service.closed());
    // Within the minute of the last try nothing connects.
    plat::ClockAdvance(40'000);
    // The try was at 1'000'000 and the clock now reads 1'050'001, still inside the minute; the
    // next advance makes it 1'070'001, past it.
    EXPECT_FALSE(SpeakTextW(u"late", 0));
    // Shows that no connection was even attempted, not merely that the call returned false.
    EXPECT_FALSE(service.Accept());
    plat::ClockAdvance(20'000);
    EXPECT_TRUE(SpeakTextW(u"again", 0));
    EXPECT_TRUE(service.Accept());
    plat::ClockUseReal();
}

TEST(Speech, WithoutAServiceNothingIsQueued) {
    plat::ClockUseManual(1'000'000);
    // The directory doesn't exist, so there is nothing to connect to and the call has to report
    // failure at once.
    setenv("SPEECHD_ADDRESS", "unix_socket:/nonexistent/pendrall/speechd.sock", 1);
    EXPECT_FALSE(SpeakTextW(u"nobody hears this", 0));
    EXPECT_FALSE(SpeechServiceReady());
    setenv("SPEECHD_ADDRESS", "inet_socket:127.0.0.1:6560", 1);
    EXPECT_FALSE(SpeechServiceReady());
    plat::ClockUseReal();
}

}  // namespace
