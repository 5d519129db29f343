// The job options and layout state: each setting list enforced, the values derived from them,
// the feed-direction codes and the finishing rotation with its tray edge table.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "render/devicedata/DeviceData.h"
#include "render/devicedata/DdObject.h"
#include "render/layout/RmJobLayout.h"
#include "render/layout/RmSheetMedia.h"
#include "render/shell/RmModule.h"
#include "tests/render/RendplugHarness.h"
#include "tests/render/RmJobFixture.h"
#include "tests/support/TestFiles.h"
#include "tools/ddwriter/DdWriter.h"

namespace {

using namespace Qvpf;
using QvTest::CJobDevice;

// One expected field of a row: its name, and its value or kOn for any non-zero value.
constexpr int64_t kOn = INT64_MIN;
// The getter lets one table mix fields of different integer types: each is widened to 64 bits
// before it is compared. T is the state the row describes, either the job options or the layout.
template <typename T>
struct CField
{
    const char* name;
    int64_t expected;
    std::function<int64_t(const T&)> get;
};
// Needs a local alias F for the CField type in the test that uses it. The field's name is turned
// into text for the failure message, and the generic lambda reads the same field, so name and
// value cannot drift apart.
#define QVPF_FIELD(field, value)                                                                   \
    F                                                                                              \
    {                                                                                              \
#field, value, [](const auto& s) { return static_cast<int64_t>(s.field); }                 \
    }

// Names each field that differs from its row.
template <typename T>
void ExpectFields(const T& state, const std::vector<CField<T>>& fields)
{
    // The checks are EXPECTs, so one run reports every field of the row that is wrong. A field
    // expected as kOn passes with any non-zero value, which suits flags whose exact number does
    // not matter.
    for (const CField<T>& f : fields) {
        const int64_t actual = f.get(state);
        if (f.expected == kOn)
            EXPECT_NE(actual, 0) << f.name << " is off";
        else
            EXPECT_EQ(actual, f.expected) << f.name;
    }
}

// Each row sets some settings on a new device, loads the options and compares the result code and
// the fields listed. Fields that a row does not name are not checked.
TEST(RmJobLayoutTest, OptionsFollowTheirSettingLists)
{
    using F = CField<RmJobOptions>;
    // The settings are pairs of id and value. Rows with result -1 leave the fields empty, because
    // nothing is expected of the options after a refused load.
    struct CCase
    {
        std::vector<std::pair<uint16_t, int32_t>> settings;
        int result;
        std::vector<F> fields;
    };
    // Several rows come in pairs that show one setting overriding another. Setting 262 at 267
    // turns on both sizeFollowsPage and trayPerPage, but adding two pages per sheet through 295
    // switches both off again. Likewise 270 at 3 gives colour mode 2 alone and mode 0 together
    // with 1289.
    const CCase cases[] = {
        {{{270, 3}, {1289, 1}}, 0, {QVPF_FIELD(colorMode, 0), QVPF_FIELD(nearNeutralIsGrey, kOn)}},
        {{{270, 3}}, 0, {QVPF_FIELD(colorMode, 2), QVPF_FIELD(nearNeutralIsGrey, 0)}},
        {{{270, 7}}, 0, {QVPF_FIELD(colorMode, 0)}},
        {{{270, 10}}, -1, {}},
        {{{16, 3}}, 0, {QVPF_FIELD(duplexSides, 2)}},
        {{{16, 4}}, -1, {}},
        {{{295, 3}}, -1, {}},
        {{{295, 16}}, 0, {QVPF_FIELD(pagesPerSheet, 16), QVPF_FIELD(trayPerPage, 0)}},
        {{{321, 3}}, -1, {}},
        {{{321, 1}, {296, 771}, {1285, 1}},
         0,
         {QVPF_FIELD(poster, kOn), QVPF_FIELD(posterColumns, 3), QVPF_FIELD(posterRows, 3),
          QVPF_FIELD(posterMarks, kOn)}},
        {{{321, 1}, {296, 770}}, -1, {}},
        {{{332, 3}}, -1, {}},
        {{{332, 2}, {333, 4}}, 0, {QVPF_FIELD(coverMode, 2), QVPF_FIELD(coverTray, 4)}},
        {{{262, 267}}, 0, {QVPF_FIELD(sizeFollowsPage, kOn), QVPF_FIELD(trayPerPage, kOn)}},
        {{{262, 267}, {295, 2}}, 0, {QVPF_FIELD(sizeFollowsPage, 0), QVPF_FIELD(trayPerPage, 0)}},
        // Copies the device does not collate are made by the driver.
        {{{12, 3}, {18, 1}},
         0,
         {QVPF_FIELD(driverCollate, kOn), QVPF_FIELD(driverCopies, kOn),
          QVPF_FIELD(collateOn, kOn)}},
        {{{12, 3}, {18, 1}, {8206, 1}},
         0,
         {QVPF_FIELD(driverCollate, 0), QVPF_FIELD(driverCopies, 0)}},
        {{{1312, 1}}, 0, {QVPF_FIELD(reverseOrder, kOn), QVPF_FIELD(driverCopies, kOn)}},
        {{{1293, 1}, {1294, 1}}, 0, {QVPF_FIELD(qvsrFlag1, 1), QVPF_FIELD(qvsrFlag2, 1)}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        // The device is made anew inside the loop, so settings of one row cannot carry over into
        // the next.
        CJobDevice device;
        for (const auto& [id, value] : cases[i].settings)
            device.Set(id, value);
        RmJobOptions options;
        ASSERT_EQ(device.LoadOptions(options), cases[i].result);
        ExpectFields(options, cases[i].fields);
    }
}

// The version must be in range and the model present. The last call differs from the one before it
// in nothing but the model pointer, which shows that the null pointer caused that refusal.
TEST(RmJobLayoutTest, OptionsRefuseAStreamVersionOutsideItsRangeAndAMissingModel)
{
    CJobDevice device;
    RmJobOptions options;
    RmJobData data;
    EXPECT_EQ(LoadJobOptions(options, &device.pdev, 0x01030000, &device.core, data), -1);
    EXPECT_EQ(LoadJobOptions(options, &device.pdev, 0x02010001, &device.core, data), -1);
    EXPECT_EQ(LoadJobOptions(options, &device.pdev, 0x02000000, nullptr, data), -1);
    EXPECT_EQ(LoadJobOptions(options, &device.pdev, 0x02000000, &device.core, data), 0);
}

// These options come from feature texts and description keys instead of numbered settings. Texts
// are mapped to codes, for instance "DualColorCyan" to 4 and "Type2" to 3, and the comparison is
// case-sensitive.
TEST(RmJobLayoutTest, OptionsReadFeatureTextsAndDescriptionKeys)
{
    CJobDevice device;
    device.core.options = {{"DualColorPrint", "On"},
                           {"OutputColor", "DualColorCyan"},
                           {"DualColorMode", "Saturation"},
                           {"TransparentProcessMethod", "Type2"},
                           {"StapleInMenu", "Off"},
                           {"PunchHoleInMenu", "2Holes"},
                           {"UniversalEmphasisPrint", "UnderlineRedText"}};
    device.core.keys = {{"*CapSupport_PCL_NEWSECTION_COMMAND:", "True"},
                        {"*CapSupport_INTERPOSER_BY_PDL:", "true"}};
    RmJobOptions options;
    // The second argument is the job type's text; "SamplePrint" is what makes jobType come out as
    // kJobTypeSample.
    ASSERT_EQ(device.LoadOptions(options, "SamplePrint"), 0);
    EXPECT_EQ(options.dualColorOn, 1u);
    EXPECT_EQ(options.dualColor, 4);
    EXPECT_EQ(options.dualColorSaturation, 1u);
    EXPECT_EQ(options.transparencyMethod, 3);
    EXPECT_EQ(options.stapleInMenu, 0);
    EXPECT_EQ(options.punchInMenu, 1);
    EXPECT_EQ(options.redTextEmphasis, 3u);
    EXPECT_EQ(options.newSectionCommand, 1u);
    EXPECT_EQ(options.interposerAfterJob, 0u); // "true" is not "True"
    EXPECT_EQ(options.jobType, kJobTypeSample);
    EXPECT_EQ(std::u16string(options.rawJobDocument), u"Report");
}

// The staple and punch codes reported in the job information differ from the ones set: they also
// depend on the menu text, the mixed page size, the orientation and the pages per sheet.
TEST(RmJobLayoutTest, ExtensionFinishingCodesFollowTheMenuAndPaper)
{
    struct CCase
    {
        int32_t staple, punch;
        std::string menu, mixPage, orientation, multipleUp;
        bool second;
        int16_t infoStaple, infoPunch;
    };
    // Neighbouring rows change one input at a time where possible. The first two differ in "1Up"
    // against "2Up", which moves the staple code from 0x0103 to 0x0203. The last row shows codes
    // that pass through unchanged, 0x0101 and 0x0404, although the extension is on.
    const CCase cases[] = {
        {0x0306, 0, "Staple1", "A4", "Portrait", "1Up", false, 0x0103, 0},
        {0x0306, 0, "Staple1", "A4", "Portrait", "2Up", false, 0x0203, 0},
        {0x1306, 0, "Staple1", "A4", "Landscape", "1Up", false, 0x1203, 0},
        {0x0606, 0x0606, "Staple2", "A3", "Portrait", "1Up", false, 0x0303, 0x0303},
        {0x0606, 0x0606, "Staple2", "A4", "Landscape", "1Up", false, 0x0202, 0x0202},
        {0x0707, 0, "Staple4", "A4", "Portrait", "1Up", false, 0x0909, 0},
        {0x1606, 0, "Stapless2", "B4", "Portrait", "1Up", true, 0x1303, 0},
        {0x0606, 0x0606, "Other", "A4", "Landscape", "1Up", true, 0x0101, 0x0101},
        {0x0101, 0x0404, "Staple1", "A4", "Portrait", "1Up", false, 0x0101, 0x0404},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        CJobDevice device;
        device.Set(326, cases[i].staple);
        device.Set(344, cases[i].punch);
        // The extension option is on in all rows, and BindPosition stays the same, so differences
        // in the result come from the columns of the table.
        device.core.options = {
            {"pfsst_PJLJobInfoCommentExtention", "On"}, {"StapleInMenu", cases[i].menu},
            {"MixPageSize_RM", cases[i].mixPage},       {"Orientation", cases[i].orientation},
            {"MultipleUp", cases[i].multipleUp},        {"BindPosition", "Pattern2"}};
        // Just the two rows marked second add this pair of options; the others run without them.
        if (cases[i].second)
            device.core.options.insert(
                {{"pfsst_MixSizeSettingPattern", "Second"}, {"FitToOrientation", "On"}});
        RmJobOptions options;
        ASSERT_EQ(device.LoadOptions(options), 0);
        EXPECT_EQ(options.infoStapleCode, cases[i].infoStaple);
        EXPECT_EQ(options.infoPunchCode, cases[i].infoPunch);
    }
}

// Works like the options table, but checks the layout state, which is derived from the options as
// well as the settings. The empty first row fixes the defaults that other rows depart from.
TEST(RmJobLayoutTest, LayoutFollowsItsSettingLists)
{
    using F = CField<RmLayoutState>;
    struct CCase
    {
        std::vector<std::pair<uint16_t, int32_t>> settings;
        int result;
        std::vector<F> fields;
    };
    // Zoom shows the kinds of outcome: 400 is accepted, 401 and 24 are refused with -1, and 50 is
    // accepted but falls back to 100 percent once there are two cells. A resolution of -5 is not
    // refused; it is replaced by 600.
    const CCase cases[] = {
        {{},
         0,
         {QVPF_FIELD(nupCells, 1), QVPF_FIELD(nupColumns, 1), QVPF_FIELD(zoomPercent, 100),
          QVPF_FIELD(resolutionX, 600), QVPF_FIELD(duplexMode, 0), QVPF_FIELD(scaleX, 10000)}},
        // Eight cells are turned against the sheet; a landscape sheet turns them back.
        {{{295, 8}, {294, 2}},
         0,
         {QVPF_FIELD(nupColumns, 2), QVPF_FIELD(nupRows, 4), QVPF_FIELD(cellsTurned, kOn),
          QVPF_FIELD(sheetTurned, 0)}},
        {{{295, 4}, {7, 2}}, 0, {QVPF_FIELD(landscapeSetting, 1), QVPF_FIELD(sheetTurned, kOn)}},
        {{{16, 2}}, 0, {QVPF_FIELD(duplexMode, 2)}},
        {{{16, 3}}, 0, {QVPF_FIELD(duplexMode, 1)}},
        {{{267, 7}, {268, 200}, {269, 100}},
         0,
         {QVPF_FIELD(marginShiftEdge, 2), QVPF_FIELD(shiftFront, 200), QVPF_FIELD(shiftBack, 100)}},
        {{{267, 9}}, -1, {}},
        {{{264, 7}}, -1, {}},
        {{{294, 3}}, -1, {}},
        {{{7, 0}}, -1, {}},
        {{{1281, 1}, {263, 400}, {1283, 1}},
         0,
         {QVPF_FIELD(zoomOn, kOn), QVPF_FIELD(zoomPercent, 400), QVPF_FIELD(fitToPaper, 0)}},
        {{{1281, 1}, {263, 401}}, -1, {}},
        {{{1281, 1}, {263, 24}}, -1, {}},
        // Cells above one switch zoom off.
        {{{1281, 1}, {263, 50}, {295, 2}},
         0,
         {QVPF_FIELD(zoomOn, 0), QVPF_FIELD(zoomPercent, 100)}},
        {{{20, -5}}, 0, {QVPF_FIELD(resolutionX, 600), QVPF_FIELD(resolutionY, 600)}},
        {{{20, 1200}}, 0, {QVPF_FIELD(resolutionX, 1200)}},
        // A poster is one cell in order 0 without alignment, whatever those settings say.
        {{{321, 1}, {296, 771}, {295, 4}, {264, 3}, {382, 2}, {1281, 1}, {263, 200}},
         0,
         {QVPF_FIELD(nupCells, 1), QVPF_FIELD(nupOrder, 0), QVPF_FIELD(alignment, 0),
          QVPF_FIELD(posterColumns, 3), QVPF_FIELD(zoomOn, kOn), QVPF_FIELD(zoomPercent, 200),
          QVPF_FIELD(duplexMode, 0)}},
        {{{437, 4}}, -1, {}},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        CJobDevice device;
        for (const auto& [id, value] : cases[i].settings)
            device.Set(id, value);
        RmJobOptions options;
        RmLayoutState layout;
        // One call loads both the options and the layout, so a refusal by either step shows up as
        // the row's -1.
        ASSERT_EQ(device.Load(options, layout), cases[i].result);
        ExpectFields(layout, cases[i].fields);
    }
}

// The creep size and the creep margin treat their ranges differently. The size is brought into its
// range, while a margin outside its range makes the whole load fail.
TEST(RmJobLayoutTest, BookletCreepIsClampedToItsPaperRange)
{
    CJobDevice device;
    for (const auto& [id, value] : std::vector<std::pair<uint16_t, int32_t>>{
             {321, 2}, {446, 0}, {322, 1}, {1363, 1}, {480, 1}, {4371, 3}, {1292, 1}, {482, 20}})
        device.Set(id, value);
    // With these ranges the creep size comes out as 5, the low end of 5 to 30, while the margin of
    // 20 lies within 0 to 50 and is kept.
    device.core.ranges = {{"ThickPaperCreepSize", {5, 30}}, {"CreepMarginSize", {0, 50}}};
    RmJobOptions options;
    RmLayoutState layout;
    ASSERT_EQ(device.Load(options, layout), 0);
    EXPECT_EQ(layout.bindingSide, 2);
    EXPECT_EQ(layout.creepSize, 5);
    EXPECT_EQ(layout.creepMargin, 20);
    EXPECT_EQ(layout.duplexMode, 0);

    device.Set(482, 51); // outside the creep margin's range
    EXPECT_EQ(device.Load(options, layout), -1);
    // The margin goes back to its accepted value first, so the next refusal can come only from
    // setting 322.
    device.Set(482, 20);
    device.Set(322, 2);
    EXPECT_EQ(device.Load(options, layout), -1);
}

// Follows one code through successive calls. The code is passed by reference and keeps its value
// between them, so the order of the calls matters; the last argument says whether a sheet starts.
TEST(RmJobLayoutTest, FeedDirectionCodesOfSheetsAndJob)
{
    RmJobOptions options;
    RmLayoutState layout;
    layout.nupCells = 1;
    // The start value is none of the valid codes, so the first check proves that the function
    // wrote one.
    int32_t code = -1;
    ComputeFeedDirectionCode(options, layout, code, true);
    EXPECT_EQ(code, 1);
    layout.orientation = 1;
    ComputeFeedDirectionCode(options, layout, code, false);
    EXPECT_EQ(code, 3);

    // N-up sheets keep the job's code at a sheet start.
    layout.nupCells = 4;
    // With four cells and no sheet start the code is still 3 from the landscape step; with a sheet
    // start it becomes 1, although the orientation is still landscape, because the sheet is not
    // turned.
    layout.sheetTurned = 0;
    ComputeFeedDirectionCode(options, layout, code, false);
    EXPECT_EQ(code, 3);
    ComputeFeedDirectionCode(options, layout, code, true);
    EXPECT_EQ(code, 1);

    options.booklet = 1;
    layout.bookletTwoUp = 0;
    layout.bindingSide = 2;
    ComputeFeedDirectionCode(options, layout, code, true);
    EXPECT_EQ(code, 1);

    // Binding edge 3 always swaps the job code; 0 never does.
    RmLayoutState job;
    job.nupCells = 1;
    // The table is indexed by the code itself, so entry 0 is a filler. A swap exchanges 1 with 2
    // and 3 with 4, which makes it its own inverse.
    constexpr int32_t kSwapped[] = {0, 2, 1, 4, 3};
    for (int32_t c : {1, 2, 3, 4}) {
        job.bindingEdge = 3;
        EXPECT_EQ(JobFeedDirectionCode(job, c), kSwapped[c]);
        job.bindingEdge = 0;
        EXPECT_EQ(JobFeedDirectionCode(job, c), c);
    }
    // The page here has the default orientation. Edge 2 swaps code 3 to 4, and edge 1 leaves it at
    // 3.
    job.bindingEdge = 2; // the turned side of a portrait page
    EXPECT_EQ(JobFeedDirectionCode(job, 3), 4);
    job.bindingEdge = 1;
    EXPECT_EQ(JobFeedDirectionCode(job, 3), 3);
}

// Builds a small pair of device data files with known trays and papers and opens it for the tests.
// The gaps are part of the data: trays 2 and 3 and paper 20 have no record, and the lookups must
// cope with that.
class RmJobDeviceDataTest : public testing::Test
{
protected:
    // The plug-in module is attached first and detached last, around the whole life of the device
    // data files.
    void SetUp() override
    {
        ASSERT_NE(QvTest::AttachInProcess(u"C:\\Plugin\\rendplug.dll"), nullptr);
        QvTools::CDdWriter w;
        for (auto f : {QvTools::EDdFile::Ddd, QvTools::EDdFile::Cdd}) {
            w.Header(f).identification = "test data";
            w.Header(f).version = "QVDD:1.0.0";
            w.Header(f).formatVersion = 512;
        }
        // Lengths are in tenths of a millimetre. Geometry 2 has equal lower and upper sizes, so it
        // means exactly 2100 by 2970; geometry 3 spans 1000 by 1480 up to 2970 by 4320.
        w.AddGeometry(QvTools::kDdFileDdd, 1, {0, 0, 2970, 4200});
        w.AddGeometry(QvTools::kDdFileDdd, 2, {2100, 2970, 2100, 2970});
        w.AddGeometry(QvTools::kDdFileDdd, 3, {1000, 1480, 2970, 4320});
        // A4 of one fixed size, A3 and custom of a size range.
        const auto paper = [&](uint16_t key, uint16_t geometry, char code) {
            // The same geometry goes into all three slots of the record, so the result does not
            // depend on which slot is read.
            QvTools::DdPaperSpec spec;
            spec.geometry[0] = spec.geometry[1] = spec.geometry[2] = geometry;
            spec.mediaCode = static_cast<uint8_t>(code);
            w.AddPaper(QvTools::kDdFileDdd, key, spec);
        };
        paper(9, 2, '4');
        paper(8, 3, '3');
        paper(256, 3, 'Q');
        // The values belong to the papers by position: paper 8 has 1, paper 9 has 2 and paper 11
        // has 3. The edge tests below depend on this pairing, and on both trays having the same
        // lists.
        for (uint16_t tray : {1, 4}) {
            QvTools::DdTraySpec spec;
            spec.geometry = 1;
            spec.valueA = tray;
            spec.papers = {8, 9, 11};
            spec.values = {1, 2, 3};
            w.AddTray(kDdKindTrayByNumber, QvTools::kDdFileDdd, tray, spec);
        }
        // The two files share a folder and a base name, because OpenDeviceDataFiles is given just
        // the path of the first and finds the second from it.
        const std::u16string path = u"C:\\Plugin\\edges.DDD";
        const auto bytes = [](const std::vector<uint8_t>& b) {
            return std::string(b.begin(), b.end());
        };
        QvTest::WriteHostFile(path, bytes(w.Build(QvTools::EDdFile::Ddd)));
        QvTest::WriteHostFile(u"C:\\Plugin\\edges.cdd", bytes(w.Build(QvTools::EDdFile::Cdd)));
        ASSERT_EQ(OpenDeviceDataFiles(path.c_str(), &m_data.ddd, &m_data.cdd), kDdOk);
    }
    // The files are closed before the module is detached, in the reverse order of opening.
    void TearDown() override
    {
        CloseDdFile(&m_data.cdd);
        CloseDdFile(&m_data.ddd);
        RmProcessDetach();
    }
    DeviceData m_data;
};

// First checks the edge class that a tray gives for a paper, then the turn decided from it. Class
// 0 means that no edge is known, and it leads to no turn.
TEST_F(RmJobDeviceDataTest, EdgeClassComesFromStaplePunchOrTray)
{
    // Values 1 and 2 come back as the class itself. Paper 11 has value 3, for which the class
    // depends on the tray and the last argument: tray 1 gives 2, while tray 4 gives 1 or 2.
    EXPECT_EQ(LookupTrayEdgeClass(&m_data, 1, 8, 0), 1);
    EXPECT_EQ(LookupTrayEdgeClass(&m_data, 1, 9, 0), 2);
    EXPECT_EQ(LookupTrayEdgeClass(&m_data, 1, 11, 0), 2);
    EXPECT_EQ(LookupTrayEdgeClass(&m_data, 4, 11, 0), 1);
    EXPECT_EQ(LookupTrayEdgeClass(&m_data, 4, 11, 1), 2);
    // A paper the tray does not list gives no edge, not the tray number.
    EXPECT_EQ(LookupTrayEdgeClass(&m_data, 1, 20, 0), 0);
    EXPECT_EQ(LookupTrayEdgeClass(&m_data, 2, 9, 0), 0);
    EXPECT_EQ(LookupTrayEdgeClass(nullptr, 1, 9, 0), 0);

    struct CCase
    {
        uint16_t staple, punch, tray;
        int16_t paper;
        uint32_t orientation;
        uint16_t cells;
        int turn;
    };
    // With one cell, class 1 turns a landscape page and class 2 a portrait one. Two cells reverse
    // the orientation, so the tray's class 1 for paper 8 turns the portrait page and leaves the
    // landscape one. A staple code comes before the tray, which is why rows with tray 2 still get
    // an answer.
    const CCase cases[] = {
        {0x0101, 0, 1, 9, 0, 1, 0},       // class 1 portrait: no turn
        {0x0101, 0, 1, 9, 1, 1, 1},       // class 1 landscape: turn
        {0x0303, 0, 1, 9, 1, 1, 0},       // class 2 landscape: no turn
        {0x0606, 0, 2, 9, 0, 1, 1},       // by the paper, without the (missing) tray
        {0x0606, 0x0101, 2, 20, 0, 1, 0}, // another paper: the punch decides
        {0, 0, 1, 8, 0, 2, 1},            // the tray's class 1 with two cells: turn
        {0, 0, 1, 8, 1, 2, 0},
        {0, 0, 1, 20, 1, 1, 0}, // unlisted paper: no turn
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        FinishingRotationRequest r;
        r.stapleCode = cases[i].staple;
        r.punchCode = cases[i].punch;
        r.tray = cases[i].tray;
        r.paperSizeId = cases[i].paper;
        r.orientation = cases[i].orientation;
        r.nupCells = cases[i].cells;
        EXPECT_EQ(DecideFinishingRotation(r, &m_data), cases[i].turn);
    }
}

// The tray's code and the paper's code are read from their records. Both functions also fill
// outputs when they return -1, and the checks cover that.
TEST_F(RmJobDeviceDataTest, SheetMediaComesFromTheTrayAndPaperRecords)
{
    int code = -1;
    uint16_t current = 0;
    ASSERT_EQ(GetTrayMediaCode(&m_data, 4, code, current), 0);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(current, 4);
    EXPECT_EQ(GetTrayMediaCode(&m_data, 3, code, current), -1);
    EXPECT_EQ(current, 3); // the current tray even without an object

    struct CCase
    {
        int16_t id, width, height;
        int result, code;
    };
    // Size 1234 by 2345 fits the range of paper 256, so it is accepted. Paper 8 also has a range,
    // but its code '3' stands for a fixed size, so the result is -1 even though 2970 by 4200 lies
    // inside the range.
    const CCase cases[] = {
        {9, 2100, 2970, 0, '4'},   // one size: its own code
        {256, 1234, 2345, 0, 'Q'}, // a size range takes a custom size
        {8, 2970, 4200, -1, '3'},  // a range with a fixed code is refused
        {267, 2100, 2970, 0, 'Q'}, // no record: custom
        {20, 1000, 2000, 0, 'Q'},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        PageGeometry page;
        page.paperSizeId = cases[i].id;
        page.paperWidth = cases[i].width;
        page.paperHeight = cases[i].height;
        // The size is returned in millimetres, so a width of 2100 tenths becomes 210. It is
        // checked for the refused row too, as is the code, which still held 'Q' from the row
        // before.
        float size[2] = {};
        EXPECT_EQ(GetPageMediaSize(&m_data, page, code, size), cases[i].result);
        EXPECT_EQ(code, cases[i].code);
        EXPECT_FLOAT_EQ(size[0], cases[i].width / 10.0f);
        EXPECT_FLOAT_EQ(size[1], cases[i].height / 10.0f);
    }
}

// Runs one layout through several sheets in a row. UpdateSheetLayout compares each sheet with the
// state the last call left, so the steps build on one another and cannot be reordered.
TEST(RmSheetLayoutTest, SheetTakesItsTrayAndPaper)
{
    CJobDevice device;
    RmJobOptions options;
    options.trayPerPage = 1;
    options.sizeFollowsPage = 1;
    options.duplexSides = 2;
    RmLayoutState layout;
    layout.tray = 1;
    layout.logicalPage = QvTest::A4Page();
    layout.physicalPage.paperSizeId = 8;
    // Two of the flags start with the opposite of the value expected after the first call, which
    // proves that the call sets them.
    bool changed = false, trayAuto = false, duplexChanged = true;

    // The page asks for tray 2 while the layout is on tray 1, and this difference is what sets
    // changed.
    RmSheetFacts sheet;
    sheet.pageTray = 2;
    UpdateSheetLayout(layout, options, &device.pdev, sheet, changed, trayAuto, duplexChanged);
    EXPECT_TRUE(changed);
    EXPECT_FALSE(trayAuto);
    EXPECT_FALSE(duplexChanged);
    EXPECT_EQ(layout.tray, 2);
    EXPECT_EQ(layout.physicalPage.paperSizeId, 9); // follows the document's paper

    // The same sheet again: the layout already has tray 2 and the document's paper, so changed has
    // to be reset to false rather than left over from the call before.
    UpdateSheetLayout(layout, options, &device.pdev, sheet, changed, trayAuto, duplexChanged);
    EXPECT_FALSE(changed);

    // An unreadable tray is automatic selection; a fixed sheet keeps its paper.
    sheet.pageTray = -1;
    sheet.physicalFixed = true;
    // The paper is set back to 8, which differs from the document's; without physicalFixed it
    // would be replaced again, since sizeFollowsPage is still on.
    layout.physicalPage.paperSizeId = 8;
    UpdateSheetLayout(layout, options, &device.pdev, sheet, changed, trayAuto, duplexChanged);
    EXPECT_TRUE(changed && trayAuto);
    EXPECT_EQ(layout.tray, kTrayAuto);
    EXPECT_EQ(layout.physicalPage.paperSizeId, 8);
    // Staying on the automatic tray is no change: the next side may share the sheet.
    UpdateSheetLayout(layout, options, &device.pdev, sheet, changed, trayAuto, duplexChanged);
    EXPECT_TRUE(trayAuto);
    EXPECT_FALSE(changed);

    // The second side of a two-sided cover job takes the automatic tray when setting 265 asks.
    options.trayPerPage = 0;
    // Tray choice per page is now off and a cover mode is on, so the tray is no longer taken from
    // the page: pageTray 3 must not show up in the layout.
    options.coverMode = 1;
    device.Set(265, 7);
    // Resetting the facts also clears physicalFixed from the earlier step; sheet number 2 then
    // stands for the second side.
    sheet = {};
    sheet.pageTray = 3;
    sheet.sheetNumber = 2;
    UpdateSheetLayout(layout, options, &device.pdev, sheet, changed, trayAuto, duplexChanged);
    EXPECT_EQ(layout.tray, kTrayAuto);
    EXPECT_TRUE(trayAuto);
}

} // namespace
