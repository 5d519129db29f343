// The picture and icon controls on a dialog of their own: pictures at 96 and 144 DPI with their
// transparent pixels and mixed layers, the clickable pictures, and the icon button's states.
#include "ui/controls/CBitmapCtrl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/description/CResourceHandler.h"
#include "ui/controls/CCtrCreator.h"
#include "ui/controls/CIconCtrl.h"
#include "ui/sheet/CMsgInfo.h"
#include "platform/emu/EmuWindows.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TestFiles.h"
#include "tests/ui/controls/ControlsFixture.h"
#include "tests/ui/sheet/DisplayFixture.h"

namespace {

using namespace Qvpf;

// Photo: one picture. Layers: mixed, A and B hidden (their layers show), C not. Side cycles two
// options by clicks; Lone has one selectable option; Tone is the icon button's, Three hidden.
constexpr std::string_view kPicturesDescription = R"(*RegSubKey: PicturesTest
*DefaultStringDLL: Lay
*DefaultLayoutDLL: Lay
*Feature: RESDLL
{
    *Option: Lay
    {
        *Name: "DisplayTest.dll"
    }
}
*Feature: Photo
{
}
*Feature: Layers
{
    *Option: A
    {
    }
    *Option: B
    {
    }
    *Option: C
    {
    }
}
*Feature: Side
{
    *DefaultOption: Front
    *Option: Front
    {
    }
    *Option: Back
    {
    }
}
*Feature: Lone
{
    *DefaultOption: Only
    *Option: Only
    {
    }
    *Option: Gone
    {
    }
}
*Feature: Tone
{
    *DefaultOption: One
    *Option: One
    {
    }
    *Option: Two
    {
    }
    *Option: Three
    {
    }
}
*Feature: Open
{
}
*ConstraintsArray: HideLayerA
{
    *Constraint: LIST(Layers.A, HIDE, NONE)
}
*ConstraintsArray: HideLayerB
{
    *Constraint: LIST(Layers.B, HIDE, NONE)
}
*ConstraintsArray: HideLoneGone
{
    *Constraint: LIST(Lone.Gone, HIDE, NONE)
}
*ConstraintsArray: HideToneThree
{
    *Constraint: LIST(Tone.Three, HIDE, NONE)
}
*Dialog: DLG_Test
{
    *Resource: RESDLL.Lay.300
    *Bitmap: BMP_Photo
    {
        *Feature: Photo
        *Resource: RESDLL.Lay.3001
    }
    *Bitmap: BMP_Layers
    {
        *Feature: Layers
        *Resource: RESDLL.Lay.3002
    }
    *ClickBitmap: BMP_Side
    {
        *Feature: Side
        *Resource: RESDLL.Lay.3003
    }
    *ClickBitmap: BMP_Lone
    {
        *Feature: Lone
        *Resource: RESDLL.Lay.3004
    }
    *ClickBitmap: BMP_Open
    {
        *Feature: Open
        *Resource: RESDLL.Lay.3005
    }
    *ClickIcon: ICO_Tone
    {
        *Feature: Tone
        *Resource: RESDLL.Lay.3006
    }
}
*Dialog: DLG_Plain
{
    *Resource: RESDLL.Lay.402
}
)";

// Colours are written as 0xRRGGBB. None of them is 0, because the pixel tables further down use 0
// to mean that the dialog's face is expected.
constexpr uint32_t kRed = 0xFF0000, kBlue = 0x0000FF, kGreen = 0x00FF00, kYellow = 0xFFFF00,
                   kMagenta = 0xFF00FF, kNormalGrey = 0x808080;

// A packed 24-bit DIB, bottom-up as bitmap resources are, coloured by `colour(x, y)` (y down).
template <typename Colour>
std::string Dib(int width, int height, Colour colour)
{
    // The header is a 40-byte BITMAPINFOHEADER: size, width, height, one plane, 24 bits per pixel,
    // then six zero fields. A positive height marks the rows as bottom-up, which is why the loop
    // below starts at the last row.
    std::string dib;
    QvTest::PutLE(dib, 40, 4);
    QvTest::PutLE(dib, static_cast<uint32_t>(width), 4);
    QvTest::PutLE(dib, static_cast<uint32_t>(height), 4);
    QvTest::PutLE(dib, 1, 2);
    QvTest::PutLE(dib, 24, 2);
    for (int i = 0; i < 6; ++i)
        QvTest::PutLE(dib, 0, 4);
    // Rows of a DIB end on a 4-byte boundary. A width of 10 would give 30 bytes and a pad of 2;
    // the widths used here, 100, 12 and 20, give multiples of 4, and the outer modulo turns their
    // pad of 4 into 0.
    const int pad = (4 - width * 3 % 4) % 4;
    for (int y = height - 1; y >= 0; --y) {
        for (int x = 0; x < width; ++x) {
            const uint32_t rgb = colour(x, y);
            // A 24-bit pixel is stored blue, green, red, so the low byte of 0xRRGGBB goes first.
            // Swapping the order would exchange red and blue in the pixel checks.
            dib.push_back(static_cast<char>(rgb & 0xFF));
            dib.push_back(static_cast<char>((rgb >> 8) & 0xFF));
            dib.push_back(static_cast<char>((rgb >> 16) & 0xFF));
        }
        dib.append(static_cast<size_t>(pad), '\0');
    }
    return dib;
}

// The photo: 100 by 50, red left of x 50, blue right, a magenta hole at x 40-59, y 20-29.
bool InPhotoHole(int x, int y)
{
    // The upper bounds are exclusive: x 59 and y 29 are still in the hole, 60 and 30 are not.
    return x >= 40 && x < 60 && y >= 20 && y < 30;
}

uint32_t PhotoColour(int x, int y)
{
    // The hole has to be tested before the halves, since it lies across their border: 50, 25 is
    // magenta although x 50 belongs to the blue half.
    return InPhotoHole(x, y) ? kMagenta : x < 50 ? kRed : kBlue;
}

// A 16 by 16 icon of one colour: RT_ICON `image` and its RT_GROUP_ICON `group`.
std::string IconSource(int group, int image, uint32_t rgb)
{
    // An icon image starts with the same 40-byte header, but its height is given as 32 for 16
    // rows, because it counts the colour rows and the mask rows together.
    std::string bytes;
    QvTest::PutLE(bytes, 40, 4);
    QvTest::PutLE(bytes, 16, 4);
    QvTest::PutLE(bytes, 32, 4);
    QvTest::PutLE(bytes, 1, 2);
    QvTest::PutLE(bytes, 32, 2);
    for (int i = 0; i < 6; ++i)
        QvTest::PutLE(bytes, 0, 4);
    // The top byte is the alpha value; 0xFF makes each pixel opaque, so the icon is a full square
    // of its colour.
    for (int i = 0; i < 16 * 16; ++i)
        QvTest::PutLE(bytes, 0xFF000000 | rgb, 4);
    // The mask has one bit per pixel: 16 bits are 2 bytes, padded to 4 per row, for 16 rows. All
    // zero, it masks nothing out.
    bytes.append(16 * 4, '\0');
    // The group is a directory with one entry: a reserved word, type 1 for icons and a count of 1,
    // then the entry's size, planes, bit depth, byte count and image id. The byte count is 40 +
    // 1024 + 64 = 1128.
    std::string directory;
    QvTest::PutLE(directory, 0, 2);
    QvTest::PutLE(directory, 1, 2);
    QvTest::PutLE(directory, 1, 2);
    // Width 16, height 16, no palette count and a reserved byte. The explicit length of 4 keeps
    // the two zero bytes, at which a plain literal would end.
    directory += std::string("\x10\x10\x00\x00", 4);
    QvTest::PutLE(directory, 1, 2);
    QvTest::PutLE(directory, 32, 2);
    QvTest::PutLE(directory, static_cast<uint32_t>(bytes.size()), 4);
    // The entry points to its image by the id of the ICON resource, so this must be the same
    // `image` as in the text returned below.
    QvTest::PutLE(directory, static_cast<uint16_t>(image), 2);
    return "resource ICON " + std::to_string(image) + " hex \"" + QvTest::Hex(bytes) +
           "\"\nresource GROUP_ICON " + std::to_string(group) + " hex \"" + QvTest::Hex(directory) +
           "\"\n";
}

const std::string& PicturesResources()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid for each page that is opened.
    static const std::string source = [] {
        const auto bitmap = [](int id, const std::string& dib) {
            return "resource BITMAP " + std::to_string(id) + " hex \"" + QvTest::Hex(dib) + "\"\n";
        };
        // The inner function captures `rgb` by value because it is used after the outer one has
        // returned.
        const auto plain = [](uint32_t rgb) { return [rgb](int, int) { return rgb; }; };
        // Each icon gets an image id of its own, 1 to 5, so that no group shows another's picture.
        // The dialog's items carry the ids that the description names after RESDLL.Lay, and dialog
        // 402 has a Cancel button but no OK, by which a test recognises it.
        return "language 0x0409\n" + bitmap(5000, Dib(100, 50, PhotoColour)) +
               bitmap(5001, Dib(12, 8, plain(kGreen))) + bitmap(5002, Dib(12, 8, plain(kYellow))) +
               bitmap(5003, Dib(12, 8, plain(kRed))) + bitmap(5004, Dib(20, 10, plain(kBlue))) +
               IconSource(28300, 1, kNormalGrey) + IconSource(28301, 2, 0x404040) +
               IconSource(28302, 3, 0xFFFFFF) + IconSource(6001, 4, kRed) +
               IconSource(6002, 5, kBlue) + R"(
dialog 300
  caption "Pictures"
  font 8 "MS Shell Dlg"
  rect 0 0 240 120
  style DS_SETFONT WS_POPUP WS_CAPTION
  item 3001 Static "" 7 7 20 10 SS_NOTIFY
  item 3002 Static "" 130 7 60 30 SS_NOTIFY
  item 3003 Static "" 7 80 20 10 SS_NOTIFY
  item 3004 Static "" 40 80 20 10 SS_NOTIFY
  item 3005 Static "" 70 80 20 10 SS_NOTIFY
  item 3006 Static "" 130 60 30 30 SS_NOTIFY
end
dialog 402
  caption "Dialog"
  font 8 "MS Shell Dlg"
  rect 0 0 200 100
  style DS_SETFONT WS_POPUP WS_CAPTION
  item 2 Button "Cancel" 70 80 50 14 WS_TABSTOP
end
)";
    }();
    return source;
}

// The page with its controls made by the creator; the screen's DPI as set before it opens.
class CPicturesPage
{
public:
    ~CPicturesPage()
    {
        // The hook may refer to locals of a test that has already ended, so it is removed before
        // the members are destroyed. The creator maker is put back only if Open() got as far as
        // saving it; otherwise the null in `m_previous` would replace the one in use.
        QvEmu::SetModalLoopHook(nullptr);
        if (m_opened)
            SetControlCreatorMaker(m_previous);
    }

    // Fills the model first, then opens the dialog, then makes the controls, which need the
    // dialog's window and items. A failed ASSERT just returns from here, so a caller outside
    // SetUp() has to ask HasFatalFailure() before it goes on.
    void Open()
    {
        ASSERT_TRUE(f.ready);
        m_opened = true;
        // The maker is shared beyond this page, so it is saved before it is cleared and the
        // destructor can restore it.
        m_previous = GetControlCreatorMaker();
        SetControlCreatorMaker(nullptr);
        f.data.SetResourceHandler(&resources);
        f.model->names = {{"Tone", u"&Tone"}, {"Tone.One", u"One"}, {"Tone.Two", u"Two"}};
        // As the device model answers pictures: the module, then the id.
        auto& photo = f.model->At("Photo").attributes;
        photo["*Bitmap:"] = {"DisplayTest.dll", "5000"};
        f.model->At("Layers").attributes["*ImageMixed:"] = {"True"};
        // Here the module and the id are one string joined by an equals sign, while the photo's
        // feature above has them as two values. Layer C is placed at 0, 0 so that it would cover
        // points expected to show the face if it were drawn by mistake.
        const struct
        {
            const char* feature;
            const char* option;
            const char* bitmap;
            const char* x;
            const char* y;
        } options[] = {
            {"Layers", "A", "DisplayTest.dll=5001", "10", "5"},
            {"Layers", "B", "DisplayTest.dll=5002", "40", "20"},
            {"Layers", "C", "DisplayTest.dll=5003", "0", "0"},
            {"Side", "Front", "DisplayTest.dll=5004", nullptr, nullptr},
            {"Side", "Back", "DisplayTest.dll=5004", nullptr, nullptr},
            {"Lone", "Only", "DisplayTest.dll=5004", nullptr, nullptr},
        };
        for (const auto& o : options) {
            auto& attributes = f.model->At(o.feature).optionAttributes[o.option];
            attributes["*Bitmap:"] = {o.bitmap};
            // The offsets are given in pairs, so testing x is enough. Without the test a null
            // pointer would be turned into a string, which is undefined.
            if (o.x != nullptr) {
                attributes["*XOffset:"] = {o.x};
                attributes["*YOffset:"] = {o.y};
            }
        }
        f.model->At("Tone").optionAttributes["One"]["*Icon:"] = {"DisplayTest.dll=6001"};
        f.model->At("Tone").optionAttributes["Two"]["*Icon:"] = {"DisplayTest.dll=6002"};
        f.model->At("Open").attributes["*Action:"] = {"OpenDialog", "DLG_Plain"};
        ASSERT_NE(f.Open(), nullptr);
        (void)f.data.OnEvent();
        for (const char* name :
             {"BMP_Photo", "BMP_Layers", "BMP_Side", "BMP_Lone", "BMP_Open", "ICO_Tone"})
            Put(name);
        (void)QvEmu::PumpMessages();
    }

    // The creator's control for the node, put on the page as the display would.
    void Put(const std::string& name)
    {
        // The raw pointer is taken before the move, which leaves `made` empty, and InitDisplay
        // runs once the display holds the control. A failed ASSERT ends this call alone: Open()
        // goes on to the next name, but the failure stays recorded as fatal.
        CCtrCreator creator(f.data, f.info);
        std::unique_ptr<IDspControl> made = creator.Create(name, f.window, "DLG_Test", nullptr);
        ASSERT_NE(made, nullptr) << name;
        IDspControl* control = made.get();
        f.display->AddControl(std::move(made));
        CMsgInfo record(WM_INITDIALOG, 0, 0, f.window);
        (void)control->InitDisplay(record);
    }
    template <typename T>
    T* Control(const std::string& name)
    {
        // The cast also accepts derived classes: BMP_Side is found both as CBitmapCtrl and as
        // CSelectOptionBitmap. The result is null if either the name or the type does not fit, and
        // the display keeps ownership.
        for (const auto& control : f.display->Controls())
            if (auto* typed = dynamic_cast<T*>(control.get()); typed && typed->GetName() == name)
                return typed;
        return nullptr;
    }
    // Where the control's top-left pixel is in a snapshot of the dialog window.
    POINT InSnapshot(int id)
    {
        // Both rectangles are in screen coordinates and the dialog's includes its caption and
        // frame, so the difference fits a snapshot of the whole window, not of its client area.
        RECT dialog{}, control{};
        (void)GetWindowRect(f.window, &dialog);
        (void)GetWindowRect(GetDlgItem(f.window, id), &control);
        return {control.left - dialog.left, control.top - dialog.top};
    }
    static POINT CentreOf(HWND window)
    {
        RECT rect{};
        (void)GetWindowRect(window, &rect);
        // The point is in screen coordinates, as ClickAt() and MoveMouse() are given them.
        return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    }
    LRESULT Send(int id, UINT message)
    {
        // The message goes straight to the control, without moving the mouse, and has been handled
        // on return. What it leaves in the queue, such as a repaint, waits for PumpMessages().
        return SendMessageW(GetDlgItem(f.window, id), message, 0, MAKELPARAM(2, 2));
    }

    QvTest::CDisplayFixture f{kPicturesDescription, PicturesResources()};
    CResourceHandler resources{u"C:\\drv"};

private:
    // Meaningful only while `m_opened` is true; a saved maker may itself be null.
    ControlCreatorMaker m_previous = nullptr;
    bool m_opened = false;
};

// Opens the page before each test. A fatal failure in Open() is then one in SetUp(), and the
// test's body is skipped.
class CPictureControlsTest : public ::testing::Test, public CPicturesPage
{
protected:
    void SetUp() override { Open(); }
};

// Not a test of the fixture, because the DPI has to be set before the page opens, and each DPI
// needs a page of its own.
TEST(PictureControlsDpiTest, PicturesAreComposedAt96DpiAndEnlargedToTheScreen)
{
    for (const int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        ASSERT_TRUE(QvEmu::SetScreenDpi(dpi));
        CPicturesPage t;
        t.Open();
        // Leaves the loop instead of returning, so that the DPI is still reset at the end.
        if (testing::Test::HasFatalFailure())
            break;
        // The doubled scale keeps 1.5 in whole numbers: at 144 DPI it is 3, so px(100) is 150 and
        // px(25) is 37, rounded down.
        const int scale2 = dpi * 2 / 96; // the scale doubled: 2 or 3
        const auto px = [&](int v) { return v * scale2 / 2; };
        const QvEmu::CPicture shot = QvEmu::SnapshotWindow(t.f.window);
        ASSERT_FALSE(shot.Empty());
        EXPECT_TRUE(QvTest::MatchesGolden(shot,
                                          QvTest::TestDataDir() / "ui" / "controls" /
                                              ("pictures-" + std::to_string(dpi) + ".png"),
                                          {16, 0.002}));

        // The photo: 100 by 50 at 96 DPI, 150 by 75 at 144; the control grows to it.
        RECT photo{};
        (void)GetClientRect(GetDlgItem(t.f.window, 3001), &photo);
        // The template gives the item 20 by 10 dialog units, less than the picture needs, so
        // reaching these sizes shows that the control has grown. They are lower bounds.
        EXPECT_GE(photo.right, px(100));
        EXPECT_GE(photo.bottom, px(50));
        const POINT p = t.InSnapshot(3001);
        // The point is 4 pixels left of the mixed control and below the photo, which ends at 50.
        // Taking the face's colour from the same snapshot avoids a fixed system colour.
        const POINT dialogPoint{t.InSnapshot(3002).x - 4, p.y + px(60)}; // plain dialog face
        const uint32_t face = shot.At(dialogPoint.x, dialogPoint.y);
        // The points lie on both sides of the hole's edges: 41, 21 and 58, 28 are inside it; 38,
        // 61 and y 31 are outside. 50, 25 would be blue if magenta were not transparent.
        const struct
        {
            int x, y;     // at 96 DPI, in the picture
            uint32_t rgb; // 0: the dialog's face shows through
        } photoPixels[] = {
            {2, 2, kRed}, {47, 2, kRed}, {52, 47, kBlue}, {97, 47, kBlue}, {41, 21, 0},
            {58, 28, 0},  {50, 25, 0},   {38, 25, kRed},  {61, 25, kBlue}, {48, 31, kRed},
        };
        for (const auto& c : photoPixels) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
            EXPECT_EQ(shot.At(p.x + px(c.x), p.y + px(c.y)), c.rgb != 0 ? c.rgb : face);
        }
        // The last picture's pixel, and the first past it, which is the face again.
        EXPECT_EQ(shot.At(p.x + px(100) - 1, p.y + px(50) - 1), kBlue);
        EXPECT_EQ(shot.At(p.x + px(100) + 1, p.y + px(25)), face);

        // The mixed control: A (green) at 10, 5 and B (yellow) at 40, 20, 12 by 8 each; C is
        // selectable, so its red layer is not drawn; elsewhere the background.
        const POINT m = t.InSnapshot(3002);
        // A covers x 10-21 and y 5-12, B x 40-51 and y 20-27, so 21, 12 and 51, 27 are their last
        // pixels and 9, 6 and 39, 21 lie just left of them. C would cover 0-11 by 0-7 and turn 2,
        // 2 and 9, 6 red.
        const struct
        {
            int x, y;
            uint32_t rgb;
        } layerPixels[] = {
            {11, 6, kGreen}, {21, 12, kGreen}, {41, 21, kYellow}, {51, 27, kYellow},
            {9, 6, 0},       {23, 6, 0},       {11, 14, 0},       {39, 21, 0},
            {53, 21, 0},     {2, 2, 0},        {30, 12, 0},
        };
        for (const auto& c : layerPixels) {
            SCOPED_TRACE(testing::Message() << "layer " << c.x << "," << c.y);
            EXPECT_EQ(shot.At(m.x + px(c.x), m.y + px(c.y)), c.rgb != 0 ? c.rgb : face);
        }

        // The icon button: its 40 by 40 background, the option's 32 by 32 icon at 8, 8 over it.
        const POINT b = t.InSnapshot(3006);
        // The icon spans 8-39 both ways: 9, 9 and 38, 38 are near its corners, 38, 6 is the
        // background above it, and 42, 20 is past the button. The 16 by 16 sources have to be
        // enlarged to fill these areas.
        const struct
        {
            int x, y;
            uint32_t rgb;
        } iconPixels[] = {
            {1, 1, kNormalGrey}, {6, 20, kNormalGrey}, {38, 6, kNormalGrey}, {9, 9, kRed},
            {38, 38, kRed},      {20, 20, kRed},       {42, 20, 0},
        };
        for (const auto& c : iconPixels) {
            SCOPED_TRACE(testing::Message() << "icon " << c.x << "," << c.y);
            EXPECT_EQ(shot.At(b.x + px(c.x), b.y + px(c.y)), c.rgb != 0 ? c.rgb : face);
        }
    }
    // The screen's DPI outlives the page, and the tests below open theirs without setting it.
    ASSERT_TRUE(QvEmu::SetScreenDpi(96));
}

TEST_F(CPictureControlsTest, PictureIdsNeedExactlyTwoValues)
{
    auto* photo = Control<CBitmapCtrl>("BMP_Photo");
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->GetPictureId(), 5000);
    // The rows cover a missing id, one that is not a number, and one value too many. Each row
    // changes both controls, so the feature's own picture and the current option's are checked
    // alike.
    const struct
    {
        std::vector<std::string> feature;
        std::vector<std::string> option; // for Side.Front
    } cases[] = {
        {{"DisplayTest.dll"}, {"DisplayTest.dll"}},
        {{"DisplayTest.dll", "x5000"}, {"DisplayTest.dll", "5004", "7"}},
    };
    auto* side = Control<CBitmapCtrl>("BMP_Side");
    ASSERT_NE(side, nullptr);
    EXPECT_EQ(side->GetPictureId(), 5004);
    for (const auto& c : cases) {
        // The model is changed under the open page, with no update in between: GetPictureId() has
        // to read the attribute anew and not return the 5000 or 5004 seen before.
        f.model->At("Photo").attributes["*Bitmap:"] = c.feature;
        f.model->At("Side").optionAttributes["Front"]["*Bitmap:"] = c.option;
        EXPECT_EQ(photo->GetPictureId(), 0);
        EXPECT_EQ(side->GetPictureId(), 0);
    }
    // Nothing is drawn for id 0: the control keeps its own size.
    (void)photo->Invalidate();
    (void)QvEmu::PumpMessages();
    // The list keeps one entry with id 0 rather than becoming empty, so code that walks it has to
    // expect that id.
    EXPECT_EQ(photo->GetPictures().size(), 1u);
    EXPECT_EQ(photo->GetPictures()[0].id, 0);
}

TEST_F(CPictureControlsTest, ClickablePicturesDoWhatTheirKindSays)
{
    // All three nodes are *ClickBitmap in the description, yet the creator makes two classes of
    // them: Side and Lone have options to choose from, Open has none but an *Action.
    ASSERT_NE(Control<CSelectOptionBitmap>("BMP_Side"), nullptr);
    ASSERT_NE(Control<CSelectOptionBitmap>("BMP_Lone"), nullptr);
    ASSERT_NE(Control<CActionBitmap>("BMP_Open"), nullptr);
    // The hand over a clickable picture, and no double clicks for its class.
    EXPECT_EQ(Send(3003, WM_SETCURSOR), 1);
    EXPECT_EQ(QvEmu::CurrentCursor(), LoadCursorW(nullptr, IDC_HAND));
    // Without CS_DBLCLKS the second of two quick clicks arrives as another WM_LBUTTONDOWN, so it
    // counts as a click of its own.
    EXPECT_EQ(GetClassLongPtrW(GetDlgItem(f.window, 3003), GCL_STYLE) & CS_DBLCLKS, 0u);

    // Two selectable options: each click takes the next, and the clicked flag asks for a redraw.
    auto* side = Control<CSelectOptionBitmap>("BMP_Side");
    EXPECT_EQ(Send(3003, WM_LBUTTONDOWN), 1);
    // The flag is read before the queue is pumped, because the repaint clears it; after the pump
    // it must be false.
    EXPECT_TRUE(side->WasClicked());
    EXPECT_EQ(f.Setting("Side"), "Back");
    (void)QvEmu::PumpMessages();
    EXPECT_FALSE(side->WasClicked());
    EXPECT_TRUE(QvEmu::ClickAt(CentreOf(GetDlgItem(f.window, 3003))));
    (void)QvEmu::PumpMessages();
    EXPECT_EQ(f.Setting("Side"), "Front");

    // One selectable option: nothing changes and no flag is set.
    auto* lone = Control<CSelectOptionBitmap>("BMP_Lone");
    // Emptied so that the check below sees what this click writes and not the two writes for Side.
    f.model->writes.clear();
    EXPECT_EQ(Send(3004, WM_LBUTTONDOWN), 1);
    EXPECT_FALSE(lone->WasClicked());
    EXPECT_EQ(f.Setting("Lone"), "Only");
    EXPECT_TRUE(f.model->writes.empty());

    // The action picture opens its dialog.
    // DLG_Plain's template is the one with a lone Cancel button.
    std::vector<bool> opened;
    // Runs while the action's dialog is modal. It records whether the dialog has Cancel but no OK,
    // then ends it; without EndDialog the modal loop would not return to the test.
    QvEmu::SetModalLoopHook([&](HWND dialog) {
        opened.push_back(GetDlgItem(dialog, IDCANCEL) != nullptr &&
                         GetDlgItem(dialog, IDOK) == nullptr);
        (void)EndDialog(dialog, IDCANCEL);
    });
    EXPECT_TRUE(QvEmu::ClickAt(CentreOf(GetDlgItem(f.window, 3005))));
    (void)QvEmu::PumpMessages();
    // Exactly one entry, and a true one: the dialog opened once and was the right one.
    EXPECT_EQ(opened, std::vector<bool>{true});
}

TEST_F(CPictureControlsTest, TheIconButtonStepsThroughItsStates)
{
    auto* icon = Control<CClickIconCtrl>("ICO_Tone");
    ASSERT_NE(icon, nullptr);
    const HWND window = GetDlgItem(f.window, 3006);
    const POINT centre = CentreOf(window);
    // The button is 40 pixels wide, so 200 pixels to the left is well off it.
    const POINT away{centre.x - 200, centre.y};
    EXPECT_EQ(icon->GetForegroundIcon(), 6001);
    EXPECT_EQ(icon->GetBackgroundIcon(), kIconButtonNormal);
    const auto state = [&] { return static_cast<int>(icon->GetState()); };
    // The steps build on each other: each starts in the state the one before has left, so their
    // order matters. The states are 0 normal, 1 under the mouse, 2 pressed and 3 released after a
    // choice. The offset 8 centres the 32-pixel icon in 40, (40 - 32) / 2, and 9 shifts it by a
    // pixel while pressed. The option changes on release, not on press: Tone is still One after
    // "down" and Two after "up".
    const struct
    {
        const char* step;
        std::function<void()> act;
        int state;
        int32_t background;
        POINT offset;
        const char* tone;
    } steps[] = {
        {"over", [&] { QvEmu::MoveMouse(centre); }, 1, kIconButtonHot, {8, 8}, "One"},
        {"down", [&] { (void)Send(3006, WM_LBUTTONDOWN); }, 2, kIconButtonPressed, {9, 9}, "One"},
        {"up", [&] { (void)Send(3006, WM_LBUTTONUP); }, 3, kIconButtonPressed, {8, 8}, "Two"},
        {"moved",
         [&] {
             // One pixel is enough: a move within the button takes it from state 3 back to hot.
             QvEmu::MoveMouse({centre.x + 1, centre.y});
         },
         1,
         kIconButtonHot,
         {8, 8},
         "Two"},
        // Three is hidden: the cycle goes back to One.
        {"click", [&] { (void)QvEmu::ClickAt(centre); }, 3, kIconButtonPressed, {8, 8}, "One"},
        {"left", [&] { QvEmu::MoveMouse(away); }, 0, kIconButtonNormal, {8, 8}, "One"},
        // Pressed, then the mouse leaves: back to normal, and a release elsewhere chooses nothing.
        {"back", [&] { QvEmu::MoveMouse(centre); }, 1, kIconButtonHot, {8, 8}, "One"},
        {"pressed",
         [&] { (void)Send(3006, WM_LBUTTONDOWN); },
         2,
         kIconButtonPressed,
         {9, 9},
         "One"},
        {"dragged off", [&] { QvEmu::MoveMouse(away); }, 0, kIconButtonNormal, {8, 8}, "One"},
        {"released off",
         [&] { (void)PostMessageW(f.window, WM_LBUTTONUP, 0, 0); },
         0,
         kIconButtonNormal,
         {8, 8},
         "One"},
        {"released on",
         [&] { (void)Send(3006, WM_LBUTTONUP); },
         0,
         kIconButtonNormal,
         {8, 8},
         "One"},
    };
    // The queue is pumped before the checks, since a posted message, as in "released off", is not
    // delivered until then.
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        s.act();
        (void)QvEmu::PumpMessages();
        EXPECT_EQ(state(), s.state);
        EXPECT_EQ(icon->GetBackgroundIcon(), s.background);
        const POINT offset = icon->GetForegroundOffset();
        EXPECT_EQ(offset.x, s.offset.x);
        EXPECT_EQ(offset.y, s.offset.y);
        EXPECT_EQ(f.Setting("Tone"), s.tone);
    }
    // The cycle has gone from One to Two and back, so the icon is that of One again.
    EXPECT_EQ(icon->GetForegroundIcon(), 6001);
}

} // namespace
