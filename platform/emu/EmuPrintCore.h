// The machine's core driver, for tests and host programs: a Unidrv or PostScript core over the
// printer driver's GPD or PPD file, its default DEVMODE, its helper objects, failure injection
// and the record of helper calls.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinPrintCore.h"
#include "platform/WinTypes.h"
#include "platform/base/ComObject.h"

namespace QvPlatform {
class CPrintCoreState;
}

namespace QvEmu {

enum class EPrintCoreKind
{
    Unidrv,
    PostScript
};

// The methods of the helper interfaces, for failure injection and the call record.
enum class EPrintCoreMethod
{
    GetOption,
    SetOptions,
    EnumConstrainedOptions,
    WhyConstrained,
    EnumFeatures,
    EnumOptions,
    GetFontSubstitution,
    SetFontSubstitution,
    CreateInstanceOfMSXMLObject,
    GetBaseAttribute,
    GetFeatureAttribute,
    GetOptionAttribute,
    UISetOptions, // IPrintCoreUI2::SetOptions
};

// One recorded helper call.
struct CPrintCoreCall
{
    EPrintCoreMethod method = EPrintCoreMethod::GetOption;
    bool withDevmode = false;                // a DEVMODE argument was given (not the bound one)
    BOOL resolveConflicts = 0;               // SetOptions only
    std::vector<std::string> arguments = {}; // the 8-bit (or UTF-8 converted) name arguments in
                                             // order; SetOptions: feature, option of each pair
    HRESULT result = S_OK;
    DWORD flags = 0;               // UISetOptions only
    std::vector<BYTE> buffer = {}; // UISetOptions only: the cbIn bytes sent
};

// The one COM owner, by the name the machine's controls give it.
template <class T>
using ComOwner = QvPlatform::CComOwner<T>;

// One core driver for one printer: the parsed description, its injected failures and its call
// record, shared by the helpers it hands out (each keeps it alive).
class CPrintCore
{
public:
    // The core of an open printer: the kind from the driver's "Driver" file ("unidrv.dll" or
    // "pscript5.dll", letter case ignored), the description from the driver's data file when it
    // ends in .gpd / .ppd, else from its first dependent file with that extension. Null with a
    // text in error when the printer, the driver or the file is missing or the file is refused.
    [[nodiscard]] static std::shared_ptr<CPrintCore> Open(HANDLE printer, std::string& error);

    // A core over description text (tests). Null with a text in error when the text is refused.
    [[nodiscard]] static std::shared_ptr<CPrintCore>
    FromText(EPrintCoreKind kind, std::string_view text, std::string& error);

    explicit CPrintCore(std::shared_ptr<QvPlatform::CPrintCoreState> state);
    ~CPrintCore();
    CPrintCore(const CPrintCore&) = delete;
    CPrintCore& operator=(const CPrintCore&) = delete;

    [[nodiscard]] EPrintCoreKind Kind() const;

    // Bytes of the core's own block in the driver extra (behind the public part, in front of a
    // plug-in's private part). Its size word (this value) is at offset 8 of the block under
    // Unidrv and at offset 114 under PostScript.
    [[nodiscard]] WORD BlockSize() const;

    // The core's default DEVMODE: the 220-byte public part (dmSize 220, dmSpecVersion,
    // dmDriverExtra = BlockSize() + privateSize, the public fields that the defaults imply), the
    // block with every feature at its default, then privateSize zero bytes for the plug-in.
    [[nodiscard]] std::vector<BYTE> DefaultDevmode(WORD privateSize,
                                                   std::u16string_view deviceName = {}) const;

    // Brings the selections of the DEVMODE's block in line with its enumerated public fields
    // (collation, colour, duplex, orientation) whose dmFields bits are set, as the core does with
    // a DEVMODE handed to it. False when the DEVMODE holds no block of this core within size.
    bool TakePublicFields(DEVMODEW* devmode, DWORD size) const;

    // A new helper (one reference, owned by the result) bound to the DEVMODE buffer, which the
    // caller keeps alive as long as the helper uses it (null: calls without a DEVMODE fail with
    // E_INVALIDARG). Null when the core is of the other kind.
    [[nodiscard]] ComOwner<IPrintCoreHelperUni> HelperUni(DEVMODEW* devmode, DWORD size);
    [[nodiscard]] ComOwner<IPrintCoreHelperPS> HelperPS(DEVMODEW* devmode, DWORD size);
    // A new user-interface helper (one reference, owned by the result) of the PostScript core;
    // null for the Unidrv core. It checks and records what it is sent; the selections kept in
    // DEVMODEs do not change.
    [[nodiscard]] ComOwner<IPrintCoreUI2> HelperUI2();
    // The helper of this core's kind as its base interface.
    [[nodiscard]] ComOwner<IPrintCoreHelper> Helper(DEVMODEW* devmode, DWORD size);

    // The next `times` calls of the method (0: every call until cleared) answer `result` without
    // doing anything; PRINTCORE_E_ACCESS_VIOLATION stands for a fault of the real core.
    void FailCalls(EPrintCoreMethod method, HRESULT result, uint32_t times = 0);
    void ClearFailures();

    // The core's own state, for the machine's other parts that act as the core (print tickets).
    [[nodiscard]] QvPlatform::CPrintCoreState& State() const { return *m_state; }

    // Every helper call of every helper of this core, in order.
    [[nodiscard]] std::vector<CPrintCoreCall> Calls() const;
    void ClearCalls();

private:
    std::shared_ptr<QvPlatform::CPrintCoreState> m_state;
};

// The Unidrv core's object that a rendering plug-in's PublishDriverInterface receives, as the
// render side hands it over: IPrintOemDriverUni (DrvWriteSpoolBuf writes into the device's
// printer job) and the helper on request. One reference, owned by the result.
[[nodiscard]] ComOwner<IUnknown> NewUnidrvCoreObject(ComOwner<IPrintCoreHelperUni> helper);

} // namespace QvEmu
