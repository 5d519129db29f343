// The checks at the start of a document of what cannot print as chosen (a mailbox job without a
// box, a form job without a form name, a billing password too short, a form job on a shared
// printer) and the message context they and the prompts show their messages on.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "core/datamgr/CDataMgr.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDocEvent;
class CLayoutHandler;
class CResourceHandler;
class ICstHandler;

// The active window, else the foreground window; none in the print host when that window is a
// 32-bit process's on the 64-bit system, which could not own a box of this process.
[[nodiscard]] HWND GetMessageOwner(bool printHost);

// A data manager over the event's model with a layout and a resource handler and no constraint
// handler, the default "String" resource DLL and the owner window: what every print-time message
// is built on. Built for one check run.
class CPrintTimeMessageContext
{
public:
    explicit CPrintTimeMessageContext(CDocEvent& event);
    ~CPrintTimeMessageContext();
    CPrintTimeMessageContext(const CPrintTimeMessageContext&) = delete;
    CPrintTimeMessageContext& operator=(const CPrintTimeMessageContext&) = delete;

    [[nodiscard]] CDocEvent& Event() { return m_event; }
    [[nodiscard]] CDataMgr& Data() { return m_data; }
    [[nodiscard]] const std::u16string& ResourceDll() const { return m_resourceDll; }
    [[nodiscard]] HWND Owner() const { return m_owner; }
    void SetCstHandler(ICstHandler* handler) { m_data.SetCstHandler(handler); }

    // The message class's box on this context: its button.
    template <class Message>
    int Show()
    {
        return Message(&m_data, m_resourceDll, m_owner).Show();
    }

    // The current option (UTF-8), empty when it cannot be read.
    [[nodiscard]] std::string Option(const std::string& feature);
    // The current value as wide text, empty when it cannot be read.
    [[nodiscard]] std::u16string Text(const std::string& feature);

private:
    CDocEvent& m_event;
    std::unique_ptr<CLayoutHandler> m_layout;
    std::unique_ptr<CResourceHandler> m_resources;
    CDataMgr m_data;
    std::u16string m_resourceDll;
    HWND m_owner = nullptr;
};

// 1 when every check passes; -1 after the first message shown: the mailbox number and manual
// retrieval of a mailbox job, the form name of a fixed form job, then, under the standard
// accounting without its popup, the job owner and the billing password.
[[nodiscard]] int32_t RunPrintTimeChecks(CDocEvent& event);
[[nodiscard]] int32_t RunPrintTimeChecks(CPrintTimeMessageContext& context);

// The billing password ("_Admin" under "AccountMode" "Administrator", else "_User") has fewer
// UTF-16 units than "MinDigitPasscode" taken as a number.
[[nodiscard]] bool IsBillingPasswordTooShort(CPrintTimeMessageContext& context);

// A form job (entry 17) handed over later (mode 3) on a shared network printer.
[[nodiscard]] bool IsFormJobOnSharedPrinter(CDocEvent& event);

// At STARTDOCPOST: true to go on. A form job on a shared printer asks first unless the page
// description language is PCL, which refuses it; the renderer is then told to keep no form file.
[[nodiscard]] bool ConfirmFormJob(CDocEvent& event);

// The print host's refusal of a document with page extras the renderer would not see.
void ShowPrintHostRefusal(CDocEvent& event);

} // namespace Qvpf
