// SPDX-License-Identifier: MIT
// PlaySoundW: from a resource name or device path to a decoded sound, one voice at a time, and the audio
// device open only while sounds play. The platform plays one waveform at a time: a new sound cuts off the
// sound still playing, and a null name stops it.
#include "sound/sound.h"

#include "sound/builtin_sounds.h"
#include "kernel/tick_source.h"
#include "kernel/device_path.h"
#include "formats/utf.h"
#include "kernel/host.h"
#include "kernel/module.h"
#include "kernel/wait_sources.h"
#include "backend.h"
#include "sound/sound_mix.h"
#include "formats/wav.h"

#include <win/sound.h>

#include <win/user.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr DWORD kResourceBit = kSoundResourceBit;
constexpr size_t kMaxFileBytes = 16u << 20;

// A decoded sound, found again by the address and size of the bytes it came from (resource data and the
// built-in sounds stay in place for the life of their module or of the process).
struct CachedSound {
    const uint8_t* bytes;
    size_t size;
    std::vector<int16_t> samples;
};

// Main thread only.
std::vector<CachedSound> g_cache;
std::vector<int16_t> g_fileSound;  // the file played last; files are read afresh at every request
bool g_open = false;
bool g_openPending = false;  // a sound waits for the device to open after the current message
UINT_PTR g_idleTimer = 0;
uint64_t g_idleDue = 0;  // platform clock: when the timer fires next
uint64_t g_soundEnds = 0;  // platform clock: when the sound started last ends; UINT64_MAX while one loops
size_t g_lastFrames = 0;

// Shared with the audio thread, under g_mix.
std::mutex g_mix;
std::condition_variable g_mixChanged;
Voice g_voice;
uint64_t g_started = 0;   // sounds started so far
uint64_t g_finished = 0;  // the number of the last sound that played to its end
SteadyClock::time_point g_requestedAt;
int64_t g_firstSamplesNs = -1;  // from the request to the device's first take of the sound; -1 until then

bool Render(int16_t* out, int count) {
    std::lock_guard lock(g_mix);
    bool sounding = g_voice.data != nullptr;
    bool first = sounding && g_firstSamplesNs < 0;
    if (first)
        g_firstSamplesNs =
            std::chrono::duration_cast<std::chrono::nanoseconds>(SteadyClock::now() - g_requestedAt).count();
    bool ended = MixInto(g_voice, out, size_t(count));
    if (ended) g_finished = g_started;
    if (first || ended) g_mixChanged.notify_all();
    return sounding;
}

void SilenceVoice() {
    std::lock_guard lock(g_mix);
    g_voice = Voice{};
}

bool VoicePlaying() {
    std::lock_guard lock(g_mix);
    return g_voice.data != nullptr;
}

SoundDeviceObserver g_deviceObserver = nullptr;

void NoteDevice(bool entering) {
    if (g_deviceObserver) g_deviceObserver(entering);
}

// `later`: the backend may finish closing beside the main loop (the idle close of a running loop).
void CloseDevice(bool later) {
    if (g_idleTimer) KillTimer(nullptr, g_idleTimer);
    g_idleTimer = 0;
    g_openPending = false;
    if (g_open || !later) {
        NoteDevice(true);
        ActiveBackend().audio->close(later);
        NoteDevice(false);
    }
    g_open = false;
    SilenceVoice();
    g_lastFrames = 0;
}

void CALLBACK IdleTimerProc(HWND, UINT, UINT_PTR id, DWORD);

// One timer runs while the device is open. A new sound that ends later leaves it alone (a timer call on
// every tap would be wasted); on expiry it closes the device or waits out the rest of the silence. Only a
// sound that moves the close earlier (a stop, a short sound cutting off a long one) sets it again.
uint64_t CloseMoment(uint64_t now) {
    return g_soundEnds == UINT64_MAX ? now + kSoundIdleCloseMs : g_soundEnds + kSoundIdleCloseMs;
}

void ScheduleIdleCheck(uint64_t now) {
    if (g_idleTimer) KillTimer(nullptr, g_idleTimer);
    g_idleDue = std::max(CloseMoment(now), now);
    g_idleTimer = SetTimer(nullptr, 0, UINT(std::min<uint64_t>(g_idleDue - now, 0x7FFFFFFF)), IdleTimerProc);
}

void UpdateIdleTimer(uint64_t now) {
    if (!g_idleTimer || CloseMoment(now) < g_idleDue) ScheduleIdleCheck(now);
}

void CALLBACK IdleTimerProc(HWND, UINT, UINT_PTR id, DWORD) {
    if (id != g_idleTimer) {
        KillTimer(nullptr, id);
        return;
    }
    uint64_t now = ClockNow();
    if (g_soundEnds != UINT64_MAX && now >= g_soundEnds + kSoundIdleCloseMs)
        CloseDevice(WaitSourcesServed() && !ClockIsManual());  // a test's clock sees the close done
    else
        ScheduleIdleCheck(now);
}

bool EnsureOpen() {
    if (g_open) return true;
    NoteDevice(true);
    g_open = ActiveBackend().audio->open(AudioFormat{kMixRate, kSoundBufferFrames}, Render, nullptr);
    NoteDevice(false);
    return g_open;
}

void NoteStarted() {
    if (g_open && ActiveBackend().audio->started) ActiveBackend().audio->started();
}

// In a running main loop the device opens after the request's message is handled and the screen shown, from
// the wait that follows: a tap's repaint never waits for it.
void PrepareOpen(WaitList& list) {
    if (g_openPending) list.Narrow(0);
}

void DispatchOpen(const WaitList&) {
    if (!g_openPending) return;
    g_openPending = false;
    if (EnsureOpen()) {
        // The sound starts now, as the device has opened (which may have taken a while): its end moves with it.
        if (g_soundEnds != UINT64_MAX)
            g_soundEnds = ClockNow() + (uint64_t(g_lastFrames) * 1000 + kMixRate - 1) / kMixRate;
        NoteStarted();
        return;
    }
    SilenceVoice();
    g_lastFrames = 0;
}

const WaitSource kOpenSource{PrepareOpen, DispatchOpen};

void DeferOpen() {
    WaitSourceAdd(&kOpenSource);
    g_openPending = true;
}

// Where a request's sound comes from. `key` is the cache key (resource data or a built-in sound), empty for
// a file; `wav` is parsed unless the cache already holds the key.
struct Source {
    std::span<const uint8_t> key;
    const std::vector<int16_t>* cached = nullptr;
    WavSound wav;
    std::vector<uint8_t> file;  // a file's bytes, which `wav` views
};

const std::vector<int16_t>* FindCached(std::span<const uint8_t> key) {
    for (const CachedSound& c : g_cache)
        if (c.bytes == key.data() && c.size == key.size()) return &c.samples;
    return nullptr;
}

bool Usable(const WavSound& wav) { return MixFrames(wav) <= kMaxMixFrames; }

// A null module is the program's own, as everywhere else in the platform.
bool ResolveResource(HMODULE module, LPCWSTR name, Source& source) {
    source.key = ModuleFind(module, u"WAVE", name);
    if (source.key.empty()) return false;
    source.cached = FindCached(source.key);
    return source.cached || (ParseWav(source.key, &source.wav) && Usable(source.wav));
}

// A device sound: a regular file of at most kMaxFileBytes below the device folder, read whole; false with `why`
// saying what stood in the way.
bool ReadSoundFile(std::u16string_view path, std::vector<uint8_t>& out, std::string* why) {
    int fd = OpenDeviceFile(DeviceFolder(), path, why);
    if (fd < 0) return false;
    struct stat info {};
    bool ok = fstat(fd, &info) == 0;
    if (!ok) {
        *why = std::strerror(errno);
    } else if (size_t(info.st_size) > kMaxFileBytes) {
        *why = "too large (" + std::to_string(info.st_size) + " bytes; the limit is " + std::to_string(kMaxFileBytes) +
               ")";
        ok = false;
    }
    if (ok) {
        out.resize(size_t(info.st_size));
        size_t done = 0;
        while (ok && done < out.size()) {
            ssize_t n = read(fd, out.data() + done, out.size() - done);
            if (n > 0)
                done += size_t(n);
            else
                ok = n < 0 && errno == EINTR;
        }
        if (!ok) *why = "cannot be read whole";
    }
    close(fd);
    return ok;
}

// A device file. Where one of the two device sounds the program pauses and resumes with cannot be used, for
// whatever reason (missing, no regular file, too large, no sound this platform plays), the platform's own
// plays instead; PENDRALL_TRACE=1 says why.
bool ResolveFile(LPCWSTR path, Source& source) {
    std::u16string_view name(path);
    std::vector<std::string> components;
    if (!SplitDevicePath(name, &components)) return false;  // never a stand-in behind a ".."
    std::string why;
    if (ReadSoundFile(name, source.file, &why)) {
        if (ParseWav(source.file, &source.wav) && Usable(source.wav)) return true;
        why = "not a sound this platform plays";
    }
    const WavSound* builtin = SameDevicePath(name, u"\\windows\\type.wav")     ? &BuiltinTick()
                              : SameDevicePath(name, u"\\windows\\online.wav") ? &BuiltinChirp()
                                                                                : nullptr;
    if (HostTraceEnabled()) {
        std::string shown;
        Utf16ToUtf8(name, shown);
        std::fprintf(stderr, "pendrall: device sound %s: %s; %s\n", shown.c_str(), why.c_str(),
                     builtin ? "the built-in sound plays" : "nothing plays");
    }
    source.file.clear();
    if (!builtin) return false;
    source.key = builtin->samples;
    source.cached = FindCached(source.key);
    source.wav = *builtin;
    return true;
}

const std::vector<int16_t>& Decode(Source& source) {
    if (source.key.empty()) {
        SilenceVoice();  // the audio thread may still be reading the previous file's samples
        ConvertToMix(source.wav, g_fileSound);
        return g_fileSound;
    }
    g_cache.push_back(CachedSound{source.key.data(), source.key.size(), {}});
    ConvertToMix(source.wav, g_cache.back().samples);
    return g_cache.back().samples;
}

void Start(const std::vector<int16_t>& samples, bool loop, SteadyClock::time_point requestedAt) {
    {
        std::lock_guard lock(g_mix);
        ++g_started;
        g_requestedAt = requestedAt;
        g_firstSamplesNs = -1;
        g_voice = samples.empty() ? Voice{} : Voice{samples.data(), samples.size(), 0, loop};
        if (samples.empty()) g_finished = g_started;
    }
    g_lastFrames = samples.size();
    uint64_t now = ClockNow();
    g_soundEnds = loop ? UINT64_MAX : now + (uint64_t(samples.size()) * 1000 + kMixRate - 1) / kMixRate;
    UpdateIdleTimer(now);
}

bool RendersInWait() {
    auto* renders = ActiveBackend().audio->rendersInWait;
    return renders && renders();
}

// SND_SYNC: the caller waits for the sound's end; the bound covers a device that stops taking samples. Where
// the device is fed from the main loop's wait, the caller serves that wait meanwhile.
void WaitForEnd() {
    {
        std::unique_lock lock(g_mix);
        uint64_t number = g_started;
        auto bound = std::chrono::milliseconds(g_voice.frames * 1000 / kMixRate + 2000);
        auto done = [&] { return g_finished >= number || g_started != number; };
        if (RendersInWait()) {
            auto until = SteadyClock::now() + bound;
            while (!done() && SteadyClock::now() < until) {
                lock.unlock();
                WaitSourcesServe(5);
                lock.lock();
            }
        } else {
            g_mixChanged.wait_for(lock, bound, done);
        }
    }
    uint64_t now = ClockNow();
    g_soundEnds = now;
    UpdateIdleTimer(now);
}

void Stop() {
    SilenceVoice();
    g_lastFrames = 0;
    g_openPending = false;
    if (!g_open) return;
    NoteStarted();  // silence from now on, not after what the device holds
    uint64_t now = ClockNow();
    g_soundEnds = now;
    UpdateIdleTimer(now);
}

BOOL Play(LPCWSTR sound, HMODULE module, DWORD flags, SteadyClock::time_point requestedAt) {
    if (!sound) {
        Stop();
        return TRUE;
    }
    if ((flags & SND_NOSTOP) && VoicePlaying()) return FALSE;
    Source source;
    bool found;
    if (flags & kResourceBit)
        found = ResolveResource(module, sound, source);
    else if (flags & SND_MEMORY)
        found = false;  // sounds in memory are not supported
    else
        found = !IS_INTRESOURCE(sound) && ResolveFile(sound, source);
    if (!found) return FALSE;
    bool async = flags & SND_ASYNC;
    if (!g_open) {
        if (async && WaitSourcesServed()) {
            if (!g_openPending) DeferOpen();
        } else {
            g_openPending = false;
            if (!EnsureOpen()) return FALSE;
        }
    }
    const std::vector<int16_t>& samples = source.cached ? *source.cached : Decode(source);
    Start(samples, async && (flags & SND_LOOP), requestedAt);
    NoteStarted();
    if (!async) WaitForEnd();
    return TRUE;
}

SoundObserver g_soundObserver = nullptr;

}  // namespace

void SoundShutdown() {
    CloseDevice(false);
    g_cache.clear();
    g_fileSound.clear();
    g_soundEnds = 0;
}

void SoundSetObserver(SoundObserver observer) { g_soundObserver = observer; }

void SoundSetDeviceObserver(SoundDeviceObserver observer) { g_deviceObserver = observer; }

bool SoundDeviceOpen() { return g_open; }

bool SoundPlaying() { return VoicePlaying(); }

size_t SoundLastStartedFrames() { return g_lastFrames; }

bool SoundWaitFirstSamples(int timeoutMs, int64_t* nanoseconds) {
    std::unique_lock lock(g_mix);
    if (!g_mixChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [] { return g_firstSamplesNs >= 0; }))
        return false;
    if (nanoseconds) *nanoseconds = g_firstSamplesNs;
    return true;
}

}  // namespace plat

BOOL WINAPI PlaySoundW(LPCWSTR sound, HMODULE module, DWORD flags) {
    auto requestedAt = std::chrono::steady_clock::now();
    BOOL result = plat::Play(sound, module, flags, requestedAt);
    if (plat::g_soundObserver) plat::g_soundObserver(sound, flags, result);
    return result;
}
