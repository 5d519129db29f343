// The image-quality makers: colour or grayscale rendering, toner saving, the colour balance,
// smoothing, trapping, sharpness, image enhancement, guaranteed gray, printing colour as gray,
// transparent objects, barcodes and blank pages. Most write for PCL XL and RDK only and for
// neither fax nor form jobs; each maker says where it differs.
#pragma once

#include <string>
#include <string_view>

#include "core/jobcontrol/CJclCommandMaker.h"

namespace Qvpf {

// One setting, one own key: "On" gives "ON", "Off" "OFF", anything else nothing.
class COnOffMaker : public CJclCommandMaker
{
protected:
    COnOffMaker(IDeviceModelMgr* model, const JobInfoBlock* jobInfo, const char* feature,
                std::string_view key)
        : CJclCommandMaker(model, jobInfo), m_feature(feature), m_key(key)
    {}
    void Make(std::string& out) override;
    void WriteOnOff(std::string& out) const;

private:
    const char* m_feature;
    std::string_view m_key;
};

// A setting the constraints may dim: "On" gives "ON" only while it is enabled, "OFF" when
// dimmed or hidden; "Off" gives "OFF".
class CEnabledOnlyMaker : public CJclCommandMaker
{
protected:
    enum class ELine
    {
        OwnKey,
        Set
    };
    // `othersOff`: every other value gives "OFF" too, else nothing.
    CEnabledOnlyMaker(IDeviceModelMgr* model, const JobInfoBlock* jobInfo, const char* feature,
                      std::string_view key, ELine line, bool othersOff)
        : CJclCommandMaker(model, jobInfo), m_feature(feature), m_key(key), m_line(line),
          m_othersOff(othersOff)
    {}
    void Make(std::string& out) override;

private:
    const char* m_feature;
    std::string_view m_key;
    ELine m_line;
    bool m_othersOff;
};

// SET "RENDERMODE": "COLOR" or "GRAYSCALE" (also when `OutputColor` does not read); every job
// language, not for fax jobs.
class CRenderModeMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// SET "ECONOMODE" from `TonerSave`.
class CEconoModeMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// SET "REDUCTIONRATE": the custom toner reduction as set, else "0"; every job language.
class CReductionRateMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// SET "RET" from `ImageEnhancement`.
class CImageEnhancementMaker : public CEnabledOnlyMaker
{
public:
    CImageEnhancementMaker(IDeviceModelMgr* model, const JobInfoBlock* jobInfo)
        : CEnabledOnlyMaker(model, jobInfo, "ImageEnhancement", "RET", ELine::Set, false)
    {}
};

// Own keys "AJCH" to "AJKL": each density adjustment from -3 to 3 as "0" to "6", black only for
// monochrome; fax jobs too, with their colour rows at "3".
class CColorBalanceMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "IREC" from `BitmapSmoothing`; any value but "On" gives "OFF".
class CBitmapSmoothingMaker : public CEnabledOnlyMaker
{
public:
    CBitmapSmoothingMaker(IDeviceModelMgr* model, const JobInfoBlock* jobInfo)
        : CEnabledOnlyMaker(model, jobInfo, "BitmapSmoothing", "IREC", ELine::OwnKey, true)
    {}
};

// Own key "TRAP" from `Trapping`.
class CTrappingMaker : public COnOffMaker
{
public:
    CTrappingMaker(IDeviceModelMgr* model, const JobInfoBlock* jobInfo)
        : COnOffMaker(model, jobInfo, "Trapping", "TRAP")
    {}
};

// Own key "DSHP" from `MTFCorrection`.
class CSharpnessMaker : public COnOffMaker
{
public:
    CSharpnessMaker(IDeviceModelMgr* model, const JobInfoBlock* jobInfo)
        : COnOffMaker(model, jobInfo, "MTFCorrection", "DSHP")
    {}
};

// Own key "TGRT" from `TextSmoothing`.
class CTextSmoothingMaker : public COnOffMaker
{
public:
    CTextSmoothingMaker(IDeviceModelMgr* model, const JobInfoBlock* jobInfo)
        : COnOffMaker(model, jobInfo, "TextSmoothing", "TGRT")
    {}
};

// Own key "GGRT" from `LineSmoothing`.
class CLineSmoothingMaker : public COnOffMaker
{
public:
    CLineSmoothingMaker(IDeviceModelMgr* model, const JobInfoBlock* jobInfo)
        : COnOffMaker(model, jobInfo, "LineSmoothing", "GGRT")
    {}
};

// Own key "SBKP": "ON" when blank pages are skipped, else "OFF"; fax jobs too.
class CSkipBlankMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "AOTB" from `BarcodeMode`; outside RDK only while `pfsst_BarcodeMode` is "On".
class CBarcodeMaker : public COnOffMaker
{
public:
    CBarcodeMaker(IDeviceModelMgr* model, const JobInfoBlock* jobInfo)
        : COnOffMaker(model, jobInfo, "BarcodeMode", "AOTB")
    {}

protected:
    void Make(std::string& out) override;
};

// Own key "PBLK" from `PrintAsGray`.
class CPrintAsGrayMaker : public CEnabledOnlyMaker
{
public:
    CPrintAsGrayMaker(IDeviceModelMgr* model, const JobInfoBlock* jobInfo)
        : CEnabledOnlyMaker(model, jobInfo, "PrintAsGray", "PBLK", ELine::OwnKey, false)
    {}
};

// Own key "GRGU": what is kept in pure gray, for the imagers that can; "OFF" for grayscale jobs.
class CGrayGuaranteeMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "FSCM": how transparent objects are processed; fax jobs too.
class CTransparencyMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

} // namespace Qvpf
