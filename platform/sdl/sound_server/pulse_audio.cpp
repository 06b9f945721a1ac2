// SPDX-License-Identifier: MIT
// The sound server's client. Nothing here blocks: connecting, making the stream and every write are answered
// through the main loop's wait (pulse_loop.h), so a tap only hands the server the click's samples and lets the
// stream run. The samples are written ahead in one go at the start of a sound, up to the stream's target
// length, so that a click starts within one server period; a longer sound is fed as the server asks. A server
// that goes away (restarted after an update, or crashed) is looked for again from the loop once a minute, and
// the sounds go back to it once it answers; SDL's audio plays them meanwhile.
#include "sound_server/pulse_audio.h"

#include "kernel/host.h"
#include "sound_server/pulse_loop.h"

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <sys/time.h>

namespace plat {

namespace {

// The stream's target length, which the server keeps its latency near. Shorter starts a sound sooner but makes
// the server run in shorter periods while it plays: at 20 ms a click cost PipeWire 43 ms of CPU, at 60 ms about
// 6. A sound's start writes ahead up to kAheadMs (a whole click), which the server takes beyond the target.
constexpr int kTargetMs = 60;
constexpr int kAheadMs = 60;
// Samples are rendered in pieces of this length, so that the silence after a sound's end is never sent.
constexpr int kPieceMs = 10;
// How long after the server was lost (or found missing) it is looked for again.
constexpr pa_usec_t kRetryUs = 60 * PA_USEC_PER_SEC;

pa_context* g_context = nullptr;
pa_stream* g_stream = nullptr;
bool g_failed = false;  // the server does not answer: the sounds go through SDL until it answers again
pa_time_event* g_retry = nullptr;
bool g_streamReady = false;
bool g_playing = false;  // uncorked: a sound plays or may start
bool g_drained = true;   // the sound has been written to its end
bool g_holds = false;    // samples were written since the last flush: the server may still hold some
AudioFormat g_format{};
AudioRender g_render = nullptr;
void (*g_lost)() = nullptr;

size_t FrameBytes() { return sizeof(int16_t); }

// Writes up to `bytes` of the sound, piece by piece, stopping at its end. The first piece goes where the
// server reads now (`seek`), the rest after it.
void Fill(size_t bytes, pa_seek_mode_t seek) {
    size_t piece = size_t(g_format.rate) * kPieceMs / 1000 * FrameBytes();
    while (bytes > 0 && !g_drained) {
        size_t want = std::min(bytes, piece);
        void* data = nullptr;
        size_t got = want;
        if (pa_stream_begin_write(g_stream, &data, &got) < 0 || !data || got < FrameBytes()) return;
        got -= got % FrameBytes();
        bool sound = g_render(static_cast<int16_t*>(data), int(got / FrameBytes()));
        if (!sound) {
            pa_stream_cancel_write(g_stream);
            g_drained = true;
            return;
        }
        if (pa_stream_write(g_stream, data, got, nullptr, 0, seek) < 0) return;
        g_holds = true;
        seek = PA_SEEK_RELATIVE;
        bytes -= std::min(bytes, got);
    }
}

size_t TargetBytes() { return size_t(g_format.rate) * kTargetMs / 1000 * FrameBytes(); }
size_t AheadBytes() { return size_t(g_format.rate) * kAheadMs / 1000 * FrameBytes(); }

void Cork(bool corked) {
    if (pa_operation* op = pa_stream_cork(g_stream, corked ? 1 : 0, nullptr, nullptr)) pa_operation_unref(op);
}

void OnRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void*);

// The next look for the server, a minute from now; one at a time.
void RetryLater() {
    if (g_retry) return;
    pa_mainloop_api* api = PulseLoopApi();
    timeval due{};
    gettimeofday(&due, nullptr);  // the loop measures a wall-clock time from now
    pa_timeval_add(&due, kRetryUs);
    g_retry = api->time_new(api, &due, OnRetry, nullptr);
}

// Called from libpulse's callbacks (for the stream and the context, perhaps both for one loss): the stream and
// context stay until the retry, outside those callbacks, lets them go.
void Lose() {
    RetryLater();
    if (g_failed) return;  // said already, or a retry that found no server
    bool wasPlaying = g_playing;
    g_failed = true;
    g_playing = false;
    g_streamReady = false;
    if (HostTraceEnabled())
        std::fprintf(stderr, "pendrall: the sound server does not answer (%s); SDL's audio plays instead\n",
                     g_context ? pa_strerror(pa_context_errno(g_context)) : "no connection");
    if (wasPlaying && g_lost) g_lost();
}

void OnWrite(pa_stream*, size_t bytes, void*) {
    if (g_playing && g_streamReady) Fill(bytes, PA_SEEK_RELATIVE);
}

void OnStreamState(pa_stream* stream, void*) {
    switch (pa_stream_get_state(stream)) {
    case PA_STREAM_READY:
        if (g_failed && HostTraceEnabled()) std::fprintf(stderr, "pendrall: the sound server answers again\n");
        g_failed = false;
        g_streamReady = true;
        if (g_playing) {
            Cork(false);
            Fill(AheadBytes(), PA_SEEK_RELATIVE_ON_READ);
        }
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        Lose();
        break;
    default:
        break;
    }
}

void MakeStream() {
    pa_sample_spec spec{PA_SAMPLE_S16NE, uint32_t(g_format.rate), 1};
    g_stream = pa_stream_new(g_context, "Pendrall", &spec, nullptr);
    if (!g_stream) {
        Lose();
        return;
    }
    pa_stream_set_state_callback(g_stream, OnStreamState, nullptr);
    pa_stream_set_write_callback(g_stream, OnWrite, nullptr);
    uint32_t target = uint32_t(TargetBytes());
    // Playback starts with the first frame written (a click is written whole before the stream runs), and the
    // server keeps the latency near the target rather than its default of two seconds.
    pa_buffer_attr attr{uint32_t(-1), target, uint32_t(FrameBytes()), uint32_t(-1), uint32_t(-1)};
    auto flags = pa_stream_flags_t(PA_STREAM_START_CORKED | PA_STREAM_ADJUST_LATENCY);
    if (pa_stream_connect_playback(g_stream, nullptr, &attr, flags, nullptr, nullptr) < 0) Lose();
}

void OnContextState(pa_context* context, void*) {
    switch (pa_context_get_state(context)) {
    case PA_CONTEXT_READY:
        if (!g_stream) MakeStream();
        break;
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        Lose();
        break;
    default:
        break;
    }
}

bool Connect() {
    g_context = pa_context_new(PulseLoopApi(), "Pendrall");
    if (!g_context) return false;
    pa_context_set_state_callback(g_context, OnContextState, nullptr);
    return pa_context_connect(g_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0;
}

// Lets the stream and the connection go, quietly.
void Forget() {
    g_streamReady = false;
    if (g_stream) {
        pa_stream_set_state_callback(g_stream, nullptr, nullptr);
        pa_stream_set_write_callback(g_stream, nullptr, nullptr);
        pa_stream_disconnect(g_stream);
        pa_stream_unref(g_stream);
        g_stream = nullptr;
    }
    if (g_context) {
        pa_context_set_state_callback(g_context, nullptr, nullptr);
        pa_context_disconnect(g_context);
        pa_context_unref(g_context);
        g_context = nullptr;
    }
}

// A minute after the loss: the old connection goes and a new one is tried. The sounds keep going through SDL
// until its stream is ready; a server still missing is looked for again a minute later.
void OnRetry(pa_mainloop_api* api, pa_time_event* event, const timeval*, void*) {
    api->time_free(event);
    g_retry = nullptr;
    Forget();
    g_holds = false;
    g_drained = true;
    if (!Connect()) Lose();
}

}  // namespace

bool PulseWanted() {
    if (g_failed) return false;
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    return !driver || !*driver || std::strcmp(driver, "pulseaudio") == 0 || std::strcmp(driver, "pipewire") == 0;
}

bool PulseOpen(const AudioFormat& format, AudioRender render, void (*lost)()) {
    if (!PulseWanted()) return false;
    g_format = format;
    g_render = render;
    g_lost = lost;
    if (!g_context && !Connect()) {
        Lose();
        return false;
    }
    g_playing = true;
    g_drained = true;
    if (g_streamReady) Cork(false);
    return true;
}

void PulseStarted() {
    if (!g_playing) return;
    g_drained = false;
    if (!g_streamReady) return;  // written when the stream is ready
    bool cutOff = g_holds;
    if (cutOff)
        if (pa_operation* op = pa_stream_flush(g_stream, nullptr, nullptr)) pa_operation_unref(op);
    g_holds = false;
    Fill(AheadBytes(), cutOff ? PA_SEEK_RELATIVE : PA_SEEK_RELATIVE_ON_READ);
}

// The server has played out what it held: the stream corks unless a new sound came meanwhile.
void OnDrained(pa_stream*, int, void*) {
    if (!g_playing && g_streamReady) Cork(true);
}

void PulseClose() {
    if (!g_playing) return;
    g_playing = false;
    g_drained = true;
    if (!g_streamReady) return;
    if (!g_holds) {
        Cork(true);
        return;
    }
    // The server plays behind what it was given by its latency: corked only once it has played it all.
    g_holds = false;
    if (pa_operation* op = pa_stream_drain(g_stream, OnDrained, nullptr))
        pa_operation_unref(op);
    else
        Cork(true);
}

void PulseShutdown() {
    g_playing = false;
    if (g_retry) {
        PulseLoopApi()->time_free(g_retry);
        g_retry = nullptr;
    }
    Forget();
}

}  // namespace plat
