// The composer's maker order per job language: one row per maker, with how it is run. A row
// without a factory is a maker still to come; it writes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "core/jobcontrol/CJclCommandMaker.h"
#include "core/jobcontrol/CommentMakers.h"
#include "core/jobcontrol/DocumentNameMakers.h"
#include "core/jobcontrol/FaxMakers.h"
#include "core/jobcontrol/HoldMakers.h"
#include "core/jobcontrol/ImageProcessingMakers.h"
#include "core/jobcontrol/JobFrameMakers.h"
#include "core/jobcontrol/OutputMakers.h"
#include "core/jobcontrol/UserMakers.h"

namespace Qvpf::ComposerTables {

enum class ERunForm : uint8_t
{
    Run,           // the job's PDL kind and its terminator
    Plain,         // PDL kind 0 and "\r\n"
    WithSheetCount // as Run, with the booklet sheet count
};

// The job languages a row runs for.
inline constexpr uint8_t kPs = 1u << kPdlPostScript;
inline constexpr uint8_t kXl = 1u << kPdlPclXl;
inline constexpr uint8_t kRdk = 1u << kPdlRdk;
inline constexpr uint8_t kAll = kPs | kXl | kRdk;
inline constexpr uint8_t kLong = kXl | kRdk;

using MakerFactory = std::unique_ptr<CJclCommandMaker> (*)(IDeviceModelMgr*, const JobInfoBlock*);

template <class T>
std::unique_ptr<CJclCommandMaker> Make(IDeviceModelMgr* model, const JobInfoBlock* jobInfo)
{
    return std::make_unique<T>(model, jobInfo);
}

struct Row
{
    std::string_view maker;
    MakerFactory make; // null: not built yet
    ERunForm form;
    uint8_t languages;
};

using enum ERunForm;

// Every language, first.
inline constexpr Row kOpening[] = {
    {"CUelMaker", Make<CUelMaker>, Run, kAll},
    {"CStringCodeSetMaker", nullptr, Run, kAll},
    {"CDateTimeCommentMaker", Make<CDateTimeCommentMaker>, Run, kXl},
    {"CDocumentNameCommentMaker", Make<CDocumentNameCommentMaker>, Run, kXl},
    {"CJobModeMaker", Make<CJobModeMaker>, Run, kAll},
};

// PCL XL and RDK.
inline constexpr Row kLongList[] = {
    {"CLoginUserMaker", Make<CLoginUserMaker>, Run, kLong},
    {"CTrayChangeMaker", nullptr, Run, kLong},
    {"CDuplexMaker", nullptr, Run, kLong},
    {"CSubstituteTrayMaker", nullptr, Run, kLong},
    {"CSubstituteLayoutMaker", nullptr, Run, kLong},
    {"CBypassPaperTypeMaker", nullptr, Run, kLong},
    {"CPaperTypeMaker", nullptr, Run, kLong},
    {"CHoldMaker", Make<CHoldMaker>, Run, kLong},
    {"CUserNameMaker", Make<CUserNameMaker>, Run, kLong},
    {"CJobNameMaker", Make<CJobNameMaker>, Run, kLong},

    {"CRenderModeMaker", nullptr, Run, kLong},
    {"CEconoModeMaker", nullptr, Run, kLong},
    {"CReductionRateMaker", nullptr, Run, kLong},
    {"CImageEnhancementMaker", nullptr, Run, kLong},
    {"CColorBalanceMaker", nullptr, Run, kLong},
    {"CBitmapSmoothingMaker", nullptr, Run, kLong},
    {"CTrappingMaker", nullptr, Run, kLong},
    {"CMarginExtentMaker", nullptr, Run, kLong},

    {"CJobIdMaker", Make<CJobIdMaker>, Run, kLong},
    {"CJobOwnerPasswordMaker", Make<CJobOwnerPasswordMaker>, Run, kLong},
    {"CAccountDisplayMaker", nullptr, Run, kLong},
    {"CDomainIdMaker", Make<CDomainIdMaker>, Run, kLong},
    {"CAccountIdMaker", Make<CAccountIdMaker>, Run, kLong},
    {"CDocumentNameMaker", Make<CDocumentNameMaker>, Run, kLong},

    {"CSharpnessMaker", nullptr, Run, kLong},
    {"CTextSmoothingMaker", nullptr, Run, kLong},
    {"CLineSmoothingMaker", nullptr, Run, kLong},
    {"CSkipBlankMaker", nullptr, Run, kLong},

    {"CBannerMaker", Make<CBannerMaker>, Run, kLong},
    {"CMailNotifyMaker", Make<CMailNotifyMaker>, Run, kLong},
    {"CBookletSubsetMaker", nullptr, WithSheetCount, kLong},
    {"CNupMaker", Make<CNupMaker>, Run, kLong},
    {"CRawJobAttrMaker", Make<CRawJobAttrMaker>, Run, kLong},
    {"CFaxMaker", Make<CFaxMaker>, Run, kLong},
    {"CJobOwnerMaker", Make<CJobOwnerMaker>, Run, kLong},
    {"CClientNameMaker", Make<CClientNameMaker>, Run, kLong},

    {"CSeparatorMaker", nullptr, Run, kLong},
    {"CBarcodeMaker", nullptr, Run, kLong},
    {"COutputBinMaker", Make<COutputBinMaker>, Run, kLong},
    {"CFinishMaker", nullptr, Run, kLong},
    {"CStapleMaker", nullptr, Run, kLong},
    {"CPunchMaker", nullptr, Run, kLong},
    {"CPunchHoleMaker", nullptr, Run, kLong},
    {"CFoldMaker", nullptr, Run, kLong},
    {"CCreaseDirectionMaker", nullptr, Run, kLong},
    {"CCopiesMaker", Make<CCopiesMaker>, Run, kLong},

    {"CBookletBindEdgeMaker", nullptr, Run, kLong},
    {"CBookletMaker", nullptr, Run, kLong},
    {"CBookletDivideMaker", nullptr, Run, kLong},
    {"CTrimMaker", nullptr, Run, kLong},
    {"CSquareFoldMaker", nullptr, Run, kLong},
    {"COffsetStackingMaker", Make<COffsetStackingMaker>, Run, kLong},
    {"CInputTrayMaker", nullptr, Run, kLong},
    {"CSlipSheetMaker", nullptr, Run, kLong},
    {"CPaperDirectionMaker", nullptr, Run, kLong},
    {"CResolutionMaker", Make<CResolutionMaker>, Run, kLong},

    {"CPrintAsGrayMaker", nullptr, Run, kRdk},
    {"CEcoModeMaker", Make<CEcoModeMaker>, Run, kRdk},

    {"CScreeningMaker", Make<CScreeningMaker>, Run, kLong},
    {"CColorProcessingMaker", Make<CColorProcessingMaker>, Run, kLong},
    {"CGrayGuaranteeMaker", nullptr, Run, kLong},
    {"CTabShiftMaker", Make<CTabShiftMaker>, Run, kLong},
    {"CSequenceNumberMaker", Make<CSequenceNumberMaker>, Run, kLong},
    {"CTransparencyMaker", nullptr, Run, kLong},
    {"CGradationMaker", Make<CGradationMaker>, Run, kLong},
    {"CPaperColorMaker", nullptr, Run, kLong},
    {"CMixedSizeDirectionMaker", Make<CMixedSizeDirectionMaker>, Run, kLong},
    {"CFaceMaker", Make<CFaceMaker>, Run, kLong},
    {"CInterposerTabMaker", Make<CInterposerTabMaker>, Run, kLong},
    {"CSharpnessLevelMaker", Make<CSharpnessLevelMaker>, Run, kLong},

    {"CCustomerFlagMaker", nullptr, Run, kRdk},
    {"CCustomerNameMaker", nullptr, Run, kRdk},
    {"CCustomerSubNameMaker", nullptr, Run, kRdk},
};

// PostScript.
inline constexpr Row kPostScriptList[] = {
    {"CJobIdMaker", Make<CJobIdMaker>, Plain, kPs},
    {"CRawJobAttrMaker", Make<CRawJobAttrMaker>, Plain, kPs},
    {"CClientNameMaker", Make<CClientNameMaker>, Plain, kPs},
    {"CNupMaker", Make<CNupMaker>, Plain, kPs},
    {"CJobOwnerMaker", Make<CJobOwnerMaker>, Plain, kPs},
    {"CJobOwnerPasswordMaker", Make<CJobOwnerPasswordMaker>, Plain, kPs},
    {"CAccountDisplayMaker", nullptr, Plain, kPs},
    {"CDomainIdMaker", Make<CDomainIdMaker>, Plain, kPs},
    {"CAccountIdMaker", Make<CAccountIdMaker>, Plain, kPs},
    {"CDocumentNameMaker", Make<CDocumentNameMaker>, Plain, kPs},
    {"CHoldMaker", Make<CHoldMaker>, Plain, kPs},
    {"CUserNameMaker", Make<CUserNameMaker>, Plain, kPs},
    {"CJobNameMaker", Make<CJobNameMaker>, Plain, kPs},
    {"CRenderModeMaker", nullptr, Run, kPs},
    {"CReductionRateMaker", nullptr, Run, kPs},
    {"CBannerMaker", Make<CBannerMaker>, Plain, kPs},
    {"CMailNotifyMaker", Make<CMailNotifyMaker>, Plain, kPs},
    {"CTabShiftMaker", Make<CTabShiftMaker>, Plain, kPs},
    {"CFaxMaker", Make<CFaxMaker>, Plain, kPs},
    {"CLoginUserMaker", Make<CLoginUserMaker>, Plain, kPs},
    {"COffsetStackingMaker", Make<COffsetStackingMaker>, Plain, kPs},
    {"CSequenceNumberMaker", Make<CSequenceNumberMaker>, Plain, kPs},
    {"CTrimMaker", nullptr, Plain, kPs},
    {"CSquareFoldMaker", nullptr, Plain, kPs},
    {"CMixedSizeDirectionMaker", Make<CMixedSizeDirectionMaker>, Plain, kPs},
    {"CFaceMaker", Make<CFaceMaker>, Run, kPs},
    {"CJobInfoCommentMaker", nullptr, Run, kPs},
};

// Every language, last.
inline constexpr Row kClosing[] = {
    {"CPerfectBindingMaker", nullptr, Run, kAll},
    {"CDevicePreviewMaker", nullptr, Run, kAll},
    {"CDivideImageMaker", nullptr, Run, kAll},
    {"CLineWeightMaker", nullptr, Run, kAll},
    {"CEnterLanguageMaker", Make<CEnterLanguageMaker>, Run, kAll},
};

inline constexpr Row kTrailer[] = {
    {"CUelMaker", Make<CUelMaker>, Run, kAll},
    {"CEndOfJobMaker", Make<CEndOfJobMaker>, Run, kAll},
};

} // namespace Qvpf::ComposerTables
