// The composer's maker order per job language: one row per maker, with how it is run. A row
// without a factory is a maker still to come; it writes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "core/jobcontrol/CJclCommandMaker.h"
#include "core/jobcontrol/CJobInfoCommentMaker.h"
#include "core/jobcontrol/CPerfectBindingMaker.h"
#include "core/jobcontrol/CustomerNameMakers.h"
#include "core/jobcontrol/DocumentNameMakers.h"
#include "core/jobcontrol/FaxMakers.h"
#include "core/jobcontrol/HoldMakers.h"
#include "core/jobcontrol/JobAttributeMakers.h"
#include "core/jobcontrol/JobFrameMakers.h"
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
    {"CStringCodeSetMaker", Make<CStringCodeSetMaker>, Run, kAll},
    {"CDateTimeMaker", nullptr, Run, kXl},
    {"CDocNameCommentMaker", nullptr, Run, kXl},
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
    {"CJoadMaker", Make<CJoadMaker>, Run, kLong},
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
    {"COutputBinMaker", nullptr, Run, kLong},
    {"CFinishMaker", nullptr, Run, kLong},
    {"CStapleMaker", nullptr, Run, kLong},
    {"CPunchMaker", nullptr, Run, kLong},
    {"CPunchHoleMaker", nullptr, Run, kLong},
    {"CFoldMaker", nullptr, Run, kLong},
    {"CCreaseDirectionMaker", nullptr, Run, kLong},
    {"CCopiesMaker", nullptr, Run, kLong},

    {"CBookletBindEdgeMaker", nullptr, Run, kLong},
    {"CBookletMaker", nullptr, Run, kLong},
    {"CBookletDivideMaker", nullptr, Run, kLong},
    {"CTrimMaker", nullptr, Run, kLong},
    {"CSquareFoldMaker", nullptr, Run, kLong},
    {"COffsetStackingMaker", Make<COffsetStackingMaker>, Run, kLong},
    {"CInputTrayMaker", nullptr, Run, kLong},
    {"CSlipSheetMaker", nullptr, Run, kLong},
    {"CPaperDirectionMaker", nullptr, Run, kLong},
    {"CResolutionMaker", nullptr, Run, kLong},

    {"CPrintAsGrayMaker", nullptr, Run, kRdk},
    {"CEcoModeMaker", nullptr, Run, kRdk},

    {"CScreenMaker", nullptr, Run, kLong},
    {"CColorProcessingMaker", nullptr, Run, kLong},
    {"CGrayGuaranteeMaker", nullptr, Run, kLong},
    {"CTabShiftMaker", Make<CTabShiftMaker>, Run, kLong},
    {"CSequenceNumberMaker", Make<CSequenceNumberMaker>, Run, kLong},
    {"CTransparencyMaker", nullptr, Run, kLong},
    {"CGradationMaker", nullptr, Run, kLong},
    {"CPaperColorMaker", nullptr, Run, kLong},
    {"CMixSizeMaker", nullptr, Run, kLong},
    {"CFaceMaker", nullptr, Run, kLong},
    {"CTabPaperMaker", nullptr, Run, kLong},
    {"CSharpnessLevelMaker", nullptr, Run, kLong},

    {"CMscfMaker", Make<CMscfMaker>, Run, kRdk},
    {"CSfnaMaker", Make<CSfnaMaker>, Run, kRdk},
    {"CSsnaMaker", Make<CSsnaMaker>, Run, kRdk},
};

// PostScript.
inline constexpr Row kPostScriptList[] = {
    {"CJobIdMaker", Make<CJobIdMaker>, Plain, kPs},
    {"CRawJobAttrMaker", Make<CRawJobAttrMaker>, Plain, kPs},
    {"CClientNameMaker", Make<CClientNameMaker>, Plain, kPs},
    {"CNupMaker", Make<CNupMaker>, Plain, kPs},
    {"CJobOwnerMaker", Make<CJobOwnerMaker>, Plain, kPs},
    {"CJobOwnerPasswordMaker", Make<CJobOwnerPasswordMaker>, Plain, kPs},
    {"CJoadMaker", Make<CJoadMaker>, Plain, kPs},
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
    {"CMixSizeMaker", nullptr, Plain, kPs},
    {"CFaceMaker", nullptr, Run, kPs},
    {"CJobInfoCommentMaker", Make<CJobInfoCommentMaker>, Run, kPs},
};

// Every language, last.
inline constexpr Row kClosing[] = {
    {"CPerfectBindingMaker", Make<CPerfectBindingMaker>, Run, kAll},
    {"CTpicMaker", Make<CTpicMaker>, Run, kAll},
    {"CDindMaker", Make<CDindMaker>, Run, kAll},
    {"CLwadMaker", Make<CLwadMaker>, Run, kAll},
    {"CEnterLanguageMaker", Make<CEnterLanguageMaker>, Run, kAll},
};

inline constexpr Row kTrailer[] = {
    {"CUelMaker", Make<CUelMaker>, Run, kAll},
    {"CEndOfJobMaker", Make<CEndOfJobMaker>, Run, kAll},
};

} // namespace Qvpf::ComposerTables
