/*
 * Keeps a mesh's buffers in ordinary memory and checks uploads against their declared sizes.
 * Declare the buffers first, because that zeroes them, then upload vertices and indices, and set
 * the sub-meshes last, since they are checked against, and may be computed from, the indices.
 * Writes to the vertex buffer also drop the stored pixel positions, which would no longer match.
 */
#include "runtime/gfx/Mesh.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace zq {
namespace {

void CheckRange(std::size_t srcSize, int srcStart, int dstStart, int count, std::size_t dstSize) {
    // Negative values are rejected first, and the sums are made in size_t so that a large start
    // plus count cannot overflow int.
    if (count < 0 || srcStart < 0 || dstStart < 0 || static_cast<std::size_t>(srcStart) + count > srcSize ||
        static_cast<std::size_t>(dstStart) + count > dstSize) {
        throw std::out_of_range("mesh upload outside its buffer");
    }
}

}  // namespace

void Mesh::SetVertexBufferParams(int vertexCount) {
    // Exactly 65536 vertices are allowed, as the highest index is then 65535, the largest 16-bit
    // value.
    if (vertexCount < 0 || vertexCount > MAX_VERTICES) throw std::invalid_argument("vertex count beyond 16-bit indices");
    vertices_.assign(static_cast<std::size_t>(vertexCount), Vertex{});
    pixelXY_.assign(2 * static_cast<std::size_t>(vertexCount), 0.0f);
    pixelsStored_ = false;
}

void Mesh::SetIndexBufferParams(int indexCount) {
    if (indexCount < 0) throw std::invalid_argument("negative index count");
    indices_.assign(static_cast<std::size_t>(indexCount), 0);
    // The old ranges refer to the replaced indices, so each descriptor is emptied; the number of
    // sub-meshes stays.
    for (auto& s : subMeshes_) s = {};
}

void Mesh::SetVertexBufferData(std::span<const Vertex> src, int srcStart, int dstStart, int count, std::uint32_t) {
    CheckRange(src.size(), srcStart, dstStart, count, vertices_.size());
    // An empty upload changes no vertex, so stored pixel positions remain valid.
    if (count == 0) return;
    pixelsStored_ = false;
    std::memcpy(vertices_.data() + dstStart, src.data() + srcStart, static_cast<std::size_t>(count) * sizeof(Vertex));
    uploadedBytes_ += static_cast<std::uint64_t>(count) * sizeof(Vertex);
}

void Mesh::TransformPositions(const Vertex* v, int count, Vector2 scale, Vector2 offset, float* out) {
    const float sx = scale.x, sy = scale.y, ox = offset.x, oy = offset.y;
    for (int i = 0; i < count; ++i) {
        // Pairs are interleaved, so out needs room for 2 * count floats: vertex 3 lands in out[6]
        // and out[7].
        out[2 * i] = v[i].posX * sx + ox;
        out[2 * i + 1] = v[i].posY * sy + oy;
    }
}

void Mesh::SetIndexBufferData(std::span<const std::uint16_t> src, int srcStart, int dstStart, int count,
                              std::uint32_t flags) {
    CheckRange(src.size(), srcStart, dstStart, count, indices_.size());
    if (count == 0) return;
    // Checking all indices before the copy leaves the buffer untouched when one is bad. The test
    // uses the declared vertex count, so the vertex buffer must be sized first.
    if (!(flags & DONT_VALIDATE_INDICES)) {
        for (int i = 0; i < count; ++i) {
            if (src[srcStart + i] >= vertices_.size()) throw std::out_of_range("index addresses no vertex");
        }
    }
    std::memcpy(indices_.data() + dstStart, src.data() + srcStart, static_cast<std::size_t>(count) * sizeof(std::uint16_t));
    uploadedBytes_ += static_cast<std::uint64_t>(count) * sizeof(std::uint16_t);
}

void Mesh::SetSubMeshCount(int count) {
    if (count < 0) throw std::invalid_argument("negative sub-mesh count");
    // Resizing keeps the descriptors that still fit and adds empty ones.
    subMeshes_.resize(static_cast<std::size_t>(count));
}

void Mesh::SetSubMesh(int index, SubMeshDescriptor d, std::uint32_t flags) {
    if (index < 0 || index >= SubMeshCount()) throw std::out_of_range("no such sub-mesh");
    if (d.indexStart < 0 || d.indexCount < 0 || static_cast<std::size_t>(d.indexStart) + d.indexCount > indices_.size()) {
        throw std::out_of_range("sub-mesh outside the index buffer");
    }
    // The vertex range lets the draw path transform only the positions this sub-mesh reaches.
    // A builder that knows it saves a scan of the indices every frame; the range must still
    // lie inside the buffer (SDL checks every index against it when drawing).
    if (d.indexCount > 0 && d.vertexCount > 0 && (flags & DONT_VALIDATE_INDICES)) {
        if (d.firstVertex < 0 || static_cast<std::size_t>(d.firstVertex) + d.vertexCount > vertices_.size()) {
            throw std::out_of_range("sub-mesh vertex range outside the vertex buffer");
        }
    } else if (d.indexCount > 0) {
        // Plain min/max loop: the compiler vectorises it, minmax_element it does not.
        const std::uint16_t* p = indices_.data() + d.indexStart;
        // Starting at opposite extremes lets the first index replace both limits.
        unsigned lo = 0xFFFF, hi = 0;
        for (int i = 0; i < d.indexCount; ++i) {
            lo = std::min<unsigned>(lo, p[i]);
            hi = std::max<unsigned>(hi, p[i]);
        }
        // Testing hi is enough, since lo cannot exceed it.
        if (hi >= vertices_.size()) throw std::out_of_range("index addresses no vertex");
        d.firstVertex = static_cast<int>(lo);
        // Both ends are included: indices spanning 4 to 7 give firstVertex 4 and vertexCount 4.
        d.vertexCount = static_cast<int>(hi - lo + 1);
    } else {
        d.firstVertex = 0;
        d.vertexCount = 0;
    }
    // Stored only after the checks, so a throw leaves the previous descriptor in place.
    subMeshes_[static_cast<std::size_t>(index)] = d;
    // This replaces the mesh's single box rather than extending it, so with several sub-meshes the
    // last one set decides the bounds.
    if (!(flags & DONT_RECALCULATE_BOUNDS)) RecalculateBounds(d);
}

void Mesh::RecalculateBounds(const SubMeshDescriptor& d) {
    if (d.vertexCount == 0) {
        bounds_ = {};
        return;
    }
    // Seeding from a real vertex, not zero, keeps the origin out of the box when the mesh lies
    // elsewhere.
    float x0 = vertices_[d.firstVertex].posX, x1 = x0, y0 = vertices_[d.firstVertex].posY, y1 = y0;
    const int end = std::min<int>(d.firstVertex + d.vertexCount, VertexCount());
    for (int i = d.firstVertex; i < end; ++i) {
        x0 = std::min(x0, vertices_[i].posX);
        x1 = std::max(x1, vertices_[i].posX);
        y0 = std::min(y0, vertices_[i].posY);
        y1 = std::max(y1, vertices_[i].posY);
    }
    bounds_ = Rect::MinMax(x0, y0, x1, y1);
}

}  // namespace zq
