// The output-bin rule: which tray the finisher, the finishing, the output method, the interposer,
// the job type and the paper require. Too intricate for the description's rules, so in code.
#pragma once

#include <cstdint>
#include <string>

#include "core/constraints/CCstHandler_Override.h"

namespace Qvpf {

class IDeviceModelMgr;

// The settings the rule compares, as codes.
struct OutputBinState
{
    uint8_t finisher = 0;     // finisher code of "Finisher"; 15 for an unknown option
    uint8_t stacker = 0;      // 1 unless "Stacker" is "False"
    uint8_t outputMethod = 0; // output-method code of "OutputMethod"; 255 for an unknown option
    uint32_t offsetCatchTray = 0;
    uint8_t offsetStacking = 0; // 1 unless "OffsetStacking" is "None"
    uint8_t staple = 0;         // GetStapleCode: 0 none, 11 bi-fold and staple
    uint8_t pageLayout = 0;     // 0 "None", 1 "Poster", 2 any other
    uint32_t bookletFoldAndStaple = 0;
    uint8_t punch = 0;
    uint8_t fold = 0; // GetFoldCode
    uint8_t crease = 0;
    uint32_t innerOutputTray = 0;
    uint32_t interposerUsed = 0; // covers or separators from the interposer
    uint32_t coilPunch = 0;
    uint32_t perfectBinding = 0;
};

// What the rule reads beyond the codes: the job type, description keywords and the paper checks
// of the long-paper and A-finisher rules, gathered before the tray is computed.
struct OutputBinContext
{
    enum class EPaper : uint8_t
    {
        MacroFailed, // the A-finisher's paper macro could not be evaluated
        Unread,      // the paper feature's option cannot be read
        NotListed,
        Listed,
    };

    bool mailbox = false;           // "JobType" is "SaveToMailBox"
    bool longPaperToSide = false;   // rule A's conditions hold and the paper is long
    bool centerTrayDefault = false; // "*CapSupport_CFIN_DEFAULTOUTBIN_CENTER:" True
    bool c3OffsetComment = false;   // "*C3FinisherOutputTrayType:" USEFOROFFSETCOMMENT
    bool c3TopTrayOffset = false;   // "C3FinTopTray_Offset" reads True
    bool saddleOffset = false;      // the saddle finisher's keyword is USEFOROFFSET
    bool sideOutputTrayFalse = false;
    EPaper aFinisherPaper = EPaper::MacroFailed;
    bool aFinisherPaperTypeToSide = false;
};

// The tray the state requires; "CenterTray" when no rule names another.
[[nodiscard]] std::string ComputeOutputBin(const OutputBinState& state,
                                           const OutputBinContext& context);

// ApplyChange ignores its feature and option and yields (OutputBin, tray) when the tray differs
// from the current one; it never fails.
class CCstHandler_OutputBin : public CCstHandler_Override
{
public:
    // Neither is owned.
    CCstHandler_OutputBin(ICstHandler* wrapped, IDeviceModelMgr* manager)
        : CCstHandler_Override(wrapped), m_manager(manager)
    {}

    bool ApplyChange(const std::string& feature, const std::string& option,
                     CFinalSolutionsInfo& finals) override;

    [[nodiscard]] OutputBinState GatherState();
    [[nodiscard]] OutputBinContext GatherContext(const OutputBinState& state);

private:
    std::string Read(const std::string& feature) const;
    bool CanRead(const std::string& feature) const;
    bool DescriptionIs(const char* keyword, const char* value) const;
    std::string PaperFeature() const;
    // Whether the macro succeeds for the feature and its current option is in the list; nullopt-
    // like -1 when the macro fails, 0 not listed or unreadable, 1 listed.
    int InMacro(const char* macro, const std::string& feature);

    IDeviceModelMgr* m_manager;
};

} // namespace Qvpf
