/*
 * Copies each draw's vertices and indices into two arrays shared by the whole recording, while a
 * small record per draw notes its ranges, blend mode, texture version and the clip then in force.
 * Start has to come first, since nothing else empties the arrays or sets the output size. The
 * stored data is then compared with another recording, reduced to a box of pixels, or sent on to a
 * real renderer with an offset. Textures are kept by address only, so they must still exist when
 * the recording is replayed.
 */
#include "runtime/gfx/DrawRecording.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/gfx/Texture.h"

namespace zq {

// Clearing the vectors keeps their capacity, so recording frame after frame reuses the same
// storage. clip_ keeps its old value, which only matters while clipped_ is set.
void DrawRecording::Start(int width, int height) {
    width_ = width;
    height_ = height;
    clipped_ = false;
    draws_.clear();
    vertices_.clear();
    indices_.clear();
}

void DrawRecording::DrawGeometry(const Texture* texture, const float* xy, int xyStride, const Vertex* attrs, int vertexCount,
                                 const std::uint16_t* indices, int indexCount, BlendMode blend) {
    if (vertexCount <= 0 || indexCount <= 0 || !xy || !attrs || !indices) return;
    Draw d;
    d.texture = texture;
    // The address alone would not show that a texture's contents were rewritten between two
    // recordings; the version does.
    d.version = texture ? texture->Version() : 0;
    d.blend = blend;
    d.firstVertex = static_cast<int>(vertices_.size());
    d.vertexCount = vertexCount;
    d.firstIndex = static_cast<int>(indices_.size());
    d.indexCount = indexCount;
    d.clipped = clipped_;
    d.clip = clip_;
    const auto* base = reinterpret_cast<const unsigned char*>(xy);
    for (int i = 0; i < vertexCount; ++i) {
        // xyStride counts bytes, so positions may be tightly packed pairs or sit inside larger
        // records. With a stride of 8, vertex 3 is read from byte 24.
        const auto* p = reinterpret_cast<const float*>(base + static_cast<std::size_t>(i) * static_cast<std::size_t>(xyStride));
        Vertex v = attrs[i];
        // The position in attrs is overwritten: only xy is authoritative for where a vertex lies.
        v.posX = p[0];
        v.posY = p[1];
        vertices_.push_back(v);
    }
    // Indices are stored unchanged and so count from the draw's own firstVertex, not from the
    // start of vertices_. Bounds and Replay both add that base.
    indices_.insert(indices_.end(), indices, indices + indexCount);
    draws_.push_back(d);
}

void DrawRecording::SetClip(const Rect* pixels) {
    clipped_ = pixels != nullptr;
    clip_ = pixels ? *pixels : Rect{};
}

bool DrawRecording::SaveScreenshot(const std::string&, std::string* error) {
    if (error) *error = "a recording keeps draws, not pixels";
    return false;
}

bool DrawRecording::SameAs(const DrawRecording& other) const {
    if (width_ != other.width_ || height_ != other.height_ || draws_.size() != other.draws_.size() ||
        vertices_.size() != other.vertices_.size() || indices_.size() != other.indices_.size())
        return false;
    // Draws must match in order. firstVertex and firstIndex need no check, because equal counts in
    // the same order give equal offsets.
    for (std::size_t i = 0; i < draws_.size(); ++i) {
        const Draw& a = draws_[i];
        const Draw& b = other.draws_[i];
        if (a.texture != b.texture || a.version != b.version || a.blend != b.blend || a.vertexCount != b.vertexCount ||
            a.indexCount != b.indexCount || a.clipped != b.clipped)
            return false;
        // An unclipped draw may carry a rectangle left from before Start, so clips count only when
        // they apply.
        if (a.clipped &&
            (a.clip.x != b.clip.x || a.clip.y != b.clip.y || a.clip.width != b.clip.width || a.clip.height != b.clip.height))
            return false;
    }
    // Bit for bit: a vertex that moved by any amount may cover other pixels.
    static_assert(sizeof(Vertex) == 5 * 4, "vertices compare as bytes only without padding");
    // An empty list may have no storage, and memcmp must not be handed a null pointer.
    return (vertices_.empty() ||
            std::memcmp(vertices_.data(), other.vertices_.data(), vertices_.size() * sizeof(Vertex)) == 0) &&
           (indices_.empty() ||
            std::memcmp(indices_.data(), other.indices_.data(), indices_.size() * sizeof(std::uint16_t)) == 0);
}

bool DrawRecording::Bounds(PixelBox* box) const {
    // The box starts inside out, so a recording without visible draws ends with x1 <= x0 and
    // returns false.
    float x0 = static_cast<float>(width_), y0 = static_cast<float>(height_), x1 = 0, y1 = 0;
    for (const Draw& d : draws_) {
        float dx0 = x0, dy0 = y0, dx1 = x1, dy1 = y1;
        bool any = false;
        for (int k = 0; k < d.indexCount; ++k) {
            const std::uint16_t i = indices_[static_cast<std::size_t>(d.firstIndex + k)];
            if (i >= d.vertexCount) continue;  // the renderer drops such a draw
            const Vertex& v = vertices_[static_cast<std::size_t>(d.firstVertex + i)];
            if (!any) {
                dx0 = dx1 = v.posX;
                dy0 = dy1 = v.posY;
                any = true;
            }
            dx0 = std::min(dx0, v.posX);
            dx1 = std::max(dx1, v.posX);
            dy0 = std::min(dy0, v.posY);
            dy1 = std::max(dy1, v.posY);
        }
        if (!any) continue;
        if (d.clipped) {
            dx0 = std::max(dx0, d.clip.x);
            dy0 = std::max(dy0, d.clip.y);
            dx1 = std::min(dx1, d.clip.x + d.clip.width);
            dy1 = std::min(dy1, d.clip.y + d.clip.height);
        }
        // Written as negated tests so that NaN is skipped too, along with draws that have no width
        // or height or lie outside their clip.
        if (!(dx1 > dx0) || !(dy1 > dy0)) continue;
        x0 = std::min(x0, dx0);
        y0 = std::min(y0, dy0);
        x1 = std::max(x1, dx1);
        y1 = std::max(y1, dy1);
    }
    PixelBox b;
    // Edges round outwards so partly covered pixels are included: 10.2 to 19.5 becomes 10 to 20.
    // The upper edges are limited to the output before the cast, which keeps huge coordinates out
    // of the int conversion.
    b.x0 = std::max(0, static_cast<int>(std::floor(x0)));
    b.y0 = std::max(0, static_cast<int>(std::floor(y0)));
    b.x1 = std::min(width_, static_cast<int>(std::ceil(std::min(x1, static_cast<float>(width_)))));
    b.y1 = std::min(height_, static_cast<int>(std::ceil(std::min(y1, static_cast<float>(height_)))));
    if (b.x1 <= b.x0 || b.y1 <= b.y0) return false;
    if (box) *box = b;
    return true;
}

void DrawRecording::Replay(Renderer& out, float dx, float dy) {
    // Tracks whether this replay has set a clip, so a run of unclipped draws causes one reset at
    // most. Because leading unclipped draws send no reset, `out` must be unclipped on entry.
    bool clipped = false;
    for (const Draw& d : draws_) {
        if (d.clipped) {
            const Rect moved{d.clip.x + dx, d.clip.y + dy, d.clip.width, d.clip.height};
            out.SetClip(&moved);
            clipped = true;
        } else if (clipped) {
            out.SetClip(nullptr);
            clipped = false;
        }
        const Vertex* v = vertices_.data() + d.firstVertex;
        // The shift is applied to a scratch copy, leaving the recording fit for comparison or
        // another replay. moved_ is overwritten by the next shifted draw; without a shift the
        // stored vertices are passed directly.
        if (dx != 0.0f || dy != 0.0f) {
            moved_.assign(v, v + d.vertexCount);
            for (Vertex& m : moved_) {
                m.posX += dx;
                m.posY += dy;
            }
            v = moved_.data();
        }
        out.DrawVertices(d.texture, v, d.vertexCount, indices_.data() + d.firstIndex, d.indexCount, d.blend);
    }
    out.SetClip(nullptr);
}

}  // namespace zq
