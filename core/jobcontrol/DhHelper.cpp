// Loading the job-owner text library and asking it for the job owner and host address texts.
#include "core/jobcontrol/DhHelper.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "core/interfaces/IDeviceModelMgr.h"
#include "core/util/FileHelpers.h"
#include "core/util/TextConvert.h"
#include "platform/WinModule.h"
#include "platform/WinNls.h"

namespace Qvpf {
namespace {

// Form and encoding the calls ask the library for.
constexpr WORD kOwnerForm = 5;
constexpr WORD kOwnerEncoding = 1;

// A size as the library's 16-bit reference takes it.
WORD SizeFor(std::span<char> out)
{
    // A plain cast would pass a buffer of 70000 bytes as 4464; the clamp passes 65535.
    return static_cast<WORD>(std::min<size_t>(out.size(), std::numeric_limits<WORD>::max()));
}

// The library's answer counts only when it succeeded and its text ends inside the buffer.
bool Answered(int result, std::span<char> out)
{
    if (result == 0 || out.empty())
        return false;
    // The whole buffer is searched, not just the size the library reports back.
    if (std::memchr(out.data(), 0, out.size()) != nullptr)
        return true;
    // Unterminated output is emptied so that nobody reads past the buffer's end.
    out[0] = 0;
    return false;
}

template <class T>
T Resolve(HMODULE module, const char* name)
{
    // The step through a plain function pointer lets the exported address be cast to any
    // signature. A missing export gives null.
    return reinterpret_cast<T>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

} // namespace

bool DhHelper::Load()
{
    if (m_module)
        return true;
    if (m_model == nullptr)
        return false;
    std::string value;
    if (m_model->GetDescriptionValue("*DHDLL:", value) != S_OK)
        return false;
    const std::u16string name = Utf8ToWide(value);
    const std::u16string folder = OwnModuleFolder();
    if (!IsBareFileName(name) || folder.empty())
        return false;
    const std::u16string path = folder + name;
    // The full path names the exact file, and the flag makes Windows look for the library's own
    // dependencies in that file's folder.
    m_module.Reset(LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH));
    if (!m_module)
        return false;
    HMODULE module = m_module.Get();
    // A missing entry point does not fail the load. Its pointer stays null, and the method that
    // needs it must test for that before calling.
    m_isValid = Resolve<DhIsValidJobOwnerStringCodeAndLengthW>(
        module, "DHIsValidJobOwnerStringCodeAndLengthW");
    m_fromInput =
        Resolve<DhGetMJCLStringOfJobOwnerFromInputW>(module, "DHGetMJCLStringOfJobOwnerFromInputW");
    m_fromUserHost = Resolve<DhGetMJCLStringOfJobOwnerStringFromUserHostName>(
        module, "DHGetMJCLStringOfJobOwnerStringFromUserHostName");
    m_hostAddress = Resolve<DhGetMJCLStringOfHostAddress>(module, "DHGetMJCLStringOfHostAddress");
    m_nup = Resolve<DhGetMJCLStringOfNup>(module, "DHGetMJCLStringOfNup");
    return true;
}

void DhHelper::Free()
{
    // The pointers lead into the library's code, so none may outlive the module. Calling this with
    // nothing loaded is harmless.
    m_isValid = nullptr;
    m_fromInput = nullptr;
    m_fromUserHost = nullptr;
    m_hostAddress = nullptr;
    m_nup = nullptr;
    m_module.Reset();
}

bool DhHelper::GetJobOwnerText(std::span<char> out)
{
    if (m_model == nullptr || out.empty())
        return false;
    std::string specify;
    // The user setting is read only when the administrator's does not read; an administrator's
    // value of any kind takes precedence.
    if (m_model->GetCurrentOptionString("SpecifyJobOwnerName_Admin", specify) != S_OK)
        (void)m_model->GetCurrentOptionString("SpecifyJobOwnerName_User", specify);

    WORD size = SizeFor(out);
    DWORD status = 0;
    if (specify == "LoginName") {
        if (!Load() || m_fromUserHost == nullptr)
            return false;
        return Answered(
            m_fromUserHost(kOwnerForm, kOwnerEncoding, nullptr, out.data(), &size, &status), out);
    }
    if (specify == "EnterName") {
        std::u16string name;
        // The name is read before Load, so the library is not loaded for a name that cannot be
        // had.
        if (m_model->GetCurrentOptionW("JobOwnerName_User", name) != S_OK || !Load() ||
            m_fromInput == nullptr)
            return false;
        return Answered(m_fromInput(kOwnerForm, name.c_str(), kOwnerEncoding, nullptr, out.data(),
                                    &size, &status),
                        out);
    }
    // Of the early failures only this one empties the buffer. After the others it may hold its
    // former bytes, so callers must go by the result.
    out[0] = 0;
    return false;
}

bool DhHelper::GetHostAddressText(std::span<char> out)
{
    // This does not load the library itself; Load must have succeeded before, directly or through
    // GetJobOwnerText.
    if (!m_module || m_hostAddress == nullptr || out.empty())
        return false;
    WORD size = SizeFor(out);
    WORD status = 0;
    return Answered(m_hostAddress(out.data(), &size, &status), out);
}

void TruncateMbcs(size_t limit, std::string& text)
{
    size_t count = 0;
    // The walk has to start at the front, because a trail byte can have the value of a lead byte
    // and is told apart only by its place. Two double-byte characters with a limit of 3 count 2,
    // then 4, and are cut at index 2.
    for (size_t i = 0; i < text.size(); ++i) {
        // A lead byte at the very end has no partner and counts as a single byte.
        if (IsDBCSLeadByte(static_cast<BYTE>(text[i])) && i + 1 < text.size()) {
            count += 2;
            if (count > limit) {
                text.resize(i);
                return;
            }
            ++i;
            continue;
        }
        if (++count > limit) {
            text.resize(i);
            return;
        }
    }
}

} // namespace Qvpf
