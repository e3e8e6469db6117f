// Faces of many sizes: the library keeps only a bounded number open, and a size it closed
// comes back measuring exactly as before.
#include "runtime/ui/FontLibrary.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace zq {
namespace {

TEST(FontLibraryTest, ManySizesKeepTheOpenFacesBoundedAndAClosedSizeReopensAlike) {
    std::unique_ptr<FontLibrary> fonts;
    try {
        fonts = std::make_unique<FontLibrary>();
    } catch (const std::runtime_error& e) {
        GTEST_SKIP() << "no font on this machine: " << e.what();
    }
    const Vector2 small = fonts->Measure(12, false, "Top 10 (13 online)");
    const Vector2 smallBold = fonts->Measure(12, true, "Top 10 (13 online)");
    ASSERT_GT(small.x, 0.0f);
    for (int px = 13; px < 13 + 2 * static_cast<int>(FontLibrary::MAX_OPEN_FACES); ++px) {
        EXPECT_GT(fonts->Measure(px, px % 2 == 0, "+28").x, 0.0f) << px;
        // The size in use stays open while others come and go.
        EXPECT_NE(fonts->Get(40, false), nullptr);
    }
    EXPECT_LE(fonts->OpenFaces(), FontLibrary::MAX_OPEN_FACES);
    EXPECT_EQ(fonts->Measure(12, false, "Top 10 (13 online)").x, small.x);
    EXPECT_EQ(fonts->Measure(12, true, "Top 10 (13 online)").x, smallBold.x);
    EXPECT_GT(smallBold.x, small.x);
    EXPECT_EQ(fonts->LineHeight(12), fonts->LineHeight(12));
}

}  // namespace
}  // namespace zq
