// The makers of the output and finishing options: output bin and page order, copies and
// collation, gradation, eco mode, the direction of mixed-size sheets, the delivery face, the
// interposer tab and the sharpness level.
#pragma once

#include <string>

#include "core/jobcontrol/CJclCommandMaker.h"

namespace Qvpf {

// SET line "OUTBIN" with the listed "PJLOutputBin", then own key "PODR" ("INVERSE" for the side
// tray printing back to front, else "NORMAL"). PCL XL and RDK; not for fax or form jobs.
class COutputBinMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// SET lines "COPIES" and "QTY": the device collates when "PJLCollate" is on and
// "DeviceCollate" is "True". PCL XL and RDK; not for form jobs.
class CCopiesMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "GREN" for the Kelos imagers (or an unreadable imager type): "OFF" under the guarantee
// or high resolution, else "GradationCorrection". PCL XL and RDK; not for form jobs.
class CGradationMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "EMOD" from "FernlowPrint". RDK only; not for form jobs.
class CEcoModeMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "MSDA": how sheets of mixed sizes turn, from the binding edge of a perfect-bound job or
// the mixed-size fit settings. Every language; not for form jobs.
class CMixedSizeDirectionMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "FACE" from "OutputOption"; under "Auto" face up where coil punching limits the paper
// type or size. Every language; not for fax or form jobs.
class CFaceMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;

private:
    [[nodiscard]] std::string FaceForAutoOutput() const;
    [[nodiscard]] bool IsPaperTypeLimited() const;
    [[nodiscard]] bool IsPaperSizeLimited() const;
    // True when the switch is "True"; else when the macro does not evaluate, or names the value.
    [[nodiscard]] bool IsLimited(const std::string& alwaysSwitch, const std::string& macro,
                                 const std::string& value) const;
};

// Own key "TABD" from "InterposerPaperType". PCL XL and RDK; not for fax or form jobs.
class CInterposerTabMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "IDFT", the sharpness level 1 to 4 from "Sharpness". PCL XL and RDK; not for fax or
// form jobs.
class CSharpnessLevelMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

} // namespace Qvpf
