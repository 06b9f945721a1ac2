// SPDX-License-Identifier: MIT
// wl_shm buffers in sealed memory files.
#include "wayland/shm_buffer.h"

#include <climits>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

namespace plat {
namespace {

const wl_buffer_listener kBufferListener{[](void* data, wl_buffer*) { static_cast<ShmBuffer*>(data)->busy = false; }};

}  // namespace

void ShmBuffer::Release() {
    if (buffer) wl_buffer_destroy(buffer);
    if (pixels) munmap(pixels, bytes);
    *this = ShmBuffer{};
}

bool MakeShmBuffer(wl_shm* shm, ShmBuffer& b, int w, int h) {
    const size_t stride = size_t(w) * sizeof(uint32_t);
    const size_t bytes = stride * size_t(h);
    if (bytes == 0 || bytes > size_t(INT32_MAX)) return false;
    int fd = memfd_create("pendrall-screen", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) return false;
    void* map = MAP_FAILED;
    if (ftruncate(fd, off_t(bytes)) == 0) {
        // The compositor maps the file as well: it must never shrink under its reads.
        fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_SEAL);
        map = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    }
    if (map == MAP_FAILED) {
        close(fd);
        return false;
    }
    wl_shm_pool* pool = wl_shm_create_pool(shm, fd, int32_t(bytes));
    close(fd);  // the pool's request carries its own copy
    b.buffer = wl_shm_pool_create_buffer(pool, 0, w, h, int32_t(stride), WL_SHM_FORMAT_XRGB8888);
    wl_shm_pool_destroy(pool);  // the buffer keeps the memory
    b.pixels = static_cast<uint32_t*>(map);
    b.bytes = bytes;
    b.width = w;
    b.height = h;
    b.busy = false;
    b.stale = Stale{};
    wl_buffer_add_listener(b.buffer, &kBufferListener, &b);
    return true;
}

ShmBuffer& ChooseShmBuffer(std::array<ShmBuffer, 2>& buffers, ShmBuffer* shown) {
    if (shown && !shown->busy) return *shown;
    for (ShmBuffer& b : buffers)
        if (&b != shown && !b.busy) return b;
    return &buffers[0] == shown ? buffers[1] : buffers[0];
}

}  // namespace plat
