// The marking library's settings window and the settings button's sequence.
#include "ui/outside/GmbUiCalls.h"

#include <string>

#include "platform/WinNls.h"
#include "platform/WinUserAnsi.h"

namespace Qvpf {

namespace {

using DisplayUiProc = int32_t(WINAPI*)(HANDLE, HWND, void*, uint32_t, int32_t*);
using SizeOfSettingsProc = int32_t(WINAPI*)(HANDLE);

// The warning that the marking settings' changes are dropped; the box takes code page 932
// texts, as the library's own windows are Japanese.
constexpr char16_t kDisplayUiWarning[] =
    u"予期しないエラーが発生しました。\n[隠し印刷の設定]の変更は破棄されます。";
constexpr char16_t kDisplayUiCaption[] = u"警告";
constexpr UINT kJapaneseCodePage = 932;

// Converts in two passes, measuring first. The length -1 makes both passes include the terminating
// NUL.
std::string ToJapaneseBytes(const char16_t* text)
{
    const int bytes =
        WideCharToMultiByte(kJapaneseCodePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // 0 is a failed conversion and 1 an empty text with only its NUL; both give an empty string.
    if (bytes <= 1)
        return {};
    std::string narrow(static_cast<size_t>(bytes), '\0');
    (void)WideCharToMultiByte(kJapaneseCodePage, 0, text, -1, narrow.data(), bytes, nullptr,
                              nullptr);
    // Cuts off the NUL that the conversion wrote, as std::string keeps its own.
    narrow.resize(static_cast<size_t>(bytes) - 1);
    return narrow;
}

// A name that is not found gives null, which the callers must test. Proc has to match the
// library's signature; the cast does not check it.
template <class Proc>
Proc EntryOf(const char* name)
{
    return reinterpret_cast<Proc>(reinterpret_cast<void (*)()>(FindMarkingEntry(name)));
}

} // namespace

int32_t GmbDisplayUI(HANDLE handle, HWND owner, void* settings, uint32_t size, int32_t* enable)
{
    const auto display = EntryOf<DisplayUiProc>("QVTMB_DisplayUI");
    // A missing entry is given the library's own failure value, so both take the same path to the
    // warning.
    const int32_t answer = display != nullptr ? display(handle, owner, settings, size, enable) : -1;
    if (answer != -1)
        return answer;
    // The converted strings are temporaries that live until MessageBoxA returns, so their pointers
    // stay valid while the box is open.
    if (owner != nullptr)
        (void)MessageBoxA(owner, ToJapaneseBytes(kDisplayUiWarning).c_str(),
                          ToJapaneseBytes(kDisplayUiCaption).c_str(), MB_OK | MB_ICONWARNING);
    return -1;
}

int32_t GmbGetSizeOfSettings(HANDLE handle)
{
    const auto size = EntryOf<SizeOfSettingsProc>("QVTMB_GetSizeOfSettings");
    return size != nullptr ? size(handle) : -1;
}

int32_t CGmbHandler::OpenSettings(CGmbSettingsRequest& request, HWND owner)
{
    constexpr int32_t kStopped = 2;
    // From here on the handle has to be released on each way out, including the early returns.
    const HANDLE handle = GmbCreateHandle(request.printerName.c_str(), request.modelName.c_str(),
                                          request.pdlName.c_str(), request.number);
    if (handle == nullptr)
        return kStopped;
    if (GmbSetDriverSettings(handle, request.driverSettings) == 0) {
        (void)GmbReleaseHandle(handle);
        return kStopped;
    }
    (void)GmbSetGmbSettings(handle, request.settingsBlock.data(),
                            static_cast<DWORD>(request.settingsBlock.size()), nullptr, 0);
    // Asked only after the driver settings and the stored block were handed over. A size of 0 goes
    // on to the window; only a negative one stops.
    const int32_t size = GmbGetSizeOfSettings(handle);
    if (size < 0) {
        (void)GmbReleaseHandle(handle);
        return kStopped;
    }
    // The library writes the new block into a zeroed buffer of its own size.
    std::vector<BYTE> buffer(static_cast<size_t>(size), BYTE{0});
    int32_t enable = 0;
    const int32_t answer =
        GmbDisplayUI(handle, owner, buffer.data(), static_cast<uint32_t>(size), &enable);
    // For any other answer the buffer is dropped and the request keeps its stored block and
    // "Guardmark" value.
    if (answer == 1) {
        request.guardmark = enable != 0 ? "On" : "Off";
        request.settingsBlock = std::move(buffer);
    }
    (void)GmbReleaseHandle(handle);
    // The buffer's size is the one the library reported, so after answer 1 the request's block may
    // differ in length from the one passed in.
    return answer;
}

} // namespace Qvpf
