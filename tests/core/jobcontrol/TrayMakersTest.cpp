// Tests of the tray and feed makers, each case's settings over the real manager, every other
// feature unknown to it.
#include "core/jobcontrol/TrayMakers.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/core/jobcontrol/MakerTestSupport.h"

namespace {

using namespace Qvpf;
using QvTest::MakerSettings;
using QvTest::OwnKey;
using QvTest::SetLine;
using QvTest::With;

std::string Trays(Qvpf::IDeviceModelMgr& manager, int32_t pdlKind, std::string_view jobType)
{
    return QvTest::RunMakers<CTrayChangeMaker, CSubstituteTrayMaker, CSubstituteLayoutMaker,
                             CMarginExtentMaker, CSeparatorMaker, CInputTrayMaker, CSlipSheetMaker,
                             CPaperDirectionMaker>(manager, pdlKind, jobType);
}

TEST(TrayMakersTest, LinesPerLanguageJobAndSettings)
{
    const MakerSettings printer = {{"pfsst_DeviceType", "Printer"}, {"PaperType", "Plain"}};
    const MakerSettings margins = {{"Margins", "None"}, {"InputBin", "Tray1"}};
    // The paper source of the public DEVMODE, a tray number, where no InputBin is described.
    const std::string kTray = OwnKey("TRCH", "OFF");
    const QvTest::MakerCase cases[] = {
        {kPdlPostScript, "", margins, ""},
        // A fax keeps its image extent only; a form gets nothing.
        {kPdlPclXl, "Fax", margins, OwnKey("IEXT", "EXTEND")},
        {kPdlPclXl, "Form", margins, ""},
        {kPdlPclXl, "", margins, OwnKey("TRCH", "OFF") + OwnKey("IEXT", "EXTEND")},
        {kPdlPclXl, "", {{"Margins", "Standard"}}, kTray + OwnKey("IEXT", "STANDARD")},
        {kPdlPclXl, "", {{"Margins", "Wide"}, {"TabMarginShift", "NoShift"}}, kTray},
        // Without margins the tab shift decides the extent; a shift also takes the bypass tray
        // and the device's layout, whatever the substitutes say.
        {kPdlPclXl, "", {{"TabMarginShift", "NoShift"}}, kTray + OwnKey("IEXT", "STANDARD")},
        {kPdlRdk,
         "",
         {{"TabMarginShift", "Shift5mm"},
          {"SubstituteTray", "Display"},
          {"SubstitutePaperLayout", "Center"}},
         kTray + OwnKey("SPSE", "SMH") + OwnKey("SPLA", "DEVICE") + OwnKey("IEXT", "EXTEND")},
        {kPdlPclXl,
         "",
         {{"TabMarginShift", "NoShift"},
          {"SubstituteTray", "EqualLarger"},
          {"SubstitutePaperLayout", "Printer"}},
         kTray + OwnKey("SPSE", "BIG1") + OwnKey("SPLA", "DEVICE") + OwnKey("IEXT", "STANDARD")},
        {kPdlPclXl,
         "",
         {{"SubstituteTray", "Larger"}, {"SubstitutePaperLayout", "Default"}},
         kTray + OwnKey("SPLA", "DEFAULT")},
        {kPdlPclXl,
         "",
         {{"SubstituteTray", "A4Letter"}, {"TabMarginShift", "Shift5mm"}},
         kTray + OwnKey("SPSE", "SMH") + OwnKey("IEXT", "EXTEND")},
        // Automatic tray selection: tray change on, no input tray.
        {kPdlPclXl, "", With(printer, {{"InputBin", "Auto"}}), OwnKey("TRCH", "ON")},
        {kPdlPclXl, "", With(printer, {{"InputBin", "Tray6A3HCF31"}}),
         OwnKey("TRCH", "OFF") + OwnKey("INPT", "INTRAY6")},
        {kPdlPclXl, "", With(printer, {{"InputBin", "Tray3_GPF_HCF"}}),
         OwnKey("TRCH", "OFF") + OwnKey("INPT", "INTRAY3")},
        {kPdlPclXl, "", With(printer, {{"InputBin", "TrayFIFTH"}}),
         OwnKey("TRCH", "OFF") + OwnKey("INPT", "INTRAY5")},
        {kPdlPclXl, "", With(printer, {{"InputBin", "Tray5"}}), OwnKey("TRCH", "OFF")},
        {kPdlPclXl, "", {{"pfsst_DeviceType", "MF"}, {"InputBin", "Tray1"}}, OwnKey("TRCH", "OFF")},
        {kPdlPclXl,
         "",
         {{"pfsst_DeviceType", "Printer"}, {"InputBin", "Tray2"}},
         OwnKey("TRCH", "OFF") + OwnKey("INPT", "INTRAY2")},
        {kPdlPclXl,
         "",
         {{"pfsst_DeviceType", "Printer"}, {"PaperType", "None"}, {"InputBin", "Tray2"}},
         OwnKey("TRCH", "OFF")},
        // Separator sheets: every tray up to the eighth, families included.
        {kPdlPclXl, "", {{"Separators", "NoSeparators"}}, kTray + OwnKey("SPRT", "NONE")},
        {kPdlPclXl, "", {{"Separators", "Tray7A3"}}, kTray + OwnKey("SPRT", "INTRAY7")},
        {kPdlPclXl, "", {{"Separators", "Tray8"}}, kTray + OwnKey("SPRT", "INTRAY8")},
        {kPdlPclXl, "", {{"Separators", "Bypass"}}, kTray},
        // Slip sheets between transparencies, and the tray that feeds them.
        {kPdlPclXl,
         "",
         {{"Copies", "2"}, {"SeparatorOptions", "Blank"}, {"OHPPaperTray", "Auto"}},
         kTray + SetLine("SLIPSHEET", "OFF")},
        {kPdlPclXl,
         "",
         {{"Copies", "1"}, {"SeparatorOptions", "Printed"}, {"OHPPaperTray", "Bypass"}},
         kTray + SetLine("SLIPSHEET", "COPY") + SetLine("SLIPSHEETFEEDER", "SMH")},
        {kPdlPclXl, "", {{"SeparatorOptions", "None"}}, kTray + SetLine("SLIPSHEET", "OFF")},
        {kPdlPclXl,
         "",
         {{"SeparatorOptions", "Blank"}, {"OHPPaperTray", "TrayFIFTH"}},
         kTray + SetLine("SLIPSHEET", "BLANK")},
        {kPdlRdk,
         "",
         {{"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "Blank"}, {"OHPPaperTray", "Tray6A3"}},
         kTray + SetLine("SLIPSHEET", "BLANK") + SetLine("SLIPSHEETFEEDER", "TRAY6")},
        {kPdlRdk,
         "",
         {{"OHPInsertEnabled", "Off"}, {"SeparatorOptions", "Blank"}},
         kTray + SetLine("SLIPSHEET", "OFF")},
        {kPdlRdk, "", {{"SeparatorOptions", "Blank"}, {"OHPPaperTray", "Auto"}}, kTray},
        {kPdlPclXl, "", {{"OHPInsertEnabled", "On"}, {"OHPInsertPrint", "Blank"}}, kTray},
        // The bypass feed: a missing feed direction counts as "LR".
        {kPdlPclXl,
         "",
         {{"BypassFeedOrientation", "Portrait"}},
         kTray + SetLine("PAPERDIRECTION", "LEF")},
        {kPdlPclXl,
         "",
         {{"pfsst_FeedDirection", "RL"}, {"BypassFeedOrientation", "Landscape"}},
         kTray + SetLine("PAPERDIRECTION", "SEF")},
        {kPdlPclXl,
         "",
         {{"pfsst_FeedDirection", "TB"}, {"BypassFeedOrientation", "Portrait"}},
         kTray + SetLine("PAPERDIRECTION", "SEF")},
        {kPdlPclXl, "", {{"BypassFeedOrientation", "Auto"}}, kTray},
    };
    QvTest::ExpectFamilyLines(cases, Trays);
}

} // namespace
