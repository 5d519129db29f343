// The page-opening and page-closing bytes around the cover page's drawing, one class per page
// description language.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "ui/fax/PdlBuffer.h"

namespace Qvpf {

struct FaxPaperSize
{
    int32_t width = 0;  // micrometres
    int32_t height = 0; // micrometres
};
struct FaxResolution
{
    int32_t x = 0; // dots per inch
    int32_t y = 0;
};

class IDFaxCoverSheetInjection
{
public:
    virtual ~IDFaxCoverSheetInjection() = default;
    // Appends the page-opening bytes; the paper name is "A4", "Letter" or empty.
    virtual void Begin(const std::string& paperName, FaxPaperSize paper, FaxResolution resolution,
                       PdlBuffer& out) = 0;
    virtual void End(PdlBuffer& out) = 0;
};

// PostScript: a saved state with the page size, the page turned to a top-down pixel grid.
class CDFaxCoverSheetInjection_PS : public IDFaxCoverSheetInjection
{
public:
    void Begin(const std::string& paperName, FaxPaperSize paper, FaxResolution resolution,
               PdlBuffer& out) override;
    void End(PdlBuffer& out) override;
};

// PCL XL: the page's attributes, BeginPage and PushGS; for a paper other than A4 or Letter
// only the orientation.
class CDFaxCoverSheetInjection_PCL : public IDFaxCoverSheetInjection
{
public:
    void Begin(const std::string& paperName, FaxPaperSize paper, FaxResolution resolution,
               PdlBuffer& out) override;
    void End(PdlBuffer& out) override;
};

// The injection of a "PDLKind": "PS" or "PCL"; null for any other.
[[nodiscard]] std::unique_ptr<IDFaxCoverSheetInjection>
MakeFaxCoverSheetInjection(const std::string& pdlKind);

// Micrometres to whole points: through single precision to inches, then double precision.
[[nodiscard]] int32_t MicronsToPoints(int32_t microns);

} // namespace Qvpf
