// The plain theme: system colours, edges and frame controls, the Static and Button kinds, dialog
// frames, and the sample dialog against its golden pictures.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "platform/WinGdi.h"
#include "platform/WinModule.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuResources.h"
#include "platform/emu/EmuWindows.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TestFiles.h"

namespace {

// The sample layout module, compiled from its source.
HMODULE SampleLayoutModule()
{
    std::ifstream in(QvTest::SourceDir() / "samples/resources/QVVC7Lay.rcs");
    std::stringstream text;
    text << in.rdbuf();
    QvEmu::CResourceModuleBuilder builder;
    std::string error;
    // EXPECT rather than ASSERT, because ASSERT returns without a value and this function must
    // return a module. After a failure the code runs on, and callers test the returned handle for
    // null.
    EXPECT_TRUE(QvEmu::CompileResourceSource(text.str(), QvTest::SourceDir() / "samples/resources",
                                             builder, error))
        << error;
    EXPECT_TRUE(builder.Save(u"C:\\Drivers\\QVVC7Lay.dll"));
    // The path is absolute, as LOAD_WITH_ALTERED_SEARCH_PATH requires, and the module is mapped
    // without running an entry point, since only its resources are wanted.
    return LoadLibraryExW(u"C:\\Drivers\\QVVC7Lay.dll", nullptr,
                          LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
}

// TRUE for WM_INITDIALOG lets the dialog manager set the first focus itself. FALSE for the rest
// leaves each message to the default dialog handling, so the pictures show the plain theme with
// nothing added by the procedure.
INT_PTR CALLBACK PlainDialog(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

} // namespace

TEST(ThemeTest, TheSampleDialogMatchesItsGoldenPictures)
{
    for (int dpi : {96, 144}) {
        SCOPED_TRACE(dpi);
        // The DPI is set before the dialog exists, so that its layout, font and painting are all
        // done at this scale.
        ASSERT_TRUE(QvEmu::SetScreenDpi(dpi));
        const HMODULE module = SampleLayoutModule();
        ASSERT_NE(module, nullptr);
        const HWND dialog =
            CreateDialogParamW(module, MAKEINTRESOURCEW(200), nullptr, PlainDialog, 0);
        ASSERT_NE(dialog, nullptr) << GetLastError();
        const QvEmu::CPicture picture = QvEmu::SnapshotWindow(dialog);
        const auto golden =
            QvTest::TestDataDir() / "ui" / ("sample-dialog-" + std::to_string(dpi) + ".png");
        // EXPECT lets a mismatch at 96 DPI still reach DestroyWindow and go on to 144, so that one
        // run reports both pictures.
        EXPECT_TRUE(QvTest::MatchesGolden(picture, golden, {16, 0.002}));
        (void)DestroyWindow(dialog);
    }
}

namespace {

// A dialog built in memory: a probe procedure answering WM_CTLCOLORSTATIC with a brush, and
// recording WM_DRAWITEM.
struct CPaintedDialog
{
    // Static because a dialog procedure is a plain callback with no object behind it. While this
    // is null, as it is during the dialog's creation, the procedure leaves the colour message to
    // the default.
    static inline HBRUSH staticBrush = nullptr;
    static inline std::vector<UINT> drawn; // ids of WM_DRAWITEM
    static INT_PTR CALLBACK Proc(HWND, UINT message, WPARAM wParam, LPARAM lParam)
    {
        // WM_CTLCOLORSTATIC is one of the few messages whose answer a dialog procedure returns
        // directly as its own result. For most others that result only says whether the message
        // was handled.
        if (message == WM_CTLCOLORSTATIC && staticBrush != nullptr)
            return reinterpret_cast<INT_PTR>(staticBrush);
        if (message == WM_DRAWITEM) {
            // The structure belongs to the sender and is valid only during this call, so the
            // procedure paints at once and keeps nothing but the id.
            const auto* item = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
            drawn.push_back(static_cast<UINT>(wParam));
            (void)FillRect(item->hDC, &item->rcItem,
                           static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
            return TRUE;
        }
        return message == WM_INITDIALOG ? TRUE : FALSE;
    }
};

// Takes edges, not a size, in the dialog's client coordinates: {5, 5, 100, 25} makes a control 95
// wide and 20 high. For a child window the menu argument carries the control id, hence the cast
// from int through a pointer-sized integer.
HWND Make(HWND dialog, LPCWSTR cls, LPCWSTR text, DWORD style, int id, RECT r)
{
    return CreateWindowExW(0, cls, text, WS_CHILD | WS_VISIBLE | style, r.left, r.top,
                           r.right - r.left, r.bottom - r.top, dialog,
                           reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), nullptr, nullptr);
}

// A COLORREF holds red in its low byte, while the picture's pixels hold it in the high one. RGB(0,
// 200, 0) gives 0x00C800 either way, but RGB(255, 0, 0) is 0x0000FF and becomes 0xFF0000.
uint32_t Rgb(COLORREF c)
{
    return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

// Whether any pixel of the rectangle has the colour.
bool Shows(const QvEmu::CPicture& p, RECT r, uint32_t rgb)
{
    // The right and bottom edges are excluded, as in GDI, so an empty rectangle shows no colour at
    // all.
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (p.At(x, y) == rgb)
                return true;
    return false;
}

// Both rectangles are in screen coordinates, so their difference counts from the corner of the
// dialog's whole window, caption and frame included. That is the origin of its snapshot; the
// client coordinates given to Make would miss by the frame's thickness.
RECT InPicture(HWND dialog, HWND control)
{
    RECT r{}, d{};
    (void)GetWindowRect(control, &r);
    (void)GetWindowRect(dialog, &d);
    return RECT{r.left - d.left, r.top - d.top, r.right - d.left, r.bottom - d.top};
}

} // namespace

TEST(ThemeTest, ControlsDrawTheirKindsStatesAndTheBrushTheirParentAnswers)
{
    QvEmu::CResourceModuleBuilder builder;
    std::string error;
    ASSERT_TRUE(QvEmu::CompileResourceSource(
        "dialog 1\n  caption \"Kinds\"\n  rect 0 0 200 130\n  style WS_POPUP WS_CAPTION\nend\n",
        "/nonexistent", builder, error))
        << error;
    ASSERT_TRUE(builder.Save(u"C:\\Drivers\\kinds.dll"));
    const HMODULE module =
        LoadLibraryExW(u"C:\\Drivers\\kinds.dll", nullptr,
                       LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
    const HWND dialog =
        CreateDialogParamW(module, MAKEINTRESOURCEW(1), nullptr, &CPaintedDialog::Proc, 0);
    ASSERT_NE(dialog, nullptr) << GetLastError();
    // Set before any control is made or painted. Magenta stands out from the theme's colours, and
    // with red and blue equal it reads 0xFF00FF in either byte order.
    CPaintedDialog::staticBrush = CreateSolidBrush(RGB(255, 0, 255));
    // The list is static and outlives a dialog, so it must start empty for the exact comparison
    // with {15} below.
    CPaintedDialog::drawn.clear();
    const HWND label = Make(dialog, u"Static", u"Label", SS_LEFT, 10, {5, 5, 100, 25});
    const HWND check = Make(dialog, u"Button", u"Check", BS_AUTOCHECKBOX, 11, {5, 30, 100, 50});
    // WS_GROUP opens a group here, and the next button lacks the style and so joins it. Checking
    // one automatic radio button clears the others in its group.
    const HWND radio1 =
        Make(dialog, u"Button", u"One", BS_AUTORADIOBUTTON | WS_GROUP, 12, {5, 55, 100, 75});
    const HWND radio2 = Make(dialog, u"Button", u"Two", BS_AUTORADIOBUTTON, 13, {5, 80, 100, 100});
    const HWND push =
        Make(dialog, u"Button", u"Push", BS_PUSHBUTTON | WS_DISABLED, 14, {120, 5, 200, 30});
    const HWND owner = Make(dialog, u"Button", u"", BS_OWNERDRAW, 15, {120, 40, 200, 60});
    const HWND frame = Make(dialog, u"Static", u"", SS_BLACKFRAME, 16, {120, 70, 200, 90});
    const HWND group = Make(dialog, u"Button", u"Group", BS_GROUPBOX, 17, {210, 5, 290, 100});

    // The auto kinds change on a click and tell their parent.
    EXPECT_EQ(SendMessageW(check, WM_GETDLGCODE, 0, 0), DLGC_BUTTON);
    EXPECT_EQ(SendMessageW(radio1, WM_GETDLGCODE, 0, 0), DLGC_BUTTON | DLGC_RADIOBUTTON);
    (void)SendMessageW(check, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessageW(check, BM_GETCHECK, 0, 0), BST_CHECKED);
    (void)SendMessageW(radio1, BM_CLICK, 0, 0);
    (void)SendMessageW(radio2, BM_CLICK, 0, 0);
    // The first button was checked by its own click and cleared by the click on the second.
    EXPECT_EQ(SendMessageW(radio1, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    EXPECT_EQ(SendMessageW(radio2, BM_GETCHECK, 0, 0), BST_CHECKED);
    (void)SendMessageW(push, BM_CLICK, 0, 0); // disabled: nothing

    // The snapshot makes the controls paint, and so sends the parent the colour and draw messages
    // whose effects are checked from here on.
    const QvEmu::CPicture p = QvEmu::SnapshotWindow(dialog);
    ASSERT_FALSE(p.Empty());
    const uint32_t face = Rgb(GetSysColor(COLOR_3DFACE));
    // The static's background is the parent's brush; the check box's the default face.
    EXPECT_TRUE(Shows(p, InPicture(dialog, label), 0xFF00FF));
    // A check box asks for its background with the same message as a static, so it takes the
    // magenta brush as well.
    EXPECT_TRUE(Shows(p, InPicture(dialog, check), 0xFF00FF)); // WM_CTLCOLORSTATIC too
    // A push button does not ask with WM_CTLCOLORSTATIC, so the brush must not reach its face.
    EXPECT_FALSE(Shows(p, InPicture(dialog, push), 0xFF00FF));
    // A disabled push button's text is grey, an enabled control's black.
    EXPECT_TRUE(Shows(p, InPicture(dialog, push), Rgb(GetSysColor(COLOR_GRAYTEXT))));
    EXPECT_TRUE(Shows(p, InPicture(dialog, label), 0x000000));
    // The owner-drawn button asked its parent, which painted it black.
    EXPECT_EQ(CPaintedDialog::drawn, (std::vector<UINT>{15}));
    const RECT o = InPicture(dialog, owner);
    EXPECT_EQ(p.At((o.left + o.right) / 2, (o.top + o.bottom) / 2), 0u);
    // A black frame is dark at its edge and clear inside; a group box's etched line runs below
    // the top of its text.
    const RECT f = InPicture(dialog, frame);
    EXPECT_EQ(p.At(f.left, (f.top + f.bottom) / 2), Rgb(GetSysColor(COLOR_3DDKSHADOW)));
    EXPECT_EQ(p.At((f.left + f.right) / 2, (f.top + f.bottom) / 2), face);
    const RECT g = InPicture(dialog, group);
    // Searches a strip one pixel wide down the left edge instead of testing a single point,
    // because the line's starting height depends on the caption's text.
    EXPECT_TRUE(
        Shows(p, {g.left, g.top + 2, g.left + 1, g.bottom}, Rgb(GetSysColor(COLOR_3DSHADOW))));
    // The caption's bar and its close box.
    EXPECT_EQ(p.At(p.width / 2, 8), Rgb(GetSysColor(COLOR_ACTIVECAPTION)));
    (void)DestroyWindow(dialog);
    (void)DeleteObject(CPaintedDialog::staticBrush);
}

TEST(ThemeTest, EdgesAndTheFocusRectangle)
{
    // A popup without a border has its client area at the window's corner, so drawing coordinates
    // and picture coordinates agree. The white face gives the inverted pixels a known start.
    const HWND w = CreateWindowExW(0, u"Static", u"", WS_POPUP | SS_WHITERECT, 0, 0, 20, 20,
                                   nullptr, nullptr, nullptr, nullptr);
    (void)QvEmu::SnapshotWindow(w);
    const HDC dc = GetDC(w);
    RECT r{2, 2, 12, 12};
    // A sunken edge is two rings of one pixel each, and BF_ADJUST moves every side in by both:
    // left 2 + 2 = 4, bottom 12 - 2 = 10.
    ASSERT_TRUE(DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT | BF_ADJUST));
    EXPECT_EQ(r.left, 4); // two rings taken off
    EXPECT_EQ(r.bottom, 10);
    // Starts at x = 14, clear of the edge whose last column is 11, so the rectangle inverts plain
    // white only.
    const RECT focus{14, 2, 19, 7};
    ASSERT_TRUE(DrawFocusRect(dc, &focus));
    (void)ReleaseDC(w, dc);
    QvEmu::CPicture p = QvEmu::WindowPicture(w);
    EXPECT_EQ(p.At(2, 5), Rgb(GetSysColor(COLOR_3DSHADOW)));   // outer sunken: top left
    EXPECT_EQ(p.At(3, 5), Rgb(GetSysColor(COLOR_3DDKSHADOW))); // inner sunken: top left
    EXPECT_EQ(p.At(11, 5), Rgb(GetSysColor(COLOR_3DHILIGHT))); // outer: bottom right
    EXPECT_EQ(p.At(14, 2), 0u);                                // inverted white
    EXPECT_EQ(p.At(15, 2), 0xFFFFFFu);                         // every other pixel
    // A second focus rectangle takes the first away.
    const HDC again = GetDC(w);
    (void)DrawFocusRect(again, &focus);
    (void)ReleaseDC(w, again);
    p = QvEmu::WindowPicture(w);
    // The focus rectangle is drawn by XOR, so the same call on the same rectangle restores what
    // was there.
    EXPECT_EQ(p.At(14, 2), 0xFFFFFFu);
    EXPECT_EQ(GetSysColor(COLOR_MAX_INDEX + 1), 0u);
    EXPECT_EQ(GetSysColorBrush(-1), nullptr);
    EXPECT_TRUE(DeleteObject(GetSysColorBrush(COLOR_WINDOW))); // stock: stays
    EXPECT_NE(GetSysColorBrush(COLOR_WINDOW), nullptr);
    (void)DestroyWindow(w);
}

TEST(ThemeTest, ADialogOpenedPaintedAndClosedLeavesNoGdiObjectBehind)
{
    const HMODULE module = SampleLayoutModule();
    ASSERT_NE(module, nullptr);
    // The first dialog makes what lives with the machine (classes, system colour brushes).
    const HWND first = CreateDialogParamW(module, MAKEINTRESOURCEW(200), nullptr, PlainDialog, 0);
    ASSERT_NE(first, nullptr);
    (void)QvEmu::SnapshotWindow(first);
    (void)DestroyWindow(first);
    // Counted after the first dialog has gone, so that objects kept for the machine's life are
    // already in the baseline and do not pass for leaks.
    const QvEmu::CGdiCounts before = QvEmu::LiveGdiCounts();
    const HWND dialog = CreateDialogParamW(module, MAKEINTRESOURCEW(200), nullptr, PlainDialog, 0);
    ASSERT_NE(dialog, nullptr);
    EXPECT_GT(QvEmu::LiveGdiCounts().objects, before.objects); // the dialog's font
    (void)QvEmu::SnapshotWindow(dialog);
    (void)SendDlgItemMessageW(dialog, 1003, BM_CLICK, 0, 0);
    (void)QvEmu::PumpMessages();
    (void)DestroyWindow(dialog);
    EXPECT_EQ(QvEmu::LiveGdiCounts(), before);
}

TEST(ThemeTest, StaticsAndButtonsShowTheImagesTheyAreGiven)
{
    // The window is 40 pixels square and the icon 32, so (36, 36) lies outside an unstretched icon
    // and must still show the face.
    const HWND icon = CreateWindowExW(0, u"Static", u"", WS_POPUP | SS_ICON, 0, 0, 40, 40, nullptr,
                                      nullptr, nullptr, nullptr);
    const HICON warning = LoadIconW(nullptr, IDI_WARNING);
    // The answer is the icon held before, and a new static has none. The warning icon is a shared
    // system one, so the test does not destroy it.
    EXPECT_EQ(SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(warning), 0), 0);
    EXPECT_EQ(SendMessageW(icon, STM_GETICON, 0, 0), reinterpret_cast<LRESULT>(warning));
    QvEmu::CPicture p = QvEmu::SnapshotWindow(icon);
    ASSERT_FALSE(p.Empty());
    EXPECT_EQ(p.At(8, 16), 0xE0B000u); // the warning disc, drawn at its own 32 pixels
    EXPECT_EQ(p.At(36, 36), Rgb(GetSysColor(COLOR_3DFACE)));

    // A bitmap button shows its bitmap centred on its face.
    const HWND button = CreateWindowExW(0, u"Button", u"", WS_POPUP | BS_PUSHBUTTON | BS_BITMAP, 0,
                                        0, 40, 30, nullptr, nullptr, nullptr, nullptr);
    const HDC screen = GetDC(nullptr);
    // Made compatible with the screen, not with the memory DC: a fresh memory DC holds a
    // monochrome bitmap, and a bitmap made from it could not hold the green.
    const HBITMAP bitmap = CreateCompatibleBitmap(screen, 10, 10);
    const HDC memory = CreateCompatibleDC(screen);
    // The old bitmap is kept to be selected back before the DC is deleted, which leaves the new
    // one free to be handed to the button.
    const HGDIOBJ old = SelectObject(memory, bitmap);
    const RECT all{0, 0, 10, 10};
    const HBRUSH green = CreateSolidBrush(RGB(0, 200, 0));
    (void)FillRect(memory, &all, green);
    (void)SelectObject(memory, old);
    (void)DeleteDC(memory);
    (void)ReleaseDC(nullptr, screen);
    EXPECT_EQ(SendMessageW(button, BM_SETIMAGE, IMAGE_BITMAP, reinterpret_cast<LPARAM>(bitmap)), 0);
    p = QvEmu::SnapshotWindow(button);
    // Centred, the bitmap starts at (40 - 10) / 2 = 15 across and (30 - 10) / 2 = 10 down. It
    // covers columns 15 to 24, so (20, 15) is green and (5, 15) is not.
    EXPECT_EQ(p.At(20, 15), 0x00C800u);
    EXPECT_NE(p.At(5, 15), 0x00C800u);
    (void)DestroyWindow(button);
    (void)DestroyWindow(icon);
    (void)DeleteObject(bitmap);
    (void)DeleteObject(green);
}
