// Message boxes built from resource strings with inserts.
#include "core/constraints/CMessage.h"

#include "core/interfaces/IDataMgr.h"
#include "platform/WinFormat.h"
#include "platform/WinMemory.h"
#include "platform/WinUser.h"

namespace Qvpf {

namespace {

// FormatMessageW accepts at most 99 inserts.
constexpr size_t kMaxInserts = 99;

} // namespace

// Collects a caption and body parts, then joins the parts into one text when a box is shown.
// Resource strings come through the data manager, and a string that cannot be loaded leaves its
// part out. BuildText changes nothing, so the same object can be shown again or have parts added
// in between.
CMessage::CMessage(IDataMgr* dataMgr, std::u16string resourceDll, HWND owner, UINT style)
    : m_dataMgr(dataMgr), m_resourceDll(std::move(resourceDll)), m_owner(owner), m_style(style)
{}

bool CMessage::LoadResourceString(UINT id, std::u16string& text) const
{
    return m_dataMgr != nullptr && m_dataMgr->LoadStringFromDlls(m_resourceDll, id, text);
}

void CMessage::LoadCaption(UINT id)
{
    std::u16string text;
    m_caption = LoadResourceString(id, text) ? text : std::u16string();
}

void CMessage::AddText(const std::u16string& text, const std::vector<std::u16string>& arguments)
{
    m_parts.push_back({text, arguments});
}

void CMessage::AddResourceText(UINT id, const std::vector<std::u16string>& arguments)
{
    std::u16string text;
    if (LoadResourceString(id, text))
        AddText(text, arguments);
}

std::u16string CMessage::BuildText() const
{
    std::u16string body;
    for (const Part& part : m_parts) {
        // Literal parts bypass FormatMessageW, which would read a percent sign in them as the
        // start of an insert.
        if (part.arguments.empty()) {
            body += part.text;
            continue;
        }
        if (part.arguments.size() > kMaxInserts)
            continue;
        std::vector<DWORD_PTR> inserts;
        // The array holds bare pointers into part.arguments, so those strings must stay unchanged
        // until the call returns.
        for (const std::u16string& argument : part.arguments)
            inserts.push_back(reinterpret_cast<DWORD_PTR>(argument.c_str()));
        LPWSTR formatted = nullptr;
        // With ALLOCATE_BUFFER the buffer argument is the address of a pointer that the call
        // fills, hence the cast; ARGUMENT_ARRAY makes it read pointer-sized slots instead of a
        // va_list. "%1: %2" with "Tray" and "A4" gives "Tray: A4".
        const DWORD length =
            FormatMessageW(FORMAT_MESSAGE_FROM_STRING | FORMAT_MESSAGE_ALLOCATE_BUFFER |
                               FORMAT_MESSAGE_ARGUMENT_ARRAY,
                           part.text.c_str(), 0, 0, reinterpret_cast<LPWSTR>(&formatted), 0,
                           reinterpret_cast<va_list*>(inserts.data()));
        if (length != 0 && formatted != nullptr)
            body.append(formatted, length);
        if (formatted != nullptr)
            (void)LocalFree(formatted);
    }
    return body;
}

int CMessage::Show()
{
    const std::u16string body = BuildText();
    return MessageBoxW(m_owner, body.c_str(), m_caption.c_str(), m_style);
}

int CMessage::ShowWithCheck(int defaultResult, const std::u16string& valueName)
{
    const std::u16string body = BuildText() + u"\n";
    // Once the user has ticked the check, the shell shows no box and returns defaultResult, so
    // that value must be the answer the caller wants from then on.
    return SHMessageBoxCheckW(m_owner, body.c_str(), m_caption.c_str(), m_style, defaultResult,
                              valueName.c_str());
}

} // namespace Qvpf
