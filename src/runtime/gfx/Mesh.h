#pragma once
// A triangle mesh: one interleaved stream of 20-byte vertices, 16-bit indices and sub-meshes
// that each draw a range of the indices with their own material. Buffers are declared with a
// size and then filled in parts, the way a GPU mesh is uploaded, so that a builder can upload
// only the vertices it rewrote this frame.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runtime/Rect.h"
#include "runtime/Vector2.h"
#include "runtime/gfx/Vertex.h"

namespace zq {

class Mesh {
public:
    // Upload flags; the builders pass DONT_EVERYTHING every time.
    enum UpdateFlags : std::uint32_t {
        DEFAULT = 0,
        DONT_VALIDATE_INDICES = 1,
        DONT_RESET_BONE_BOUNDS = 2,
        DONT_NOTIFY_MESH_USERS = 4,
        DONT_RECALCULATE_BOUNDS = 8,
        DONT_EVERYTHING = 15,
    };

    struct SubMeshDescriptor {
        int indexStart = 0;
        int indexCount = 0;
        // The vertex range the indices reach. Computed from the indices when the descriptor is
        // set, unless the caller gives it (vertexCount > 0) together with DONT_VALIDATE_INDICES.
        int firstVertex = 0;
        int vertexCount = 0;
    };

    static constexpr int MAX_VERTICES = 65536;

    // Two triangles per quad q over its corners 4q..4q+3: 4q, 4q+1, 4q+2, 4q, 4q+2, 4q+3.
    // `indices` holds six entries per quad.
    static void FillQuadIndices(std::span<std::uint16_t> indices) {
        const std::size_t quads = indices.size() / 6;
        for (std::size_t q = 0; q < quads; ++q) {
            const auto b = static_cast<std::uint16_t>(4 * q);
            std::uint16_t* o = indices.data() + 6 * q;
            o[0] = b;
            o[1] = static_cast<std::uint16_t>(b + 1);
            o[2] = static_cast<std::uint16_t>(b + 2);
            o[3] = b;
            o[4] = static_cast<std::uint16_t>(b + 2);
            o[5] = static_cast<std::uint16_t>(b + 3);
        }
    }

    explicit Mesh(std::string name = {}) : name(std::move(name)) {}
    Mesh(const Mesh&) = delete;
    Mesh& operator=(const Mesh&) = delete;

    // Declares the buffers; contents become zero. Throws std::invalid_argument beyond 16-bit reach.
    void SetVertexBufferParams(int vertexCount);
    void SetIndexBufferParams(int indexCount);
    // Copies `count` items from `src[srcStart]` to buffer position `dstStart`; throws
    // std::out_of_range when either range leaves its buffer. Without DONT_VALIDATE_INDICES
    // every index must address a declared vertex.
    void SetVertexBufferData(std::span<const Vertex> src, int srcStart, int dstStart, int count,
                             std::uint32_t flags = DEFAULT);
    void SetIndexBufferData(std::span<const std::uint16_t> src, int srcStart, int dstStart, int count,
                            std::uint32_t flags = DEFAULT);

    void SetSubMeshCount(int count);
    int SubMeshCount() const { return static_cast<int>(subMeshes_.size()); }
    // Without DONT_RECALCULATE_BOUNDS the bounds become the box of the vertices the sub-mesh uses.
    void SetSubMesh(int index, SubMeshDescriptor descriptor, std::uint32_t flags = DEFAULT);
    const SubMeshDescriptor& GetSubMesh(int index) const { return subMeshes_.at(index); }

    // World-space box; the draw list skips a mesh whose bounds miss the camera's view.
    void SetBounds(const Rect& bounds) { bounds_ = bounds; }
    const Rect& Bounds() const { return bounds_; }

    std::span<const Vertex> Vertices() const { return vertices_; }
    // The vertex buffer to fill in place, as a mapped GPU buffer is: a builder that rewrites
    // its vertices every frame writes them here instead of into a copy it then uploads.
    // UnmapVertices counts the `writtenCount` vertices as uploaded.
    std::span<Vertex> MapVertices() {
        pixelsStored_ = false;
        return vertices_;
    }
    void UnmapVertices(int writtenCount) { uploadedBytes_ += static_cast<std::uint64_t>(writtenCount) * sizeof(Vertex); }
    std::span<const std::uint16_t> Indices() const { return indices_; }

    // Output pixel positions of the vertices, for a camera that maps pixel = world * scale +
    // offset. A builder that rewrites its vertices every frame writes their pixels beside them
    // (after MapVertices), while it has them in registers, instead of the draw path reading
    // every vertex back from memory; it fills the (x, y) pair of every vertex its sub-meshes
    // reach. Any later write to the vertex buffer drops them.
    float* MapPixelPositions(Vector2 scale, Vector2 offset) {
        pixelScale_ = scale;
        pixelOffset_ = offset;
        pixelsStored_ = true;
        return pixelXY_.data();
    }
    // The (x, y) pairs of every vertex, or null unless stored for exactly this mapping.
    const float* PixelPositions(Vector2 scale, Vector2 offset) const {
        return pixelsStored_ && scale == pixelScale_ && offset == pixelOffset_ ? pixelXY_.data() : nullptr;
    }
    // pixel = world * scale + offset for `count` vertices, into (x, y) pairs.
    static void TransformPositions(const Vertex* vertices, int count, Vector2 scale, Vector2 offset, float* out);
    int VertexCount() const { return static_cast<int>(vertices_.size()); }
    int IndexCount() const { return static_cast<int>(indices_.size()); }
    // Bytes moved by SetVertexBufferData and SetIndexBufferData so far.
    std::uint64_t UploadedBytes() const { return uploadedBytes_; }

    std::string name;

private:
    void RecalculateBounds(const SubMeshDescriptor& d);

    std::vector<Vertex> vertices_;
    std::vector<float> pixelXY_;
    Vector2 pixelScale_, pixelOffset_;
    bool pixelsStored_ = false;
    std::vector<std::uint16_t> indices_;
    std::vector<SubMeshDescriptor> subMeshes_;
    Rect bounds_;
    std::uint64_t uploadedBytes_ = 0;
};

}  // namespace zq
