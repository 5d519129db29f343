// The shared bold title font under its lock.
#include "ui/controls/CTitleFont.h"

#include <mutex>

#include "platform/base/NoDestructor.h"

namespace Qvpf {

namespace {

struct CShared
{
    std::mutex lock;
    HFONT font = nullptr;
    uint32_t controls = 0;
};

// A function-local static is built on first use, and the language makes that safe when two threads
// arrive together.
CShared& Shared()
{
    static NoDestructor<CShared> shared;
    return *shared;
}

} // namespace

void CTitleFont::AddControl()
{
    CShared& shared = Shared();
    const std::lock_guard<std::mutex> guard(shared.lock);
    ++shared.controls;
}

void CTitleFont::ReleaseControl()
{
    CShared& shared = Shared();
    const std::lock_guard<std::mutex> guard(shared.lock);
    // The count is unsigned: going below 0 would wrap to 4294967295 and keep the font alive.
    if (shared.controls > 0)
        --shared.controls;
    if (shared.controls == 0 && shared.font != nullptr) {
        (void)DeleteObject(shared.font);
        // Cleared so that the next Apply makes a new font instead of handing out a deleted one.
        shared.font = nullptr;
    }
}

void CTitleFont::Apply(HWND title)
{
    if (title == nullptr)
        return;
    CShared& shared = Shared();
    // Held while the font is handed over, so the last control elsewhere cannot delete it between.
    const std::lock_guard<std::mutex> guard(shared.lock);
    // The first title decides the face and size; later titles get the same font whatever their own
    // was.
    if (shared.font == nullptr) {
        const auto own = reinterpret_cast<HFONT>(SendMessageW(title, WM_GETFONT, 0, 0));
        LOGFONTW face{};
        if (own != nullptr && GetObjectW(own, sizeof(face), &face) != 0) {
            face.lfWeight = FW_BOLD;
            shared.font = CreateFontIndirectW(&face);
        }
        // On failure the font stays null, so the next title tries again.
        if (shared.font == nullptr)
            return;
    }
    (void)SendMessageW(title, WM_SETFONT, reinterpret_cast<WPARAM>(shared.font), FALSE);
}

HFONT CTitleFont::Current()
{
    CShared& shared = Shared();
    const std::lock_guard<std::mutex> guard(shared.lock);
    // Just a snapshot: once the lock is released, the last ReleaseControl may delete this font.
    return shared.font;
}

uint32_t CTitleFont::LiveControls()
{
    CShared& shared = Shared();
    const std::lock_guard<std::mutex> guard(shared.lock);
    return shared.controls;
}

} // namespace Qvpf
