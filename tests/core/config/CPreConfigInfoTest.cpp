// Administrator presets: section choice, group switches, value tables and the fragment text.
#include "core/config/CPreConfigInfo.h"

#include <gtest/gtest.h>

#include <string>

#include "core/description/CDxdTree.h"
#include "platform/WinFile.h"
#include "tests/core/util/PrinterFixture.h"
#include "tests/support/TestFiles.h"

namespace {

using Qvpf::CPreConfigInfo;

class CPreConfigInfoTest : public QvTest::CPrinterTest
{
protected:
    // The fixture's driver section is "QV_Office_Driver".
    std::u16string WriteConfig(const std::string& text)
    {
        // The file is the printer's own .cfg, so a test can pass the returned path or a null path
        // and reach the same text.
        return WriteDriverFile(u"QVOffice.cfg", text);
    }
};

// The marker stays in place when the feature has no enforced option, which lets a test compare one
// string for both outcomes.
std::string Enforced(const CPreConfigInfo& info, const std::string& feature)
{
    std::string option = "<none>";
    (void)info.GetEnforcedOption(feature, option);
    return option;
}

std::string Default(const CPreConfigInfo& info, const std::string& feature)
{
    // The same marker as in Enforced, so an entry of the wrong kind shows up as a difference in
    // either column.
    std::string option = "<none>";
    (void)info.GetDefaultOption(feature, option);
    return option;
}

TEST(CPreConfigInfoSectionTest, DriverNameBlanksSlashesAndDashesBecomeUnderscores)
{
    EXPECT_EQ(CPreConfigInfo::SectionNameOf(u"Model A/B-1"), "Model_A_B_1");
}

TEST_F(CPreConfigInfoTest, MapsEntriesThroughWordAndKeyTables)
{
    // A value may be a word or its number, and the case of the kind and the value does not matter.
    // The key picks the value table: "none" is None for BannerSheet but DuplexShortEdge for
    // Duplex. The feature can differ from the key, as ColorMode gives OutputColor.
    const struct
    {
        const char* entry;
        const char* feature;
        const char* enforced;
        const char* byDefault;
    } cases[] = {
        {"ColorMode.enforced=gray", "OutputColor", "Gray", "<none>"},
        {"ColorMode.enforced=1", "OutputColor", "Gray", "<none>"},
        {"ColorMode.ENFORCED=Gray", "OutputColor", "Gray", "<none>"},
        {"Option_MemorySelect.default=512", "InstalledMemory", "<none>", "512MB"},
        {"BannerSheet.enforced=none", "BannerSheet", "None", "<none>"},
        {"Duplex.enforced=none", "Duplex", "DuplexShortEdge", "<none>"},
        {"option_finisher.default=FinisherA", "Finisher", "<none>", "AFinisher"},
        {"Option_HardDisk.default=on", "HardDisk", "<none>", "True"},
        {"Duplex.enforced=7", "Duplex", "<none>", "<none>"},   // value not in the table
        {"Unknown.enforced=1", "Unknown", "<none>", "<none>"}, // key not in the table
        {"Duplex.sometimes=1", "Duplex", "<none>", "<none>"},  // kind not known
        {"Duplex=1.enforced", "Duplex", "<none>", "<none>"},   // '=' before '.'
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        // The entry has no line end after it, so the last line of a file is read without one.
        const std::u16string path = WriteConfig(std::string("[QV_Office_Driver]\r\n") + c.entry);
        const CPreConfigInfo info(Printer(), &path);
        EXPECT_EQ(Enforced(info, c.feature), c.enforced);
        EXPECT_EQ(Default(info, c.feature), c.byDefault);
    }
}

TEST_F(CPreConfigInfoTest, DefaultSectionOnlyWhenDriverSectionIsMissingOrEmpty)
{
    // DEFAULT stands first in the file, so its position does not give it precedence.
    WriteConfig("[DEFAULT]\r\nDuplex.enforced=1\r\n[QV_Office_Driver]\r\nColorMode.enforced=2\r\n");
    const CPreConfigInfo own(Printer(), nullptr); // the dependent .cfg file
    EXPECT_EQ(Enforced(own, "OutputColor"), "Color");
    // The sections are not merged: once the driver's section has an entry, DEFAULT is ignored even
    // for features that the driver's section leaves out.
    EXPECT_EQ(Enforced(own, "Duplex"), "<none>");

    // Here the driver's heading is present with nothing below it, and that counts as missing.
    WriteConfig("[QV_Office_Driver]\r\n[DEFAULT]\r\nDuplex.enforced=1\r\n");
    const CPreConfigInfo fallback(Printer(), nullptr);
    EXPECT_EQ(Enforced(fallback, "Duplex"), "DuplexLongEdge");
}

TEST_F(CPreConfigInfoTest, GroupSwitchExpansionComesBeforeExplicitEntries)
{
    // The explicit entry comes first in the file and asks for 2, the short edge. The switch is
    // still expanded ahead of it, and the first entry found for a feature wins, so the result is
    // the long edge.
    std::u16string path =
        WriteConfig("[QV_Office_Driver]\r\nDuplex.enforced=2\r\nDUPLEX_PRINT_LONG=on\r\n");
    const CPreConfigInfo on(Printer(), &path);
    EXPECT_EQ(Enforced(on, "Duplex"), "DuplexLongEdge");
    EXPECT_EQ(Enforced(on, "DuplexOption"), "True");

    // A switch that is off adds nothing, so the explicit entry applies and DuplexOption stays
    // unset. The lower-case spelling shows that the key's case is ignored.
    path = WriteConfig("[QV_Office_Driver]\r\nDuplex.enforced=2\r\nduplex_print_long=off\r\n");
    const CPreConfigInfo off(Printer(), &path);
    EXPECT_EQ(Enforced(off, "Duplex"), "DuplexShortEdge");
    EXPECT_EQ(Enforced(off, "DuplexOption"), "<none>");
}

TEST_F(CPreConfigInfoTest, FragmentHoldsDisplayDefaultAndEnforcedBlocksInOrder)
{
    // The file lists enforced, display and default, but the fragment must hold display, default
    // and enforced, so the order follows the kind and not the file.
    const std::u16string path = WriteConfig("[QV_Office_Driver]\r\nDuplex.enforced=1\r\n"
                                            "JobType.display=show\r\nBanner.default=2\r\n");
    const CPreConfigInfo info(Printer(), &path);
    // The key Banner becomes the feature CoverType and its value 2 becomes BlankCovers. An
    // enforced entry yields three blocks: its option as the default, the silent changes back to
    // that option, and the dimming of the other options.
    EXPECT_EQ(info.FragmentText(),
              "*ForcedConstraintsArray: PreConfig_JobType_display_SHOW\n{\n"
              "*Constraint: LIST(JobType, SHOW, NONE)\n}\n"
              "*Feature: CoverType\n{\n*DefaultOption: BlankCovers\n}\n"
              "*Feature: Duplex\n{\n*DefaultOption: DuplexLongEdge\n}\n"
              "*ForcedConstraintsArray: PreConfig_Duplex_enforced_DuplexLongEdge\n{\n"
              "*Constraint: LIST(Duplex.!DuplexLongEdge, SILENTCHANGE, Duplex.DuplexLongEdge)\n"
              "*Constraint: LIST(AllProp:OPEN, SILENTCHANGE, Duplex.DuplexLongEdge)\n"
              "*Constraint: LIST(Printing:START, SILENTCHANGE, Duplex.DuplexLongEdge)\n}\n"
              "*ConstraintsArray: PreConfig_Duplex_dimout_DuplexLongEdge\n{\n"
              "*Constraint: LIST(Duplex.!DuplexLongEdge, DIMOUT, NONE)\n}\n");

    std::u16string fragment;
    ASSERT_TRUE(info.WriteDxdFragment(fragment));
    // The last backslash is the one before DXD, so the file name itself starts with DXD.
    EXPECT_EQ(fragment.find(u"\\DXD"), fragment.rfind(u'\\'));
    EXPECT_EQ(QvTest::ReadHostFile(fragment), info.FragmentText());
    // The description parser reads it: the enforced feature and its arrays are top-level entries.
    Qvpf::CDxdTree tree(fragment);
    // WriteDxdFragment leaves the file on disk, and whoever asked for it has to delete it.
    EXPECT_TRUE(DeleteFileW(fragment.c_str()));
}

TEST_F(CPreConfigInfoTest, NoPresetsWritesNoFragment)
{
    // The section is found, but its only key has no kind after a dot and is no group switch, so it
    // gives no preset.
    const std::u16string path = WriteConfig("[QV_Office_Driver]\r\nLog=1\r\n");
    const CPreConfigInfo info(Printer(), &path);
    std::u16string fragment = u"unchanged";
    EXPECT_FALSE(info.WriteDxdFragment(fragment));
    // The output path is written only on success, so a caller's earlier value survives.
    EXPECT_EQ(fragment, u"unchanged");
    const std::u16string missing = u"C:\\nowhere\\none.cfg";
    const CPreConfigInfo none(Printer(), &missing);
    // A path to a file that does not exist behaves like a file without presets.
    EXPECT_EQ(none.FragmentText(), "");
}

} // namespace
