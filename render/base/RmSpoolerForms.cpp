// Forms and spooler information blocks through the spooler's two-call pattern.
#include "render/base/RmSpoolerForms.h"

#include <cstring>
#include <functional>
#include <string>
#include <string_view>

#include "platform/WinMemory.h"
#include "platform/WinString.h"

namespace Qvpf {

namespace {

BYTE* AllocBlock(size_t bytes)
{
    return static_cast<BYTE*>(GlobalAlloc(GPTR, bytes));
}

enum class ETwoCall
{
    Ok,
    NothingToReturn, // the first call succeeded, or asked for 0 bytes
    Refused,         // an error other than insufficient buffer
    NoMemory,
    SecondFailed,
};

// Asks with no buffer, then with a zero-filled block of exactly the size asked for.
ETwoCall TwoCall(const std::function<BOOL(BYTE*, DWORD, DWORD*)>& call, BYTE** block)
{
    *block = nullptr;
    DWORD needed = 0;
    if (call(nullptr, 0, &needed))
        return ETwoCall::NothingToReturn;
    if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
        return ETwoCall::Refused;
    if (needed == 0)
        return ETwoCall::NothingToReturn;
    BYTE* buffer = AllocBlock(needed);
    if (buffer == nullptr)
        return ETwoCall::NoMemory;
    if (!call(buffer, needed, &needed)) {
        GlobalFree(buffer);
        return ETwoCall::SecondFailed;
    }
    *block = buffer;
    return ETwoCall::Ok;
}

// Tenths of a millimetre from thousandths, rounded as the spooler's users do.
uint16_t Tenths(LONG micrometres)
{
    return static_cast<uint16_t>((static_cast<int32_t>(micrometres) + 50) / 100);
}

} // namespace

uint16_t EnumPrinterForms(HANDLE printer, BYTE** out, DWORD* needed, DWORD* count)
{
    if (out == nullptr)
        return kFormBadArgument;
    DWORD returned = 0;
    DWORD asked = 0;
    const ETwoCall result = TwoCall(
        [&](BYTE* buffer, DWORD size, DWORD* need) {
            const BOOL ok = EnumFormsW(printer, 1, buffer, size, need, &returned);
            asked = *need;
            return ok;
        },
        out);
    if (needed != nullptr)
        *needed = asked;
    if (count != nullptr)
        *count = result == ETwoCall::Ok ? returned : 0;
    switch (result) {
    case ETwoCall::Ok:
        return kFormOk;
    case ETwoCall::NoMemory:
        return kFormBadArgument;
    default:
        return kFormNone;
    }
}

uint16_t GetPrinterFormByName(HANDLE printer, LPCWSTR name, BYTE** out)
{
    if (name == nullptr || out == nullptr)
        return kFormBadArgument;
    *out = nullptr;
    switch (TwoCall(
        [&](BYTE* buffer, DWORD size, DWORD* need) {
            return GetFormW(printer, const_cast<LPWSTR>(name), 1, buffer, size, need);
        },
        out)) {
    case ETwoCall::Ok:
        return kFormOk;
    case ETwoCall::Refused:
        return kFormRefused;
    case ETwoCall::NoMemory:
        return kFormBadArgument;
    default:
        return kFormNone;
    }
}

namespace {

// The form at the position from a fresh enumeration: status, with the form copied out.
uint16_t FormAt(HANDLE printer, DWORD position, FORM_INFO_1W& form, std::u16string& name)
{
    BYTE* forms = nullptr;
    DWORD count = 0;
    const uint16_t status = EnumPrinterForms(printer, &forms, nullptr, &count);
    if (status != kFormOk)
        return status;
    uint16_t result = kFormOk;
    if (count == 0) {
        result = kFormNone;
    } else if (position > count) {
        result = kFormRefused;
    } else {
        form = reinterpret_cast<const FORM_INFO_1W*>(forms)[position - 1];
        name = form.pName != nullptr ? std::u16string(form.pName) : std::u16string();
        form.pName = nullptr;
    }
    GlobalFree(forms);
    return result;
}

} // namespace

uint16_t GetPrinterFormByIndex(HANDLE printer, DWORD position, BYTE** out)
{
    if (position == 0 || out == nullptr)
        return kFormBadArgument;
    *out = nullptr;
    FORM_INFO_1W form{};
    std::u16string name;
    if (const uint16_t status = FormAt(printer, position, form, name); status != kFormOk)
        return status;
    BYTE* block = AllocBlock(sizeof(FORM_INFO_1W) + kFormNameUnits * sizeof(WCHAR));
    if (block == nullptr)
        return kFormBadArgument;
    auto* text = reinterpret_cast<WCHAR*>(block + sizeof(FORM_INFO_1W));
    name.copy(text, std::min(name.size(), kFormNameUnits - 1));
    form.pName = text;
    std::memcpy(block, &form, sizeof(form));
    *out = block;
    return kFormOk;
}

uint16_t GetPrinterFormName(HANDLE printer, DWORD position, LPWSTR* out)
{
    if (position == 0 || out == nullptr)
        return kFormBadArgument;
    *out = nullptr;
    FORM_INFO_1W form{};
    std::u16string name;
    if (const uint16_t status = FormAt(printer, position, form, name); status != kFormOk)
        return status;
    auto* copy = reinterpret_cast<WCHAR*>(AllocBlock((name.size() + 1) * sizeof(WCHAR)));
    if (copy == nullptr)
        return kFormBadArgument;
    name.copy(copy, name.size());
    *out = copy;
    return kFormOk;
}

int IsBuiltinPrinterForm(HANDLE printer, DWORD position)
{
    if (printer == nullptr || position == 0)
        return 0;
    FORM_INFO_1W form{};
    std::u16string name;
    if (FormAt(printer, position, form, name) != kFormOk)
        return 0;
    return (form.Flags & FORM_BUILTIN) != 0 ? 1 : 0;
}

uint16_t GetPrinterFormSize(HANDLE printer, LPCWSTR name, DWORD position, PrinterFormSize* out)
{
    if (out == nullptr)
        return kFormBadArgument;
    BYTE* block = nullptr;
    uint16_t status = kFormBadArgument;
    if (name != nullptr)
        status = GetPrinterFormByName(printer, name, &block);
    else if (position != 0)
        status = GetPrinterFormByIndex(printer, position, &block);
    if (status != kFormOk)
        return status;
    const auto* form = reinterpret_cast<const FORM_INFO_1W*>(block);
    out->width = Tenths(form->Size.cx);
    out->height = Tenths(form->Size.cy);
    out->left = Tenths(form->ImageableArea.left);
    out->top = Tenths(form->ImageableArea.top);
    out->right = Tenths(form->ImageableArea.right);
    out->bottom = Tenths(form->ImageableArea.bottom);
    std::fill(std::begin(out->name), std::end(out->name), u'\0');
    if (form->pName != nullptr) {
        const std::u16string_view text(form->pName);
        text.copy(out->name, std::min(text.size(), kFormNameUnits));
    }
    GlobalFree(block);
    return kFormOk;
}

BYTE* GetPrinterInfoBlock(HANDLE printer, DWORD level)
{
    BYTE* block = nullptr;
    if (TwoCall([&](BYTE* buffer, DWORD size,
                    DWORD* need) { return GetPrinterW(printer, level, buffer, size, need); },
                &block) != ETwoCall::Ok)
        return nullptr;
    return block;
}

PRINTER_INFO_5W* GetPrinterInfo5(HANDLE printer)
{
    return reinterpret_cast<PRINTER_INFO_5W*>(GetPrinterInfoBlock(printer, 5));
}

BYTE* GetPrinterDriverInfo(HANDLE printer, DWORD level)
{
    BYTE* block = nullptr;
    if (TwoCall(
            [&](BYTE* buffer, DWORD size, DWORD* need) {
                return GetPrinterDriverW(printer, nullptr, level, buffer, size, need);
            },
            &block) != ETwoCall::Ok)
        return nullptr;
    return block;
}

} // namespace Qvpf
