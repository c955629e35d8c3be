/*
 * Checks that a picture written as JSON rows of palette characters parses into runs of equal cells
 * and draws as tinted rectangles, and that malformed text is refused with an exact message. The
 * drawing test goes from FromText through an Image and ui->Layout to the draw list; the failure
 * test stops at the parser.
 */
#include <string>

#include "engine/ui/Picture.h"
#include "engine/ui/UIDrawList.h"
#include "tests/support/UITestWorld.h"

namespace {

using Engine::Picture;

class PictureTest : public TestSupport::UITestWorld {};

TEST_F(PictureTest, CellsDrawAsRunsFittedAndCentredAndTinted) {
    std::string error;
    auto picture = Picture::FromText(R"({
  "palette": {"r": [1, 0, 0], "b": [0, 0, 1, 0.5]},
  "rows": ["rr.b",
           ".bbb"]
})", "Arrow.json", error);
    ASSERT_NE(picture, nullptr) << error;
    EXPECT_EQ(picture->Width(), 4);
    EXPECT_EQ(picture->Height(), 2);
    // ASSERT guards the rest of the test, which expects one draw item for each run.
    ASSERT_EQ(picture->Runs().size(), 3u);  // "rr", "b" and "bbb": transparent cells make none

    auto& canvas = MakeCanvas();
    auto& box = MakeBox("Icon", canvas, {400, 100});
    auto* image = box.GetComponent<Engine::Image>();
    // The image gets a bare pointer, so the local picture must stay alive until the draw list has
    // been built.
    image->picture = picture.get();
    image->SetColor({0.5f, 1, 1, 1});
    ui->Layout();
    Engine::UIDrawList list;
    ui->BuildDrawList(list);
    ASSERT_EQ(list.items.size(), 3u);
    // Cells of 50 (the height limits), the 200-wide picture centred in the 400-wide box.
    const Engine::Vec2 origin = ScreenRect(box).min + Engine::Vec2(100, 0);
    // Rows are written from the top while y grows upwards, so row 1 fills the upper 50 units.
    // Corner 0 is the lower left and corner 2 the upper right.
    const Engine::UIDrawItem& first = list.items[0];  // "rr" on the top row
    EXPECT_EQ(first.kind, Engine::UIDrawKind::Rect);
    EXPECT_NEAR(first.corners[0].x, origin.x, 1e-3f);
    EXPECT_NEAR(first.corners[0].y, origin.y + 50, 1e-3f);
    EXPECT_NEAR(first.corners[2].x, origin.x + 100, 1e-3f);
    EXPECT_NEAR(first.corners[2].y, origin.y + 100, 1e-3f);
    // The image colour multiplies the palette colour: red 1 * 0.5 = 0.5.
    EXPECT_FLOAT_EQ(first.color.r, 0.5f);
    const Engine::UIDrawItem& last = list.items[2];  // "bbb" on the bottom row
    // The run starts in the second column, one cell of 50 in, and ends after column four at 200.
    EXPECT_NEAR(last.corners[0].x, origin.x + 50, 1e-3f);
    EXPECT_NEAR(last.corners[0].y, origin.y, 1e-3f);
    EXPECT_NEAR(last.corners[2].x, origin.x + 200, 1e-3f);
    EXPECT_FLOAT_EQ(last.color.a, 0.5f);
}

// Each failure returns null and fills in the file name passed by the caller, the line of the
// offending entry and the reason. Rows are numbered from 1, and the first row sets the width that
// the others must match.
TEST_F(PictureTest, BrokenPicturesFailWithTheFileAndLine) {
    const struct {
        const char* what;
        const char* text;
        const char* message;
    } cases[] = {
        {"no rows", R"({"palette": {}})", "P.json:1: a picture needs \"palette\" and \"rows\""},
        {"unknown key", "{\"palette\": {}, \"rows\": [\"a\"],\n \"size\": 3}", "P.json:2: unknown picture key 'size'"},
        {"colour out of range", "{\"rows\": [\"a\"], \"palette\": {\n \"a\": [2, 0, 0]}}",
         "P.json:2: palette entry 'a' must be one character (not '.' or ' ') with a colour [r, g, b] or [r, g, b, a] in 0..1"},
        {"ragged rows", "{\"palette\": {\"a\": [1, 1, 1]},\n \"rows\": [\"aa\", \"a\"]}",
         "P.json:2: row 2 is 1 cells wide, the first is 2"},
        {"key missing from the palette", "{\"palette\": {\"a\": [1, 1, 1]},\n \"rows\": [\"ab\"]}",
         "P.json:2: row 1 uses 'b', which the palette does not name"},
        {"row not a string", "{\"palette\": {},\n \"rows\": [3]}", "P.json:2: row 1 is not a string"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop so that a message from an earlier case cannot satisfy a later
        // one.
        std::string error;
        EXPECT_EQ(Picture::FromText(c.text, "P.json", error), nullptr) << c.what;
        EXPECT_EQ(error, c.message) << c.what;
    }
}

}  // namespace
