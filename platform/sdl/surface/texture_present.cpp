// SPDX-License-Identifier: MIT
// The renderer present path. Only the changed rectangles are uploaded, at the screen's own size; the renderer
// magnifies the texture by the window's whole factor with nearest-pixel sampling, so a magnified screen shows
// the same pixels as on X11.
#include "surface/texture_present.h"

#include "gdi/screen.h"

#include <algorithm>
#include <cstdlib>

namespace plat {

void TexturePresentPrepare() {
    // Mesa's software rasteriser would start a thread per core for a window that changes a few small
    // rectangles four times a second; drawing on the calling thread is plenty. A hardware driver ignores it.
    // It is read when the window's GL library starts, at the window's creation.
    setenv("LP_NUM_THREADS", "0", 0);
}

namespace {

SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
int g_width = 0, g_height = 0, g_scale = 1;

}  // namespace

bool TexturePresentOpen(SDL_Window* window, int w, int h, int scale, std::string* error) {
    // No vsync: a present must never wait for a frame callback the compositor withholds from a hidden window.
    g_renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED);
    if (!g_renderer) g_renderer = SDL_CreateRenderer(window, -1, 0);
    if (!g_renderer) {
        *error = std::string("no renderer for the window: ") + SDL_GetError();
        return false;
    }
    g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!g_texture) {
        *error = std::string("no texture for the screen: ") + SDL_GetError();
        TexturePresentClose();
        return false;
    }
    SDL_SetTextureScaleMode(g_texture, SDL_ScaleModeNearest);
    SDL_SetTextureBlendMode(g_texture, SDL_BLENDMODE_NONE);
    g_width = w;
    g_height = h;
    g_scale = scale;
    return true;
}

void TexturePresentClose() {
    if (g_texture) SDL_DestroyTexture(g_texture);
    if (g_renderer) SDL_DestroyRenderer(g_renderer);
    g_texture = nullptr;
    g_renderer = nullptr;
}

bool TexturePresentActive() { return g_renderer != nullptr; }

void TexturePresent(const PixelRows& screen, const RECT* rects, int count) {
    if (!g_texture) return;
    const RECT bounds{0, 0, std::min(screen.width, g_width), std::min(screen.height, g_height)};
    for (int i = 0; i < count; ++i) {
        RECT r = RectIntersect(rects[i], bounds);
        if (RectEmpty(r)) continue;
        SDL_Rect area{int(r.left), int(r.top), int(r.right - r.left), int(r.bottom - r.top)};
        // The screen's XRGB words are ARGB8888 with the alpha ignored (blending is off).
        SDL_UpdateTexture(g_texture, &area, screen.row(r.top) + r.left, int(screen.pitch * sizeof(uint32_t)));
    }
    // The back buffer's contents are undefined after a present: the whole texture is drawn every time, at the
    // window's whole magnification from its top-left corner, where the input's coordinates expect it, also
    // when the compositor made the window another size (the rest stays black).
    const SDL_Rect shown{0, 0, g_width * g_scale, g_height * g_scale};
    SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
    SDL_RenderClear(g_renderer);
    SDL_RenderCopy(g_renderer, g_texture, nullptr, &shown);
    SDL_RenderPresent(g_renderer);
}

}  // namespace plat
