// The tray and feed makers: automatic tray change, the input tray, separator and slip sheets with
// their feeder, the bypass tray's feed direction, tab paper (substitute tray and layout) and the
// image extent. None writes for PostScript or form jobs, and all but the extent none for fax.
#pragma once

#include <string>

#include "core/jobcontrol/CJclCommandMaker.h"

namespace Qvpf {

// Own key "TRCH": "ON" for automatic tray selection, else "OFF".
class CTrayChangeMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "INPT": the input tray ("INTRAY1" ...) of a printer-only device with a paper type.
class CInputTrayMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "SPRT": "NONE" or the tray separator sheets come from.
class CSeparatorMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "SPSE": the bypass tray for tab paper, else how the device substitutes a tray.
class CSubstituteTrayMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "SPLA": the device's layout for tab paper, else the substitute paper layout.
class CSubstituteLayoutMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "IEXT": "STANDARD" margins or an image extended over them ("EXTEND").
class CMarginExtentMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// SET "PAPERDIRECTION": the bypass tray's feed, long ("LEF") or short edge first ("SEF").
class CPaperDirectionMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// SET "SLIPSHEET" ("OFF", "BLANK" or "COPY") and, for slip sheets, "SLIPSHEETFEEDER".
class CSlipSheetMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;

    // "SLIPSHEETFEEDER" from `OHPPaperTray`; nothing for a tray without a feeder word.
    void WriteFeeder(std::string& out) const;
};

} // namespace Qvpf
