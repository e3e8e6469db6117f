/*
 * Draws indexed triangle meshes through SDL_Renderer and keeps an SDL copy of each Texture,
 * refreshed when the texture's version changes. A draw first loses its fully transparent triangles
 * and those beside the output, then picks a blend mode, then goes to SDL in one call. The SDL
 * copies hang on the Texture objects and are tied to this renderer by the token alive_, so a
 * Texture may outlive the renderer or be drawn by another one. Nothing is drawn until Attach has
 * supplied the SDL renderer. BeginLayer and EndLayer redirect draws into a target texture and
 * back, and do not nest.
 */
#include "runtime/gfx/SdlRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <span>
#include <vector>

#include <SDL.h>

#include "runtime/Log.h"
#include "runtime/gfx/Texture.h"

namespace zq {
namespace {

const LogChannel& Log() {
    static const std::shared_ptr<LogChannel> log = LogChannel::Get("SdlRenderer");
    return *log;
}

// DrawGeometry hands SDL the tints inside the vertices through a pointer cast, without converting
// them.
static_assert(sizeof(SDL_Color) == sizeof(Color32), "tint must be readable as SDL_Color");

// The GPU copy of one Texture, owned through Texture::backendData.
struct TextureEntry {
    // Watches the alive_ token of the renderer that made the texture. Upload and HoldsLayer also
    // use it to recognise their own entries.
    std::weak_ptr<int> owner;
    SDL_Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    bool opaque = false;  // every texel's alpha is 255
    bool filled = false;  // a target drawn into

    TextureEntry() = default;
    // A copy would make two entries destroy the same SDL_Texture.
    TextureEntry(const TextureEntry&) = delete;
    TextureEntry& operator=(const TextureEntry&) = delete;
    ~TextureEntry() {
        // After the renderer died SDL has destroyed the texture already.
        if (texture && !owner.expired()) SDL_DestroyTexture(texture);
    }
};

SDL_BlendMode ToSdl(BlendMode blend) {
    switch (blend) {
        case BlendMode::Additive: return SDL_BLENDMODE_ADD;
        // The source factor is one because the colour already carries its alpha: white at half
        // alpha is held as 128, 128, 128, 128 and gives 128 over black, where plain alpha blending
        // would darken it again to 64.
        case BlendMode::Premultiplied:
            return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                              SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
        case BlendMode::Alpha: break;
    }
    return SDL_BLENDMODE_BLEND;
}

// Starts at byte 3, the alpha of the first texel, and stops at the first alpha below 255.
bool AllOpaque(std::span<const std::uint8_t> rgba) {
    for (std::size_t i = 3; i < rgba.size(); i += 4)
        if (rgba[i] != 255) return false;
    return true;
}

}  // namespace

SdlRenderer::~SdlRenderer() { DestroyRenderer(); }

void SdlRenderer::DestroyRenderer() {
    // The token goes first: from here on, texture entries of this renderer see their owner expired
    // and leave their SDL_Texture alone. A second call finds both pointers null, so the destructor
    // may follow an early call.
    alive_.reset();
    if (white_) SDL_DestroyTexture(white_);
    white_ = nullptr;
    if (renderer_) SDL_DestroyRenderer(renderer_);
    renderer_ = nullptr;
}

void SdlRenderer::Attach(SDL_Renderer* renderer) {
    renderer_ = renderer;
    // DriverName queries renderer_, so the pointer has to be set before this.
    software_ = DriverName() == "software";
    RefreshOutputSize();
}

void SdlRenderer::RefreshOutputSize() {
    if (renderer_ && SDL_GetRendererOutputSize(renderer_, &width_, &height_) != 0) {
        // A failed query gives a size of 0 by 0 rather than a stale one.
        width_ = height_ = 0;
    }
}

std::string SdlRenderer::DriverName() const {
    SDL_RendererInfo info{};
    if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0 || !info.name) return {};
    return info.name;
}

void SdlRenderer::BeginFrame(Color clear) {
    // A clip left from the previous frame would otherwise cut the draws of this one.
    SDL_RenderSetClipRect(renderer_, nullptr);
    const Color32 c = clear.ToColor32();
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, c.r, c.g, c.b, c.a);
    SDL_RenderClear(renderer_);
}

SDL_Texture* SdlRenderer::Upload(const Texture& texture) {
    auto* entry = static_cast<TextureEntry*>(texture.backendData.get());
    // Neither side ordering before the other means both share one control block, so this renderer
    // made the entry. The weak reference keeps that block allocated, so the token of a later
    // renderer cannot be mistaken for an expired one.
    const bool ours = entry && !entry->owner.owner_before(alive_) && !alive_.owner_before(entry->owner);
    if (ours && entry->texture && texture.backendVersion == texture.Version()) return entry->texture;

    // An entry of the right size is kept and refilled; another renderer's entry or a changed size
    // needs a new SDL texture.
    if (!ours || entry->width != texture.Width() || entry->height != texture.Height() || !entry->texture) {
        auto fresh = std::make_shared<TextureEntry>();
        fresh->owner = alive_;
        fresh->width = texture.Width();
        fresh->height = texture.Height();
        fresh->texture = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888,
                                           texture.IsTarget() ? SDL_TEXTUREACCESS_TARGET : SDL_TEXTUREACCESS_STATIC,
                                           texture.Width(), texture.Height());
        if (!fresh->texture) {
            Log().Error(std::string("texture upload failed: ") + SDL_GetError());
            return nullptr;
        }
        // Only ownership moves into backendData, so the raw pointer stays valid.
        entry = fresh.get();
        texture.backendData = std::move(fresh);
    }
    if (texture.IsTarget()) {
        // Filled by drawing into it, never from memory.
        SDL_SetTextureScaleMode(entry->texture, texture.Bilinear() ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
        // Returning here leaves `opaque` false, so a target is never switched to unblended
        // drawing, and uploads_ does not count it.
        texture.backendVersion = texture.Version();
        return entry->texture;
    }
    // SDL samples v = 0 at the first row; our v = 0 is the image's bottom row.
    const std::size_t row = static_cast<std::size_t>(texture.Width()) * 4;
    const auto src = texture.Pixels();
    staging_.resize(src.size());
    for (int y = 0, h = texture.Height(); y < h; ++y) {
        // With three rows, source row 0 lands in row 2, row 1 stays and row 2 lands in row 0.
        std::memcpy(staging_.data() + static_cast<std::size_t>(h - 1 - y) * row, src.data() + y * row, row);
    }
    SDL_UpdateTexture(entry->texture, nullptr, staging_.data(), static_cast<int>(row));
    entry->opaque = AllOpaque(src);
    SDL_SetTextureScaleMode(entry->texture, texture.Bilinear() ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
    texture.backendVersion = texture.Version();
    ++uploads_;
    return entry->texture;
}

SDL_Texture* SdlRenderer::WhiteTexture() {
    if (white_) return white_;
    constexpr int side = 64;
    white_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, side, side);
    if (!white_) return nullptr;
    // All bits set is opaque white whatever the channel order.
    const std::vector<std::uint32_t> white(side * side, 0xffffffffu);
    SDL_UpdateTexture(white_, nullptr, white.data(), side * 4);
    SDL_SetTextureScaleMode(white_, SDL_ScaleModeNearest);
    return white_;
}

// Copies nothing until a triangle is dropped, so a fully kept draw uses the caller's indices as
// they are. kept_ holds this draw's indices only when the result is above zero and below
// indexCount.
int SdlRenderer::KeepVisible(const float* xy, int xyStride, const Vertex* attrs, int vertexCount, const std::uint16_t* indices,
                             int indexCount, BlendMode blend, bool* opaqueTints) {
    // Alpha and additive blending leave the frame as it was where the source alpha is zero, and
    // a tint alpha of zero at three corners is zero between them; a triangle beside the output
    // covers none of its pixels. Such triangles are left out, the rest kept in order.
    const bool clearIsNothing = blend != BlendMode::Premultiplied;
    const auto w = static_cast<float>(width_), h = static_cast<float>(height_);
    const auto* base = reinterpret_cast<const unsigned char*>(xy);
    auto at = [&](std::uint16_t i) {
        return reinterpret_cast<const float*>(base + static_cast<std::size_t>(i) * static_cast<std::size_t>(xyStride));
    };
    int kept = 0;
    bool opaque = true;
    bool copying = false;
    for (int t = 0; t + 2 < indexCount; t += 3) {
        const std::uint16_t i0 = indices[t], i1 = indices[t + 1], i2 = indices[t + 2];
        bool keep = true;
        // The indices are checked before a vertex is read through them.
        if (i0 < vertexCount && i1 < vertexCount && i2 < vertexCount) {
            const std::uint8_t a0 = attrs[i0].tint.a, a1 = attrs[i1].tint.a, a2 = attrs[i2].tint.a;
            const float* p0 = at(i0);
            const float* p1 = at(i1);
            const float* p2 = at(i2);
            // All three corners must lie past the same edge; a triangle that passes diagonally
            // outside a corner of the output is kept.
            const bool beside = std::max({p0[0], p1[0], p2[0]}) <= 0.0f || std::min({p0[0], p1[0], p2[0]}) >= w ||
                                std::max({p0[1], p1[1], p2[1]}) <= 0.0f || std::min({p0[1], p1[1], p2[1]}) >= h;
            keep = !beside && !(clearIsNothing && (a0 | a1 | a2) == 0);
            // The bitwise and is 255 only when all three alphas are. Dropped triangles do not
            // count, so a mesh whose transparent parts are gone can still be drawn unblended.
            if (keep) opaque = opaque && (a0 & a1 & a2) == 255;
        } else {
            opaque = false;  // SDL refuses the draw; keep it whole so that it does
        }
        if (!keep && !copying) {
            // Everything before the first dropped triangle was kept, so it is copied in one go:
            // dropping the third triangle (t = 6) copies indices 0 to 5.
            kept_.assign(indices, indices + t);
            copying = true;
        }
        if (keep) {
            if (copying) kept_.insert(kept_.end(), {i0, i1, i2});
            kept += 3;
        }
    }
    *opaqueTints = opaque;
    // With 12 indices and one triangle dropped this is 9.
    return copying ? kept : indexCount;
}

void SdlRenderer::DrawGeometry(const Texture* texture, const float* xy, int xyStride, const Vertex* attrs,
                               int vertexCount, const std::uint16_t* indices, int indexCount, BlendMode blend) {
    if (!renderer_ || vertexCount <= 0 || indexCount <= 0 || !xy || !attrs || !indices) return;
    bool opaqueTints = true;
    const int kept = KeepVisible(xy, xyStride, attrs, vertexCount, indices, indexCount, blend, &opaqueTints);
    // Leaving before Upload also spares an unseen draw its texture upload.
    if (kept == 0) {
        ++skippedDraws_;
        return;
    }
    if (kept < indexCount) {
        // 12 indices with 9 kept add one triangle. Draws skipped whole are counted in
        // skippedDraws_ alone.
        droppedTriangles_ += static_cast<std::uint64_t>(indexCount - kept) / 3;
        indices = kept_.data();
        indexCount = kept;
    }
    SDL_BlendMode mode = ToSdl(blend);
    constexpr int stride = static_cast<int>(sizeof(Vertex));
    const auto* colors = reinterpret_cast<const SDL_Color*>(&attrs->tint);
    SDL_Texture* sdlTexture = nullptr;
    const float* uv = nullptr;
    int uvStride = 0;
    // Alpha blending of an opaque source gives the source: drawn unblended, the rasteriser
    // need not read the frame under it.
    opaqueTints = opaqueTints && blend == BlendMode::Alpha;
    if (opaqueTints && !texture) mode = SDL_BLENDMODE_NONE;
    if (texture) {
        sdlTexture = Upload(*texture);
        if (!sdlTexture) return;
        // Texture and tints must both be opaque: a texel of alpha 200 needs blending even under a
        // tint of 255. The flag is read after Upload, which refreshes it.
        if (opaqueTints && static_cast<const TextureEntry*>(texture->backendData.get())->opaque) mode = SDL_BLENDMODE_NONE;
        // The mode belongs to the SDL texture and persists, so it is set for each draw; the last
        // one may have used another.
        SDL_SetTextureBlendMode(sdlTexture, mode);
        uv = &attrs->tcU;
        uvStride = stride;
    } else if (!software_) {
        // Flat geometry on the GPU backends: the draw blend mode and no texture coordinates.
        SDL_SetRenderDrawBlendMode(renderer_, mode);
    } else {
        sdlTexture = WhiteTexture();
        if (!sdlTexture) return;
        SDL_SetTextureBlendMode(sdlTexture, mode);
        // SDL rejects a whole draw when any texture coordinate leaves [0, 1], so flat geometry
        // reads coordinates inside the white texture instead of whatever its vertices carry. They
        // differ per corner: SDL's software shortcut mishandles rectangles of one coordinate.
        if (flatUv_.size() < static_cast<std::size_t>(vertexCount) * 2) {
            const std::size_t old = flatUv_.size() / 2;
            flatUv_.resize(static_cast<std::size_t>(vertexCount) * 2);
            static constexpr float CORNERS[4][2] = {{0.25f, 0.25f}, {0.75f, 0.25f}, {0.75f, 0.75f}, {0.25f, 0.75f}};
            // A pair depends on the vertex number alone, so earlier ones stay valid and only the
            // new tail is filled. Vertex 5 gets corner 1, (0.75, 0.25).
            for (std::size_t i = old; i < static_cast<std::size_t>(vertexCount); ++i) {
                flatUv_[2 * i] = CORNERS[i & 3][0];
                flatUv_[2 * i + 1] = CORNERS[i & 3][1];
            }
        }
        uv = flatUv_.data();
        uvStride = 2 * static_cast<int>(sizeof(float));
    }
    // The flag is tested after the call, so it limits the message and not the drawing.
    if (SDL_RenderGeometryRaw(renderer_, sdlTexture, xy, xyStride, colors, stride, uv, uvStride, vertexCount, indices,
                              indexCount, static_cast<int>(sizeof(std::uint16_t))) != 0 &&
        !rejectionLogged_) {
        rejectionLogged_ = true;
        Log().Warn(std::string("geometry rejected (logged once): ") + SDL_GetError());
    }
}

bool SdlRenderer::BeginLayer(const Texture& target) {
    // SDL's software renderer knows no premultiplied blending, so its frames take no layers.
    if (!renderer_ || software_ || inLayer_ || !target.IsTarget() || !layersWork_) return false;
    SDL_Texture* layer = Upload(target);
    if (!layer) return false;
    if (SDL_SetTextureBlendMode(layer, ToSdl(BlendMode::Premultiplied)) != 0) {
        // Remembered, so that later calls return false at once instead of trying again.
        layersWork_ = false;
        Log().Info(std::string("no premultiplied blending, layers drawn directly: ") + SDL_GetError());
        return false;
    }
    // Taken before the switch, so that EndLayer can return to whatever target was in use.
    SDL_Texture* frame = SDL_GetRenderTarget(renderer_);
    if (SDL_SetRenderTarget(renderer_, layer) != 0) {
        layersWork_ = false;
        Log().Info(std::string("no render targets, layers drawn directly: ") + SDL_GetError());
        SDL_SetRenderTarget(renderer_, frame);
        return false;
    }
    frameTarget_ = frame;
    inLayer_ = true;
    static_cast<TextureEntry*>(target.backendData.get())->filled = true;
    SDL_RenderSetClipRect(renderer_, nullptr);
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    // Transparent black changes nothing when the layer is drawn: 0 + d (1 - 0) = d for pixels no
    // draw has touched.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);
    return true;
}

// Makes the same ownership test as Upload but creates nothing. `filled` is set by BeginLayer, so a
// replaced entry answers false until it is drawn into again.
bool SdlRenderer::HoldsLayer(const Texture& target) const {
    const auto* entry = static_cast<const TextureEntry*>(target.backendData.get());
    return target.IsTarget() && entry && entry->texture && entry->filled && !entry->owner.owner_before(alive_) &&
           !alive_.owner_before(entry->owner);
}

void SdlRenderer::EndLayer() {
    // Without an open layer this does nothing, so calling it after BeginLayer returned false is
    // harmless.
    if (!inLayer_) return;
    inLayer_ = false;
    SDL_SetRenderTarget(renderer_, frameTarget_);
    frameTarget_ = nullptr;
    // A clip set before BeginLayer is not restored; the caller sets it again if needed.
    SDL_RenderSetClipRect(renderer_, nullptr);
}

void SdlRenderer::SetClip(const Rect* pixels) {
    if (!pixels) {
        SDL_RenderSetClipRect(renderer_, nullptr);
        return;
    }
    // Edges are rounded outwards, so partly covered pixels stay visible: x = 10.4 with width 5.2
    // spans 10 to 16.
    const int x0 = static_cast<int>(std::floor(pixels->x));
    const int y0 = static_cast<int>(std::floor(pixels->y));
    const int x1 = static_cast<int>(std::ceil(pixels->x + pixels->width));
    const int y1 = static_cast<int>(std::ceil(pixels->y + pixels->height));
    // SDL treats an empty rectangle as "no clip"; an empty clip must hide everything.
    const SDL_Rect r{x0, y0, x1 > x0 ? x1 - x0 : 0, y1 > y0 ? y1 - y0 : 0};
    if (r.w == 0 || r.h == 0) {
        // One pixel wide at -2, it ends left of and above the output, so nothing passes. Negative
        // sizes, clamped to 0 above, end here too.
        const SDL_Rect none{-2, -2, 1, 1};
        SDL_RenderSetClipRect(renderer_, &none);
        return;
    }
    SDL_RenderSetClipRect(renderer_, &r);
}

}  // namespace zq
