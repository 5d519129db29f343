// Fuzz target: BMP and ICO bytes through LoadImageW, from a file and from a module's resources,
// then drawn on a memory DC (DrawIconEx for icons, BitBlt for bitmaps).
//
// Input: one byte choosing the route (bit 0: a resource, else a file; bit 1: an icon, else a
// bitmap), then the picture's bytes. As a resource an icon's bytes are cut in two: the first half
// is the RT_GROUP_ICON, the second each of the RT_ICON items 1 to 4.
#include <cstddef>
#include <cstdint>
#include <span>

#include "fuzz/FuzzSetUp.h"
#include "platform/WinFile.h"
#include "platform/WinGdi.h"
#include "platform/WinModule.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuMachine.h"
#include "platform/emu/EmuResources.h"

namespace {

constexpr char16_t kFile[] = u"C:\\Fuzz\\picture.bin";
constexpr char16_t kModule[] = u"C:\\Fuzz\\pictures.dll";

bool WritePicture(std::span<const uint8_t> bytes)
{
    const HANDLE file = CreateFileW(kFile, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = bytes.empty() || WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()),
                                               &written, nullptr);
    (void)CloseHandle(file);
    return ok;
}

// The module holds any bytes: one that cannot be made or loaded is a failed set-up.
HMODULE PictureModule(std::span<const uint8_t> bytes, bool icon)
{
    QvEmu::CResourceModuleBuilder builder;
    const auto all = std::as_bytes(bytes);
    bool added = true;
    if (icon) {
        const size_t half = bytes.size() / 2;
        added = builder.AddResource(MAKEINTRESOURCEW(14), MAKEINTRESOURCEW(1), 0, all.first(half));
        for (WORD id = 1; id <= 4; ++id)
            added =
                added && builder.AddResource(RT_ICON, MAKEINTRESOURCEW(id), 0, all.subspan(half));
    } else {
        added = builder.AddResource(RT_BITMAP, MAKEINTRESOURCEW(1), 0, all);
    }
    QvFuzz::RequireSetUp(added && builder.Save(kModule), "the picture module cannot be made");
    const HMODULE module = LoadLibraryExW(
        kModule, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
    QvFuzz::RequireSetUp(module != nullptr, "the picture module cannot be loaded");
    return module;
}

void Draw(HANDLE picture, bool icon)
{
    const HDC screen = GetDC(nullptr);
    const HDC dc = CreateCompatibleDC(screen);
    const HBITMAP target = CreateCompatibleBitmap(screen, 48, 48);
    const HGDIOBJ old = SelectObject(dc, target);
    if (icon) {
        (void)DrawIconEx(dc, 0, 0, static_cast<HICON>(picture), 0, 0, 0, nullptr, DI_NORMAL);
        (void)DrawIconEx(dc, 4, 4, static_cast<HICON>(picture), 40, 20, 0, nullptr, DI_NORMAL);
        (void)DestroyIcon(static_cast<HICON>(picture));
    } else {
        const HDC source = CreateCompatibleDC(dc);
        const HGDIOBJ was = SelectObject(source, picture);
        (void)BitBlt(dc, 0, 0, 48, 48, source, 0, 0, SRCCOPY);
        (void)SelectObject(source, was);
        (void)DeleteDC(source);
        (void)DeleteObject(picture);
    }
    (void)SelectObject(dc, old);
    (void)DeleteObject(target);
    (void)DeleteDC(dc);
    (void)ReleaseDC(nullptr, screen);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvEmu::UseFreshMachine();
    QvFuzz::RequireSetUp(CreateDirectoryW(u"C:\\Fuzz", nullptr) != FALSE ||
                             GetLastError() == ERROR_ALREADY_EXISTS,
                         "the input's folder cannot be made");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0 || size > 1 << 20)
        return 0;
    const bool resource = (data[0] & 1) != 0;
    const bool icon = (data[0] & 2) != 0;
    const std::span<const uint8_t> bytes(data + 1, size - 1);
    const UINT type = icon ? IMAGE_ICON : IMAGE_BITMAP;
    HANDLE picture = nullptr;
    if (resource) {
        const HMODULE module = PictureModule(bytes, icon);
        picture = LoadImageW(module, MAKEINTRESOURCEW(1), type, icon ? 32 : 0, icon ? 32 : 0, 0);
        if (picture != nullptr)
            Draw(picture, icon);
        (void)FreeLibrary(module);
        return 0;
    }
    QvFuzz::RequireSetUp(WritePicture(bytes), "the picture file cannot be written");
    picture = LoadImageW(nullptr, kFile, type, 0, 0, LR_LOADFROMFILE);
    if (picture != nullptr)
        Draw(picture, icon);
    return 0;
}
