// One message box under construction: caption and body parts from the driver's string resources.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class IDataMgr;

class CMessage
{
public:
    // The data manager is not owned; `resourceDll` is a comma-separated list of DLL names.
    CMessage(IDataMgr* dataMgr, std::u16string resourceDll, HWND owner, UINT style);
    virtual ~CMessage() = default;

    virtual void SetCaption(const std::u16string& text) { m_caption = text; }
    // The string with that id in the user's default UI language; an empty caption when missing.
    virtual void LoadCaption(UINT id);
    // A part with arguments is formatted with the inserts %1, %2, ...; one without stays literal.
    virtual void AddText(const std::u16string& text, const std::vector<std::u16string>& arguments);
    // A missing string adds nothing.
    virtual void AddResourceText(UINT id, const std::vector<std::u16string>& arguments);
    // The button id.
    virtual int Show();
    // With the "don't show again" check remembered under the registry value name.
    virtual int ShowWithCheck(int defaultResult, const std::u16string& valueName);

    // The parts in order, without separators; a part that cannot be formatted adds nothing.
    [[nodiscard]] std::u16string BuildText() const;
    [[nodiscard]] const std::u16string& GetCaption() const { return m_caption; }

private:
    struct Part
    {
        std::u16string text;
        std::vector<std::u16string> arguments;
    };

    bool LoadResourceString(UINT id, std::u16string& text) const;

    IDataMgr* m_dataMgr;
    std::u16string m_resourceDll;
    HWND m_owner;
    UINT m_style;
    std::u16string m_caption;
    std::vector<Part> m_parts;
};

} // namespace Qvpf
