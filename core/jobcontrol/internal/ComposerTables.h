// The composer's maker order per job language: one row per maker, with how it is run. A row
// without a factory is a maker still to come; it writes nothing.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string_view>

#include "core/jobcontrol/BindingMakers.h"
#include "core/jobcontrol/CJclCommandMaker.h"
#include "core/jobcontrol/CJobInfoCommentMaker.h"
#include "core/jobcontrol/CPerfectBindingMaker.h"
#include "core/jobcontrol/CommentMakers.h"
#include "core/jobcontrol/CustomerNameMakers.h"
#include "core/jobcontrol/DocumentNameMakers.h"
#include "core/jobcontrol/FaxMakers.h"
#include "core/jobcontrol/FinishingMakers.h"
#include "core/jobcontrol/HoldMakers.h"
#include "core/jobcontrol/ImageProcessingMakers.h"
#include "core/jobcontrol/ImageQualityMakers.h"
#include "core/jobcontrol/JobAttributeMakers.h"
#include "core/jobcontrol/JobFrameMakers.h"
#include "core/jobcontrol/OutputMakers.h"
#include "core/jobcontrol/PaperMakers.h"
#include "core/jobcontrol/TrayMakers.h"
#include "core/jobcontrol/UserMakers.h"

namespace Qvpf::ComposerTables {

// Holds the compile-time tables that say which makers write a job's commands, in which order, in
// which form and for which job languages. A row names a maker class and carries a factory, a run
// form and a language mask, and its position in the table is its place in the order. The opening
// and closing tables are shared by the languages, with the long list or the PostScript list
// between them; the trailer stands apart. Moving a row therefore changes the order of the commands
// in the job.
enum class ERunForm : uint8_t
{
    // In the long list this is the form of every row but one; in the PostScript list it is the
    // exception.
    Run,           // the job's PDL kind and its terminator
    // Used in the PostScript list only. The same maker can be Run for the long languages and Plain
    // there, as CNupMaker is.
    Plain,         // PDL kind 0 and "\r\n"
    // One row needs it, CBookletSubsetMaker in the long list.
    WithSheetCount // as Run, with the booklet sheet count
};

// The job languages a row runs for.
inline constexpr uint8_t kPs = 1u << kPdlPostScript;
// The language number serves as a bit position. The mask is one byte, so numbers 0 to 7 fit; 1u <<
// 8 is 256 and would be cut to 0 without an error, leaving a row that runs for no language.
inline constexpr uint8_t kXl = 1u << kPdlPclXl;
// Stands alone on the long-list rows that PCL XL must skip, such as CEcoModeMaker and CMscfMaker.
inline constexpr uint8_t kRdk = 1u << kPdlRdk;
// Must list each language bit by hand: a language added above but not here is left out of the
// shared rows, CUelMaker among them.
inline constexpr uint8_t kAll = kPs | kXl | kRdk;
// Has no PostScript bit, so a maker that PostScript needs too has a second row in kPostScriptList.
inline constexpr uint8_t kLong = kXl | kRdk;

using MakerFactory = std::unique_ptr<CJclCommandMaker> (*)(IDeviceModelMgr*, const JobInfoBlock*);

// Gives every maker class a function of one exact signature. A function pointer that returns
// unique_ptr<T> would not convert to MakerFactory, so the base type has to be in the return type.
// The address is a constant, which lets the tables be constexpr.
template <class T>
std::unique_ptr<CJclCommandMaker> Make(IDeviceModelMgr* model, const JobInfoBlock* jobInfo)
{
    // Compiles only if T derives from CJclCommandMaker and can be built from these two pointers,
    // so a wrong class in a row is caught at build time. Both pointers go on unchecked; the caller
    // owns the new maker.
    return std::make_unique<T>(model, jobInfo);
}

// The rows are filled by position in braces, so the order of these fields is part of every table
// below.
struct Row
{
    // Written by hand next to the factory. Nothing checks that the text and the class in Make<>
    // agree, so change both together.
    std::string_view maker;
    // Test it before the call, since calling a null function pointer is undefined. Each call
    // builds a new maker, so a class with rows in two tables shares no object between them.
    MakerFactory make; // null: not built yet
    // Belongs to the row, not to the maker class: CJobIdMaker is Run in the long list and Plain in
    // the PostScript list.
    ERunForm form;
    // A bit mask, to be tested with & against 1u << language. It matters even in the shared
    // tables: CDateTimeCommentMaker sits in kOpening with kXl alone, so PostScript and RDK jobs
    // pass over it.
    uint8_t languages;
};

using enum ERunForm;

// Every language, first.
inline constexpr Row kOpening[] = {
    {"CUelMaker", Make<CUelMaker>, Run, kAll},
    {"CStringCodeSetMaker", Make<CStringCodeSetMaker>, Run, kAll},
    {"CDateTimeCommentMaker", Make<CDateTimeCommentMaker>, Run, kXl},
    {"CDocumentNameCommentMaker", Make<CDocumentNameCommentMaker>, Run, kXl},
    {"CJobModeMaker", Make<CJobModeMaker>, Run, kAll},
};

// PCL XL and RDK.
inline constexpr Row kLongList[] = {
    {"CLoginUserMaker", Make<CLoginUserMaker>, Run, kLong},
    {"CTrayChangeMaker", Make<CTrayChangeMaker>, Run, kLong},
    {"CDuplexMaker", Make<CDuplexMaker>, Run, kLong},
    {"CSubstituteTrayMaker", Make<CSubstituteTrayMaker>, Run, kLong},
    {"CSubstituteLayoutMaker", Make<CSubstituteLayoutMaker>, Run, kLong},
    {"CBypassPaperTypeMaker", Make<CBypassPaperTypeMaker>, Run, kLong},
    {"CPaperTypeMaker", Make<CPaperTypeMaker>, Run, kLong},
    {"CHoldMaker", Make<CHoldMaker>, Run, kLong},
    {"CUserNameMaker", Make<CUserNameMaker>, Run, kLong},
    {"CJobNameMaker", Make<CJobNameMaker>, Run, kLong},

    {"CRenderModeMaker", Make<CRenderModeMaker>, Run, kLong},
    {"CEconoModeMaker", Make<CEconoModeMaker>, Run, kLong},
    {"CReductionRateMaker", Make<CReductionRateMaker>, Run, kLong},
    {"CImageEnhancementMaker", Make<CImageEnhancementMaker>, Run, kLong},
    {"CColorBalanceMaker", Make<CColorBalanceMaker>, Run, kLong},
    {"CBitmapSmoothingMaker", Make<CBitmapSmoothingMaker>, Run, kLong},
    {"CTrappingMaker", Make<CTrappingMaker>, Run, kLong},
    {"CMarginExtentMaker", Make<CMarginExtentMaker>, Run, kLong},

    {"CJobIdMaker", Make<CJobIdMaker>, Run, kLong},
    {"CJobOwnerPasswordMaker", Make<CJobOwnerPasswordMaker>, Run, kLong},
    {"CJoadMaker", Make<CJoadMaker>, Run, kLong},
    {"CDomainIdMaker", Make<CDomainIdMaker>, Run, kLong},
    {"CAccountIdMaker", Make<CAccountIdMaker>, Run, kLong},
    {"CDocumentNameMaker", Make<CDocumentNameMaker>, Run, kLong},

    {"CSharpnessMaker", Make<CSharpnessMaker>, Run, kLong},
    {"CTextSmoothingMaker", Make<CTextSmoothingMaker>, Run, kLong},
    {"CLineSmoothingMaker", Make<CLineSmoothingMaker>, Run, kLong},
    {"CSkipBlankMaker", Make<CSkipBlankMaker>, Run, kLong},

    {"CBannerMaker", Make<CBannerMaker>, Run, kLong},
    {"CMailNotifyMaker", Make<CMailNotifyMaker>, Run, kLong},
    {"CBookletSubsetMaker", Make<CBookletSubsetMaker>, WithSheetCount, kLong},
    {"CNupMaker", Make<CNupMaker>, Run, kLong},
    {"CRawJobAttrMaker", Make<CRawJobAttrMaker>, Run, kLong},
    {"CFaxMaker", Make<CFaxMaker>, Run, kLong},
    {"CJobOwnerMaker", Make<CJobOwnerMaker>, Run, kLong},
    {"CClientNameMaker", Make<CClientNameMaker>, Run, kLong},

    {"CSeparatorMaker", Make<CSeparatorMaker>, Run, kLong},
    {"CBarcodeMaker", Make<CBarcodeMaker>, Run, kLong},
    {"COutputBinMaker", Make<COutputBinMaker>, Run, kLong},
    {"CFinishMaker", Make<CFinishMaker>, Run, kLong},
    {"CStapleMaker", Make<CStapleMaker>, Run, kLong},
    {"CPunchMaker", Make<CPunchMaker>, Run, kLong},
    {"CPunchHoleMaker", Make<CPunchHoleMaker>, Run, kLong},
    {"CFoldMaker", Make<CFoldMaker>, Run, kLong},
    {"CCreaseDirectionMaker", Make<CCreaseDirectionMaker>, Run, kLong},
    {"CCopiesMaker", Make<CCopiesMaker>, Run, kLong},

    {"CBookletBindEdgeMaker", Make<CBookletBindEdgeMaker>, Run, kLong},
    {"CBookletMaker", Make<CBookletMaker>, Run, kLong},
    {"CBookletDivideMaker", Make<CBookletDivideMaker>, Run, kLong},
    {"CTrimMaker", Make<CTrimMaker>, Run, kLong},
    {"CSquareFoldMaker", Make<CSquareFoldMaker>, Run, kLong},
    {"COffsetStackingMaker", Make<COffsetStackingMaker>, Run, kLong},
    {"CInputTrayMaker", Make<CInputTrayMaker>, Run, kLong},
    {"CSlipSheetMaker", Make<CSlipSheetMaker>, Run, kLong},
    {"CPaperDirectionMaker", Make<CPaperDirectionMaker>, Run, kLong},
    {"CResolutionMaker", Make<CResolutionMaker>, Run, kLong},

    {"CPrintAsGrayMaker", Make<CPrintAsGrayMaker>, Run, kRdk},
    {"CEcoModeMaker", Make<CEcoModeMaker>, Run, kRdk},

    {"CScreeningMaker", Make<CScreeningMaker>, Run, kLong},
    {"CColorProcessingMaker", Make<CColorProcessingMaker>, Run, kLong},
    {"CGrayGuaranteeMaker", Make<CGrayGuaranteeMaker>, Run, kLong},
    {"CTabShiftMaker", Make<CTabShiftMaker>, Run, kLong},
    {"CSequenceNumberMaker", Make<CSequenceNumberMaker>, Run, kLong},
    {"CTransparencyMaker", Make<CTransparencyMaker>, Run, kLong},
    {"CGradationMaker", Make<CGradationMaker>, Run, kLong},
    {"CPaperColorMaker", Make<CPaperColorMaker>, Run, kLong},
    {"CMixedSizeDirectionMaker", Make<CMixedSizeDirectionMaker>, Run, kLong},
    {"CFaceMaker", Make<CFaceMaker>, Run, kLong},
    {"CInterposerTabMaker", Make<CInterposerTabMaker>, Run, kLong},
    {"CSharpnessLevelMaker", Make<CSharpnessLevelMaker>, Run, kLong},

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
    {"CRenderModeMaker", Make<CRenderModeMaker>, Run, kPs},
    {"CReductionRateMaker", Make<CReductionRateMaker>, Run, kPs},
    {"CBannerMaker", Make<CBannerMaker>, Plain, kPs},
    {"CMailNotifyMaker", Make<CMailNotifyMaker>, Plain, kPs},
    {"CTabShiftMaker", Make<CTabShiftMaker>, Plain, kPs},
    {"CFaxMaker", Make<CFaxMaker>, Plain, kPs},
    {"CLoginUserMaker", Make<CLoginUserMaker>, Plain, kPs},
    {"COffsetStackingMaker", Make<COffsetStackingMaker>, Plain, kPs},
    {"CSequenceNumberMaker", Make<CSequenceNumberMaker>, Plain, kPs},
    {"CTrimMaker", Make<CTrimMaker>, Plain, kPs},
    {"CSquareFoldMaker", Make<CSquareFoldMaker>, Plain, kPs},
    {"CMixedSizeDirectionMaker", Make<CMixedSizeDirectionMaker>, Plain, kPs},
    {"CFaceMaker", Make<CFaceMaker>, Run, kPs},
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

// A table of its own, outside the run from kOpening to kClosing. CUelMaker appears here a second
// time and again comes first, so its output stands ahead of what CEndOfJobMaker writes.
inline constexpr Row kTrailer[] = {
    {"CUelMaker", Make<CUelMaker>, Run, kAll},
    {"CEndOfJobMaker", Make<CEndOfJobMaker>, Run, kAll},
};

} // namespace Qvpf::ComposerTables
