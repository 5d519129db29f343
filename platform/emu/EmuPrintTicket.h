// The core driver's print-ticket side, as its user interface drives a plug-in's print-ticket
// provider: binding, and the conversions between DEVMODEs and Print Schema documents made from
// the DEVMODE's features.
//
// The core writes each feature of its description with its selected option: the features the
// Print Schema names (kTicketKeywordRows) in the keywords namespace, the others as "Job" and the
// keyword in the provider's private namespace (prefix "ns0000"), options likewise; and
// psk:JobNUpAllDocumentsContiguously with the pages per sheet ("%PagePerSheet", else 1). Free-text
// features and "%MetafileSpooling" are not written.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/WinPrintTicket.h"
#include "platform/emu/EmuPrintCore.h"

namespace QvEmu {

// A description feature the Print Schema names, and its options that it names too; other
// options go to the private namespace.
struct CTicketKeywordRow
{
    std::string_view feature; // the description's keyword
    std::string_view keyword; // the Print Schema feature, without prefix
    std::string_view options; // blank-separated "option=keyword" pairs
};
inline constexpr CTicketKeywordRow kTicketKeywordRows[] = {
    // sorted by feature; a test checks it
    {"%PageOrientation", "PageOrientation",
     "Portrait=Portrait Landscape=Landscape RotatedLandscape=ReverseLandscape"},
    {"Collate", "DocumentCollate", "ON=Collated OFF=Uncollated"},
    {"ColorMode", "PageOutputColor", "Color=Color Mono=Monochrome"},
    {"Duplex", "JobDuplexAllDocumentsContiguously",
     "NONE=OneSided VERTICAL=TwoSidedLongEdge HORIZONTAL=TwoSidedShortEdge"},
    {"InputBin", "JobInputBin", ""},
    {"MediaType", "PageMediaType", ""},
    {"Orientation", "PageOrientation",
     "PORTRAIT=Portrait LANDSCAPE_CC90=Landscape LANDSCAPE_CC270=ReverseLandscape"},
    {"OutputBin", "JobOutputBin", ""},
    {"PaperSize", "PageMediaSize",
     "A3=ISOA3 A4=ISOA4 A5=ISOA5 LEGAL=NorthAmericaLegal "
     "LETTER=NorthAmericaLetter"},
    {"Resolution", "PageResolution", ""},
};

// One conversion's answer: the provider's result and the document as the provider left it (for
// a ticket read into a DEVMODE, the DEVMODE holds the answer and xml is the ticket). A failure
// of the core's own (a refused ticket, a DEVMODE too short) leaves the provider uncalled, with
// the reason in error.
struct CTicketAnswer
{
    HRESULT result = S_OK;
    std::u16string xml;
    std::string error;
};

// One provider bound to one printer of one core, as the core's user interface keeps it.
class CPrintTicketSide
{
public:
    // Binds as the core does: GetSupportedVersions (1 must be listed), BindPrinter with version 1
    // (its first namespace is the private namespace), PublishPrintTicketHelperInterface with a
    // helper of the core's kind, then QueryDeviceDefaultNamespace (which wins when it answers).
    // Null with a text in error when a step fails or no private namespace of at most 9,999 units
    // is given.
    [[nodiscard]] static std::unique_ptr<CPrintTicketSide>
    Bind(ComOwner<IPrintOemPrintTicketProvider> provider, std::shared_ptr<CPrintCore> core,
         HANDLE printer, std::string& error);

    ~CPrintTicketSide();
    CPrintTicketSide(const CPrintTicketSide&) = delete;
    CPrintTicketSide& operator=(const CPrintTicketSide&) = delete;

    [[nodiscard]] const std::u16string& PrivateNamespace() const { return m_namespace; }

    // The core's ticket of the DEVMODE (size bytes, the core's block and the plug-in's private
    // part inside), before any provider saw it.
    [[nodiscard]] CTicketAnswer TicketOf(const DEVMODEW* devmode, DWORD size) const;
    // The core's ticket, then the provider's ConvertDevModeToPrintTicket on it.
    [[nodiscard]] CTicketAnswer DevmodeToTicket(DEVMODEW* devmode, DWORD size);
    // The core's capabilities document (every feature with all its options) and ticket, then the
    // provider's CompletePrintCapabilities; xml is the capabilities document.
    [[nodiscard]] CTicketAnswer Capabilities(DEVMODEW* devmode, DWORD size);
    // Reads the ticket text (the machine's DOM bounds), sets the options of the features it
    // names at the root into the DEVMODE's block (conflicts resolved), then the provider's
    // ConvertPrintTicketToDevMode.
    [[nodiscard]] CTicketAnswer TicketToDevmode(std::u16string_view ticket, DEVMODEW* devmode,
                                                DWORD size);
    // The provider's ValidatePrintTicket on the ticket text.
    [[nodiscard]] CTicketAnswer Validate(std::u16string_view ticket);

    // Each provider call made, with its result: "BindPrinter 1 -> 0x00000000".
    [[nodiscard]] const std::vector<std::string>& Calls() const { return m_calls; }

private:
    CPrintTicketSide(ComOwner<IPrintOemPrintTicketProvider> provider,
                     std::shared_ptr<CPrintCore> core, ComOwner<IPrintCoreHelper> helper);
    HRESULT Record(std::string call, HRESULT result);

    ComOwner<IPrintOemPrintTicketProvider> m_provider;
    std::shared_ptr<CPrintCore> m_core;
    ComOwner<IPrintCoreHelper> m_helper;
    std::u16string m_namespace;
    std::vector<std::string> m_calls;
};

} // namespace QvEmu
