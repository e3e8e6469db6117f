/*
 * Checks the way from world coordinates to pixels: camera mapping, mesh and sprite drawing through
 * WorldDrawList, mesh upload checks and material cloning. Mesh and sprite renderers are tied to a
 * list when they are constructed; list.Draw then sorts, culls and draws them through a camera into
 * a SoftwareRenderer, and the tests read presented pixels and the list's draw-call count. Meshes
 * are filled in a fixed order: buffer sizes, data, sub-mesh count, sub-mesh ranges.
 */
#include "runtime/gfx/WorldDrawList.h"

#include <gtest/gtest.h>

#include "runtime/gfx/Material.h"
#include "runtime/gfx/Mesh.h"
#include "runtime/gfx/MeshRenderer.h"
#include "runtime/gfx/SoftwareRenderer.h"
#include "runtime/gfx/SpriteRenderer.h"
#include "runtime/gfx/Texture.h"

namespace zq {
namespace {

constexpr Color32 kWhite{255, 255, 255, 255};
constexpr Color32 kBlack{0, 0, 0, 255};

// A 64 x 32 output showing world x in [-4, 4] and y in [-2, 2]: 8 pixels per unit.
Camera TestCamera(Vector2 position = {0, 0}) {
    Camera c;
    c.SetViewport(64, 32);
    // These are half extents: 4 units to each side and 2 up and down. 64 / 8 and 32 / 4 both give
    // 8 pixels per unit, so squares stay square and the expected pixels can be worked out by hand.
    c.SetOrthographic(4, 2);
    c.SetPosition(position);
    return c;
}

// One quad of world rectangle (x0, y0)-(x1, y1), full uv, in the quad pattern of the builders.
void AddQuad(std::vector<Vertex>& v, std::vector<std::uint16_t>& idx, float x0, float y0, float x1, float y1,
             Color32 tint) {
    // Taken before the corners are added, so the indices are relative to this quad: a second quad
    // starts at 4 and gets 4, 5, 6, 4, 6, 7.
    const auto q = static_cast<std::uint16_t>(v.size());
    v.push_back({x0, y0, 0, 0, tint});
    v.push_back({x0, y1, 0, 1, tint});
    v.push_back({x1, y1, 1, 1, tint});
    v.push_back({x1, y0, 1, 0, tint});
    for (std::uint16_t k : {0, 1, 2, 0, 2, 3}) idx.push_back(static_cast<std::uint16_t>(q + k));
}

void Upload(Mesh& mesh, const std::vector<Vertex>& v, const std::vector<std::uint16_t>& idx) {
    // The sizes come before the data, which is range-checked against them. Vertices go before
    // indices because unflagged index data is also checked against the vertex count.
    mesh.SetVertexBufferParams(static_cast<int>(v.size()));
    mesh.SetVertexBufferData(v, 0, 0, static_cast<int>(v.size()));
    mesh.SetIndexBufferParams(static_cast<int>(idx.size()));
    mesh.SetIndexBufferData(idx, 0, 0, static_cast<int>(idx.size()));
}

TEST(Camera, MapsWorldToPixelsYDown) {
    const Camera c = TestCamera({10, 5});
    // The last case traces the formula: x = 32 + (11 - 10) * 8 = 40 and y = 16 - (5.5 - 5) * 8 =
    // 12. The minus sign is the flip from world y up to pixel y down.
    struct Case { Vector2 world, pixel; } cases[] = {
        {{10, 5}, {32, 16}},  // centre
        {{6, 7}, {0, 0}},     // top-left corner
        {{14, 3}, {64, 32}},  // bottom-right corner
        {{11, 5.5f}, {40, 12}},
    };
    for (const auto& k : cases) {
        const Vector2 p = c.WorldToPixel(k.world);
        EXPECT_FLOAT_EQ(p.x, k.pixel.x);
        EXPECT_FLOAT_EQ(p.y, k.pixel.y);
        const Vector2 back = c.PixelToWorld(p);
        // The way back only has to agree closely, since the divisions round in float.
        EXPECT_NEAR(back.x, k.world.x, 1e-5);
        EXPECT_NEAR(back.y, k.world.y, 1e-5);
    }
    EXPECT_FLOAT_EQ(c.WorldToScreenPoint({6, 7}).y, 32.0f);  // screen points run y up
    // The rectangle starts at the lowest corner, not at the centre: 10 - 4 = 6 and 5 - 2 = 3, with
    // the full extents 8 x 4 as its size.
    EXPECT_EQ(c.ViewRect(), Rect(6, 3, 8, 4));
}

TEST(WorldDrawList, QuadOfKnownColourLandsWhereTheCameraSays) {
    SoftwareRenderer out(64, 32);
    WorldDrawList list;
    Mesh mesh("quad");
    std::vector<Vertex> v;
    std::vector<std::uint16_t> idx;
    // World (11, 4)-(13, 6) with the camera at (10, 5): pixels x 40..56, y 8..24.
    AddQuad(v, idx, 11, 4, 13, 6, {0, 200, 0, 255});
    Upload(mesh, v, idx);
    mesh.SetSubMeshCount(1);
    mesh.SetSubMesh(0, {0, 6});  // bounds recalculated from the vertices
    EXPECT_EQ(mesh.Bounds(), Rect(11, 4, 2, 2));
    Material mat;
    // Passing the list here is what registers the renderer; no later call adds it to the list.
    MeshRenderer renderer(&list);
    renderer.SetMesh(&mesh);
    renderer.SetMaterials({&mat});

    out.BeginFrame(Color::Black());
    list.Draw(out, TestCamera({10, 5}));
    out.Present();
    // The two green probes lie just inside opposite corners of 40..56 by 8..24, and the black ones
    // just outside the left, top and bottom edges. A camera that is a pixel or two off, or flipped
    // in y, would fail one of them.
    EXPECT_EQ(out.PresentedPixel(41, 9), (Color32{0, 200, 0, 255}));
    EXPECT_EQ(out.PresentedPixel(55, 23), (Color32{0, 200, 0, 255}));
    EXPECT_EQ(out.PresentedPixel(39, 16), kBlack);
    EXPECT_EQ(out.PresentedPixel(48, 7), kBlack);
    EXPECT_EQ(out.PresentedPixel(48, 25), kBlack);
    EXPECT_EQ(list.LastStats().drawCalls, 1);

    // Moved out of view: culled by its bounds, no draw call at all.
    out.BeginFrame(Color::Black());
    // This camera sees x from -14 to -6, while the mesh bounds start at 11. LastStats describes
    // the latest Draw, so the earlier call is not counted in.
    list.Draw(out, TestCamera({-10, 5}));
    out.Present();
    EXPECT_EQ(list.LastStats().drawCalls, 0);
}

TEST(WorldDrawList, StoredPixelPositionsServeOnlyTheirCameraAndTheVerticesTheyCameFrom) {
    SoftwareRenderer out(64, 32);
    WorldDrawList list;
    Mesh mesh;
    std::vector<Vertex> v;
    std::vector<std::uint16_t> idx;
    AddQuad(v, idx, 11, 4, 13, 6, kWhite);  // pixels x 40..56 with the camera at (10, 5)
    Upload(mesh, v, idx);
    mesh.SetSubMeshCount(1);
    mesh.SetSubMesh(0, {0, 6}, Mesh::DONT_EVERYTHING);
    // The flags skip the recalculation of the bounds, so they are given by hand. The rectangle is
    // wide enough to overlap the views of both cameras used below; otherwise culling could hide
    // the quad and the pixel checks would say nothing about stored positions.
    mesh.SetBounds({0, 0, 20, 10});
    Material mat;
    MeshRenderer renderer(&list);
    renderer.SetMesh(&mesh);
    renderer.SetMaterials({&mat});
    const Camera stored = TestCamera({10, 5});
    // MapPixelPositions hands out the buffer to write and records the scale and offset it is meant
    // for. Both have to be the ones used for the transform, or a later lookup would serve pixels
    // of another camera.
    Mesh::TransformPositions(mesh.Vertices().data(), 4, stored.Scale(), stored.Offset(),
                             mesh.MapPixelPositions(stored.Scale(), stored.Offset()));
    ASSERT_NE(mesh.PixelPositions(stored.Scale(), stored.Offset()), nullptr);
    // Draws a whole new frame per call, so each check goes through the list's choice between
    // stored and freshly transformed positions.
    auto whiteAt = [&](const Camera& camera, int x, int y) {
        out.BeginFrame(Color::Black());
        list.Draw(out, camera);
        out.Present();
        return out.PresentedPixel(x, y) == kWhite;
    };
    EXPECT_TRUE(whiteAt(stored, 41, 9));
    EXPECT_FALSE(whiteAt(stored, 39, 9));
    // Another camera (one unit to the right: the quad lands 8 pixels left) transforms afresh.
    EXPECT_TRUE(whiteAt(TestCamera({11, 5}), 33, 9));
    // Pixel 50 lies inside the stored range 40..56 but outside the right one for this camera,
    // 32..48. It would be white just when the stored positions were used for the wrong camera.
    EXPECT_FALSE(whiteAt(TestCamera({11, 5}), 50, 9));
    // Rewritten vertices drop the stored pixels: the quad moved one unit left is drawn there.
    for (Vertex& vertex : mesh.MapVertices()) vertex.posX -= 1.0f;
    // Mapping the vertices for writing is enough to drop the stored positions; no separate call
    // invalidates them. The lookup uses the same scale and offset as before, so a null result can
    // come just from the rewrite.
    EXPECT_EQ(mesh.PixelPositions(stored.Scale(), stored.Offset()), nullptr);
    EXPECT_TRUE(whiteAt(stored, 33, 9));
    EXPECT_FALSE(whiteAt(stored, 50, 9));
}

TEST(WorldDrawList, SubMeshesUseTheirOwnMaterialsInIndexOrder) {
    SoftwareRenderer out(64, 32);
    WorldDrawList list;
    Texture red(2, 2), blue(2, 2);
    red.Fill({255, 0, 0, 255});
    blue.Fill({0, 0, 255, 255});
    Mesh mesh;
    std::vector<Vertex> v;
    std::vector<std::uint16_t> idx;
    AddQuad(v, idx, -3, -1, 1, 1, kWhite);  // sub-mesh 0, red
    AddQuad(v, idx, -1, -1, 3, 1, kWhite);  // sub-mesh 1, blue, drawn over the overlap
    Upload(mesh, v, idx);
    mesh.SetSubMeshCount(2);
    // A sub-mesh is a first index and an index count. Each quad added six indices, so the second
    // range starts at 6.
    mesh.SetSubMesh(0, {0, 6}, Mesh::DONT_EVERYTHING);
    mesh.SetSubMesh(1, {6, 6}, Mesh::DONT_EVERYTHING);
    mesh.SetBounds({-4, -2, 8, 4});
    Material a, b;
    a.SetMainTexture(&red);
    b.SetMainTexture(&blue);
    MeshRenderer renderer(&list);
    renderer.SetMesh(&mesh);
    // Materials are matched to sub-meshes by position: the first serves sub-mesh 0 and the second
    // sub-mesh 1.
    renderer.SetMaterials({&a, &b});

    out.BeginFrame(Color::Black());
    list.Draw(out, TestCamera());
    out.Present();
    EXPECT_EQ(out.PresentedPixel(12, 16), (Color32{255, 0, 0, 255}));   // x = -2.5
    // The quads overlap for world x from -1 to 1, pixels 24..40. Blue here shows that the later
    // sub-mesh is drawn later; the probes at 12 and 52 each lie in one quad alone.
    EXPECT_EQ(out.PresentedPixel(32, 16), (Color32{0, 0, 255, 255}));   // x = 0, overlap
    EXPECT_EQ(out.PresentedPixel(52, 16), (Color32{0, 0, 255, 255}));   // x = 2.5
    EXPECT_EQ(list.LastStats().drawCalls, 2);
}

TEST(WorldDrawList, DrawsByLayerThenOrderThenRegistration) {
    struct Case {
        int layerA, orderA, layerB, orderB;
        bool bOnTop;
    } cases[] = {
        // Layers are plain numbers, drawn lowest first.
        {3, 0, 3, 1, true},       // higher order on top
        {3, 5, 3, 1, false},      // lower order below
        {4, 0, 3, 40000, false},  // layer beats order
        {2, 0, 3, -5, true},      // lower layer below
        {3, 3, 3, 3, true},       // tie: later registration on top
    };
    for (const auto& k : cases) {
        // A new list per case keeps the registration order fixed at a, then b, which the tie case
        // depends on.
        SoftwareRenderer out(64, 32);
        WorldDrawList list;
        // Declared after the list, so they are destroyed before it and do not outlive the list
        // they point to.
        SpriteRenderer a(&list), b(&list);
        // Both sprites have the same size and stay at the same default position, so they overlap
        // fully and the centre pixel shows whichever was drawn last. Without a texture, the
        // sprite's own colour is what appears.
        a.SetSprite(nullptr, {0, 0, 100, 100});  // 1 x 1 world unit at 100 pixels per unit
        b.SetSprite(nullptr, {0, 0, 100, 100});
        a.color = Color(1, 0, 0);
        b.color = Color(0, 1, 0);
        a.SetSorting(k.layerA, k.orderA);
        b.SetSorting(k.layerB, k.orderB);
        out.BeginFrame(Color::Black());
        list.Draw(out, TestCamera());
        out.Present();
        const Color32 want = k.bOnTop ? Color32{0, 255, 0, 255} : Color32{255, 0, 0, 255};
        EXPECT_EQ(out.PresentedPixel(32, 16), want) << k.layerA << "/" << k.orderA << " vs " << k.layerB << "/" << k.orderB;
    }
}

TEST(WorldDrawList, SpriteRotatesAboutItsPivotAndDisabledDrawsNothing) {
    SoftwareRenderer out(64, 32);
    WorldDrawList list;
    SpriteRenderer s(&list);
    // 2 x 0.5 units, pivot at the left edge's middle, turned +90 degrees: covers x in
    // [-0.25, 0.25], y in [0, 2] around the position.
    s.SetSprite(nullptr, {0, 0, 200, 50}, {0, 0.5f}, 100.0f);
    s.position = {1, -1};
    s.rotation = 1.5707964f;
    s.color = Color(1, 1, 0);
    out.BeginFrame(Color::Black());
    list.Draw(out, TestCamera());
    out.Present();
    const Vector2 inside = TestCamera().WorldToPixel({1, 0.5f});
    // Without the rotation the sprite would reach from x = 1 to 3 just below y = -0.75 and cover
    // this pixel. Turned, it covers x from 0.75 to 1.25, so the pixel has to be black.
    const Vector2 outside = TestCamera().WorldToPixel({2, -0.75f});
    EXPECT_EQ(out.PresentedPixel(int(inside.x), int(inside.y)), (Color32{255, 255, 0, 255}));
    EXPECT_EQ(out.PresentedPixel(int(outside.x), int(outside.y)), kBlack);

    // A disabled renderer stays tied to the list but has to cost no draw call, not just draw
    // something invisible.
    s.SetEnabled(false);
    out.BeginFrame(Color::Black());
    list.Draw(out, TestCamera());
    out.Present();
    EXPECT_EQ(out.PresentedPixel(int(inside.x), int(inside.y)), kBlack);
    EXPECT_EQ(list.LastStats().drawCalls, 0);
}

TEST(Mesh, UploadsAreRangeCheckedAndSubMeshesKnowTheirVertices) {
    Mesh mesh;
    mesh.SetVertexBufferParams(8);
    mesh.SetIndexBufferParams(12);
    std::vector<Vertex> v(8);
    // The arguments are source start, destination start and count. Here 4 + 5 = 9 passes the 8
    // vertices of the buffer; in the next call 6 + 4 = 10 passes the 8 vertices of the source.
    EXPECT_THROW(mesh.SetVertexBufferData(v, 0, 4, 5), std::out_of_range);
    EXPECT_THROW(mesh.SetVertexBufferData(v, 6, 0, 4), std::out_of_range);
    mesh.SetVertexBufferData(v, 0, 4, 4);
    // Just the accepted upload counts: four vertices of 20 bytes, which are four floats and a
    // four-byte colour. The two refused calls must leave the total alone.
    EXPECT_EQ(mesh.UploadedBytes(), 4u * 20u);

    const std::vector<std::uint16_t> idx = {4, 5, 6, 4, 6, 7, 0, 1, 2, 0, 2, 9};
    EXPECT_THROW(mesh.SetIndexBufferData(idx, 0, 0, 12), std::out_of_range);  // 9 addresses no vertex
    mesh.SetIndexBufferData(idx, 0, 0, 12, Mesh::DONT_EVERYTHING);             // taken unchecked
    mesh.SetSubMeshCount(2);
    mesh.SetSubMesh(0, {0, 6}, Mesh::DONT_EVERYTHING);
    // The vertex range comes from the indices themselves: the first six run from 4 to 7, so it
    // starts at 4 and holds 7 - 4 + 1 = 4 vertices. This is worked out despite the flags.
    EXPECT_EQ(mesh.GetSubMesh(0).firstVertex, 4);
    EXPECT_EQ(mesh.GetSubMesh(0).vertexCount, 4);
    // A sub-mesh that reaches past the vertices is refused even with the flags: the draw would read past them.
    EXPECT_THROW(mesh.SetSubMesh(1, {6, 6}, Mesh::DONT_EVERYTHING), std::out_of_range);
    // The range itself is too long: 10 + 6 = 16 passes the 12 indices of the buffer.
    EXPECT_THROW(mesh.SetSubMesh(1, {10, 6}), std::out_of_range);
    // 16-bit indices reach 0..65535, so one vertex more than 65536 could not be addressed.
    EXPECT_THROW(mesh.SetVertexBufferParams(65537), std::invalid_argument);
}

TEST(Material, CloneCopiesEverythingAndIsIndependent) {
    Texture t(1, 1);
    Material tmpl("Sprites/Tinted", BlendMode::Additive);
    tmpl.SetMainTexture(&t);
    tmpl.SetFloat("_ScreenDPIInv", 0.5f);
    tmpl.SetColor("_Tint", Color(1, 0, 0, 1));
    auto copy = tmpl.Clone();
    // The clone refers to the same texture and does not duplicate it; independence applies to the
    // material's own values.
    EXPECT_EQ(copy->GetMainTexture(), &t);
    EXPECT_EQ(copy->blend, BlendMode::Additive);
    EXPECT_FLOAT_EQ(copy->GetFloat("_ScreenDPIInv"), 0.5f);
    EXPECT_EQ(copy->GetColor("_Tint"), Color(1, 0, 0, 1));
    copy->SetFloat("_ScreenDPIInv", 2.0f);
    EXPECT_FLOAT_EQ(tmpl.GetFloat("_ScreenDPIInv"), 0.5f);
    EXPECT_FALSE(copy->HasFloat("_BoardScale"));
    // The second argument is the fallback for a value that is not set. Asking HasFloat first tells
    // a missing value from one that happens to equal the fallback.
    EXPECT_FLOAT_EQ(copy->GetFloat("_BoardScale", 7.0f), 7.0f);
}

}  // namespace
}  // namespace zq
