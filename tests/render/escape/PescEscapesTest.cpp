// The application escapes on a render device over a core the test sets: each code's sizes,
// states and answers, the direct-blit sequence, the marking block, the owner texts, and the
// overrides written into the job's settings and put back.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/ddm/CDeviceModelMgrDdm.h"
#include "core/util/HexText.h"
#include "render/base/RmPdev.h"
#include "render/job/RmPageSettingOverrides.h"
#include "render/job/RmPescDrawing.h"
#include "render/settings/RmSettings.h"
#include "render/escape/PescEscapes.h"
#include "render/xl/XlOutputSink.h"
#include "render/xl/XlStateCache.h"
#include "tests/render/graphics/DirectBltRequest.h"
#include "platform/WinFile.h"

namespace {

using namespace Qvpf;

// The handlers return ULONG, so these refusals are the values -1 to -6 seen unsigned: kErr4, for
// instance, is -4, or 0xFFFFFFFC. A plain 0 is a different answer, given where the gate is closed
// or a code has no handler.
constexpr ULONG kErr1 = 0xFFFFFFFF, kErr2 = 0xFFFFFFFE, kErr3 = 0xFFFFFFFD, kErr4 = 0xFFFFFFFC,
                kErr5 = 0xFFFFFFFB, kErr6 = 0xFFFFFFFA;

// Stands in for the device model with three maps that a test fills directly. A key missing from a
// map makes its getter fail, so erasing an entry is how a test makes a setting unavailable, and
// values written by the code under test can be read back from `ints`.
class CPescCore final : public CDeviceModelMgrDdm
{
public:
    // Reading an item in a test with operator[] creates it as 0 when it is missing, and from then
    // on the getter finds it.
    std::map<DdmItemId, int32_t> ints;
    std::map<std::string, std::string> options;
    std::map<std::string, std::string> attributes; // "feature attribute" -> value

    HRESULT GetDdmItemInt(DEVMODEW*, DWORD, DdmItemId item, int32_t* value) override
    {
        // A lookup with find leaves the map as it is, so asking for a missing item fails and does
        // not make it available to later queries.
        const auto it = ints.find(item);
        if (it == ints.end())
            return E_FAIL;
        *value = it->second;
        return S_OK;
    }
    HRESULT GetDdmItemStringPtr(DEVMODEW*, DWORD, DdmItemId, const WCHAR**) override
    {
        return E_FAIL;
    }
    HRESULT SetDdmItemInt(DEVMODEW*, DWORD, DdmItemId item, int32_t value) override
    {
        // Stores an item whether or not it was there before, so a write to an unavailable item
        // succeeds and makes it available.
        ints[item] = value;
        return S_OK;
    }
    HRESULT GetCurrentOptionString(const std::string& feature, std::string& option) override
    {
        const auto it = options.find(feature);
        if (it == options.end())
            return E_FAIL;
        option = it->second;
        return S_OK;
    }
    HRESULT GetFeatureAttribute(const std::string& feature, const std::string& attribute,
                                std::vector<std::string>& values) override
    {
        // The key is the two names joined by one space, so "OutputColor" and "*CustomizeFlag:"
        // look up "OutputColor *CustomizeFlag:". The colon belongs to the attribute name and must
        // be in the test's key too.
        const auto it = attributes.find(feature + " " + attribute);
        if (it == attributes.end())
            return E_FAIL;
        // Replaces whatever the caller's vector held with exactly one value.
        values = {it->second};
        return S_OK;
    }
    HRESULT GetOptionAttribute(const std::string& feature, const std::string& option,
                               const std::string& attribute,
                               std::vector<std::string>& values) override
    {
        // Folds the option into the feature name, so feature "PJLInfo", option "JOAU" and
        // attribute "*MaxLength:" find the entry "PJLInfo JOAU *MaxLength:" in the same map.
        return GetFeatureAttribute(feature + " " + option, attribute, values);
    }
};

// A device whose printer speaks PCL XL 2.1 with this driver's feature set.
class PescEscapesTest : public testing::Test
{
protected:
    // Tests also call this in the middle of a run to start a case afresh. It assigns the core's
    // options, attributes and ints anew, but it does not itself assign the gate, the overrides or
    // the owner record, so a case that depends on those sets them after the call.
    void SetUp() override
    {
        m_pdev.magic = m_pdev.closingMagic = kRmPdevMagic;
        m_pdev.deviceModel = &m_core;
        CacheRmSettings(&m_pdev, false);
        // The major version sits in the top byte and the minor in the next one: 0x2010000 is 2.1
        // and 0x2000000 is 2.0.
        m_pdev.pesc.xlVersion = 0x2010000;
        m_pdev.pesc.layoutCapability = 1;
        m_pdev.pesc.colorCapability = 1;
        m_core.options = {{"pfsst_FeatureSet", "QV"}, {"PDLKind", "PCLXL"}};
        m_core.attributes.clear();
        // Item 6 holds field bits, of which 0x1000 is DM_DUPLEX; a layout case clears it to have
        // duplex refused. The overrides write 16 (duplex), 264 (image order), 294 (N-up
        // orientation), 295 (N-up), 296 (poster size) and 321 (layout mode), and the page colour
        // mode goes to 270.
        m_core.ints = {{6, 0x1000}, {16, 1},  {264, 0}, {270, 1},
                       {294, 0},    {295, 1}, {296, 0}, {321, 0}};
    }

    // Makes a real call, not a support query, since the last argument is false. Without `out` the
    // handler gets a null pointer and size 0; with it, the vector's size on entry is the output
    // size, so the caller must size it first.
    ULONG Escape(ULONG code, std::vector<uint8_t> in, std::vector<uint8_t>* out = nullptr)
    {
        return RmPescEscape(&m_pdev, code, static_cast<ULONG>(in.size()), in.data(),
                            out != nullptr ? static_cast<ULONG>(out->size()) : 0,
                            out != nullptr ? out->data() : nullptr, false);
    }
    // {u32 size; u16 function; u16 value}.
    static std::vector<uint8_t> Header(uint32_t size, uint16_t function, uint16_t value)
    {
        // `size` is only what the request says of itself, because the bytes built are eight in any
        // case. Header(12, 1, 0) is therefore an eight-byte input claiming twelve, which the gate
        // refuses with kErr4.
        std::vector<uint8_t> b;
        Put32(b, size);
        Put16(b, function);
        Put16(b, value);
        return b;
    }
    static void Put16(std::vector<uint8_t>& b, uint16_t v)
    {
        // Low byte first, so 0x1304 goes in as 04 13.
        b.push_back(static_cast<uint8_t>(v));
        b.push_back(static_cast<uint8_t>(v >> 8));
    }
    static void Put32(std::vector<uint8_t>& b, uint32_t v)
    {
        Put16(b, static_cast<uint16_t>(v));
        Put16(b, static_cast<uint16_t>(v >> 16));
    }
    // An ASSERT in a helper returns from the helper alone, so after a failure here the calling
    // test still runs on with the gate closed.
    void OpenGate() { ASSERT_EQ(Escape(kPescPrivateGate, Header(8, 1, 0)), 1u); }

    // Declared before the device so that it is destroyed after it: m_pdev.deviceModel points here.
    CPescCore m_core;
    RmPdev m_pdev;
};

// With the last argument true the call only asks whether a code is supported. The answer is 0
// while the gate is closed and 1 once it is open, and without a device it is kErr1 for these
// codes.
TEST_F(PescEscapesTest, SupportQueriesFollowTheGate)
{
    const ULONG codes[] = {kPescDirectBlt,      kPescSetPageColorMode, kPescLayout,
                           kPescGmbInteraction, kPescJobOwner,         kPescDocName};
    for (ULONG code : codes) {
        SCOPED_TRACE(code);
        EXPECT_EQ(RmPescEscape(&m_pdev, code, 0, nullptr, 0, nullptr, true), 0u);
        EXPECT_EQ(RmPescEscape(nullptr, code, 0, nullptr, 0, nullptr, true), kErr1);
    }
    // The gate's own code is the exception: it answers 1 with no device at all and before anything
    // has been opened.
    EXPECT_EQ(RmPescEscape(nullptr, kPescPrivateGate, 0, nullptr, 0, nullptr, true), 1u);
    OpenGate();
    for (ULONG code : codes)
        EXPECT_EQ(RmPescEscape(&m_pdev, code, 0, nullptr, 0, nullptr, true), 1u) << code;
    // The gate is open by now, so this 0 comes from the code itself and not from the gate.
    EXPECT_EQ(RmPescEscape(&m_pdev, 0x1075, 0, nullptr, 0, nullptr, true), 0u) << "no handler";
    // Calls without a device or an input.
    uint8_t byte = 0;
    // Three ways to lack a usable request, each kErr1 although the gate is open: no device, a
    // valid pointer with size 0, and a size of 8 with a null pointer.
    EXPECT_EQ(RmPescEscape(nullptr, kPescLayout, 1, &byte, 0, nullptr, false), kErr1);
    EXPECT_EQ(RmPescEscape(&m_pdev, kPescLayout, 0, &byte, 0, nullptr, false), kErr1);
    EXPECT_EQ(RmPescEscape(&m_pdev, kPescLayout, 8, nullptr, 0, nullptr, false), kErr1);
    EXPECT_EQ(Escape(0x1079, {1, 2, 3, 4}), 0u) << "a code without a handler";
}

// The gate's request carries a function: 1 opens, 2 closes, 3 queries the feature named in the
// value, and 0x6585 identifies. The cases run in order on one device, so the first opens the gate
// and the following ones must leave it open.
TEST_F(PescEscapesTest, GateFunctionsAndTheFeatureQuery)
{
    const std::vector<uint8_t> none;
    // The number 18 as a little-endian u32, put at the start of the output buffer. A query takes
    // an output of exactly 18 bytes as it is, but a larger one only if it begins with this size;
    // 16 bytes are refused either way.
    const std::vector<uint8_t> eighteen = {18, 0, 0, 0};
    const struct
    {
        const char* name;
        std::vector<uint8_t> in;
        int outSize; // -1: no output
        std::vector<uint8_t> outStart;
        uint32_t xlVersion;
        ULONG result;
        std::vector<uint8_t> answer; // the output after the call, when given
    } cases[] = {
        {"open", Header(8, 1, 0), -1, none, 0x2010000, 1, {}},
        {"size not 8", Header(12, 1, 0), -1, none, 0x2010000, kErr4, {}},
        {"short input", {8, 0, 0, 0, 1, 0}, -1, none, 0x2010000, kErr4, {}},
        {"unknown function", Header(8, 4, 0), -1, none, 0x2010000, kErr2, {}},
        {"query without output", Header(8, 3, 0x1104), -1, none, 0x2010000, kErr1, {}},
        {"query of layout, 18 bytes",
         Header(8, 3, 0x1104),
         18,
         none,
         0x2010000,
         1,
         {0, 0, 0, 0,       // left as it was
          0x74, 0x10,       // escape 0x1074
          0x1F, 0x03, 0, 0, // flags 799
          0x8B, 0, 0, 0,    // 139
          0, 0, 0, 0}},     // 0
        {"query, larger output saying 18",
         Header(8, 3, 0x1102),
         24,
         eighteen,
         0x2010000,
         1,
         {18, 0, 0, 0, 0x72, 0x10, 16, 0, 0, 0}},
        {"query, 16 bytes not saying 18", Header(8, 3, 0x1104), 16, none, 0x2010000, kErr4, {}},
        {"query, 16 bytes saying 18: too small",
         Header(8, 3, 0x1104),
         16,
         eighteen,
         0x2010000,
         kErr4,
         {}},
        {"query, 24 bytes not saying 18", Header(8, 3, 0x1104), 24, none, 0x2010000, kErr4, {}},
        {"query of an unknown feature", Header(8, 3, 0x1199), 18, none, 0x2010000, kErr3, {}},
        {"colour mode needs 2.1", Header(8, 3, 0x1103), 18, none, 0x2000000, kErr3, {}},
        {"direct blit at 2.0: its own row",
         Header(8, 3, 0x1102),
         18,
         none,
         0x2000000,
         1,
         {0, 0, 0, 0, 0x72, 0x10, 0, 0, 0, 0}},
        {"a version beyond 2.1", Header(8, 3, 0x1104), 18, none, 0x3000000, kErr3, {}},
        {"identify", Header(8, 0x6585, 0), 4, none, 0x2010000, 1, {0x45, 0x50, 0x56, 0x51}},
        {"identify without output", Header(8, 0x6585, 0), -1, none, 0x2010000, kErr1, {}},
        {"identify into 2 bytes", Header(8, 0x6585, 0), 2, none, 0x2010000, kErr4, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_pdev.pesc.xlVersion = c.xlVersion;
        std::vector<uint8_t> out(c.outSize < 0 ? 0 : c.outSize, 0);
        // Lays the caller's opening bytes over a zeroed buffer. The rest stays zero, so bytes in
        // the answer that are not zero were put there by this step or by the handler.
        std::copy(c.outStart.begin(), c.outStart.end(), out.begin());
        EXPECT_EQ(Escape(kPescPrivateGate, c.in, c.outSize < 0 ? nullptr : &out), c.result);
        if (!c.answer.empty()) {
            // Compares only as many bytes as the case lists: the 24-byte output is checked over
            // its first ten.
            EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.begin() + c.answer.size()), c.answer);
        }
    }
    EXPECT_EQ(m_pdev.pesc.gateOpen, 1u) << "queries leave the gate";
    EXPECT_EQ(Escape(kPescPrivateGate, Header(8, 2, 0)), 1u);
    EXPECT_EQ(m_pdev.pesc.gateOpen, 0u);
}

// The layout row loses its two-sided flags on a one-sided printer; page colour modes need a
// printer that prints colour and black and white, the colour choice free and setting 5202 off.
TEST_F(PescEscapesTest, FeatureRowsFollowThePrinterAndItsSettings)
{
    // The cases share one device without a new SetUp, so the loop must assign each value that a
    // case varies, or the case before would leak into it.
    const struct
    {
        const char* name;
        uint32_t layoutCapability;
        uint32_t colorCapability;
        uint32_t enforced; // the presets fix OutputColor
        int32_t setting5202; // -1: unavailable
        const char* customizeFlag; // of OutputColor; null: none
        int layoutResult;
        // 799 is 0x31F. A one-sided printer loses bits 4 and 8, which leaves 787, and the row is
        // still granted.
        uint32_t layoutFlags;
        int colorResult;
    } cases[] = {
        {"both sides, colour", 1, 1, 0, 0, nullptr, 0, 799, 0},
        {"one side", 0, 1, 0, 0, nullptr, 0, 799 & ~12u, 0},
        {"black and white only", 1, 0, 0, 0, nullptr, 0, 799, -1},
        {"colour enforced by the presets", 1, 1, 1, 0, nullptr, 0, 799, -1},
        {"setting 5202 on", 1, 1, 0, 1, nullptr, 0, 799, -1},
        {"setting 5202 unavailable", 1, 1, 0, -1, nullptr, 0, 799, 0},
        {"colour locked", 1, 1, 0, 0, "NotChange", 0, 799, -1},
        {"colour with a default", 1, 1, 0, 0, "DefaultOption", 0, 799, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_pdev.pesc.layoutCapability = c.layoutCapability;
        m_pdev.pesc.colorCapability = c.colorCapability;
        m_pdev.outputColorEnforced = c.enforced;
        // Erased first so that -1 really means a missing item; otherwise the value of the previous
        // case would stay. A missing 5202 counts like 0, and only 1 refuses the page colour modes.
        m_core.ints.erase(5202);
        if (c.setting5202 >= 0)
            m_core.ints[5202] = c.setting5202;
        m_core.attributes.clear();
        if (c.customizeFlag != nullptr)
            m_core.attributes["OutputColor *CustomizeFlag:"] = c.customizeFlag;
        // The core and the device changed since SetUp, so the settings are cached again before the
        // rows are checked.
        CacheRmSettings(&m_pdev, false);
        PrivateFeatureRow row;
        EXPECT_EQ(CheckPrivateEscapeSupport(&m_pdev, kPescFeatureLayout, &row), c.layoutResult);
        EXPECT_EQ(row.flags, c.layoutFlags);
        EXPECT_EQ(row.limit1, 139u);
        // Cleared so that the layout row's flags cannot pass for the colour row's: a refused check
        // must leave these zeros.
        row = {};
        EXPECT_EQ(CheckPrivateEscapeSupport(&m_pdev, kPescFeaturePageColorMode, &row),
                  c.colorResult);
        EXPECT_EQ(row.flags, c.colorResult == 0 ? 31u : 0u) << "a refused row is not copied";
    }
}

TEST_F(PescEscapesTest, LayoutFunctions)
{
    // A closed gate answers 0, not an error code, and the -1 below shows that nothing was
    // recorded.
    EXPECT_EQ(Escape(kPescLayout, Header(8, 0x1304, 4)), 0u) << "gate closed";
    EXPECT_EQ(m_pdev.pesc.overrides.multipleUp, -1);
    OpenGate();
    // The functions are 0x1301 and 0x1302 to get and set duplex, 0x1303 and 0x1304 to get and set
    // N-up. This table holds only reads and refused requests, so each case must leave the
    // overrides at -1.
    const struct
    {
        const char* name;
        std::vector<uint8_t> in;
        bool output;
        // Laid over the values of SetUp. Setting 16 of 2 reads back as 0x1312, while 321 of 2
        // makes the N-up answer 0 whatever 295 holds.
        std::map<DdmItemId, int32_t> settings;
        ULONG result;
        int answer; // -1: none
    } cases[] = {
        {"N-up 3", Header(8, 0x1304, 3), false, {}, kErr5, -1},
        {"size 12", Header(12, 0x1304, 4), false, {}, kErr4, -1},
        {"function 0x1305", Header(8, 0x1305, 0), false, {}, kErr3, -1},
        {"get duplex", Header(8, 0x1301, 0), true, {{16, 2}}, 1, 0x1312},
        {"get duplex without output", Header(8, 0x1301, 0), false, {}, kErr4, -1},
        {"get duplex of 0", Header(8, 0x1301, 0), true, {{16, 0}}, kErr1, -1},
        {"get N-up", Header(8, 0x1303, 0), true, {{295, 16}}, 1, 16},
        {"get N-up under a layout mode", Header(8, 0x1303, 0), true, {{321, 2}}, 1, 0},
        {"get N-up of 3", Header(8, 0x1303, 0), true, {{295, 3}}, kErr1, -1},
        {"set long-edge duplex without the field",
         Header(8, 0x1302, 0x1312),
         false,
         {{6, 0}},
         kErr6,
         -1},
        {"set duplex 0x1315", Header(8, 0x1302, 0x1315), false, {}, kErr5, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // SetUp does not open the gate, so the case sets it directly and does not depend on the
        // gate escape.
        m_pdev.pesc.gateOpen = 1;
        for (const auto& [id, value] : c.settings)
            m_core.ints[id] = value;
        // A filler that matches none of the expected answers: an output left unwritten would read
        // 0xEEEE.
        std::vector<uint8_t> out(2, 0xEE);
        EXPECT_EQ(Escape(kPescLayout, c.in, c.output ? &out : nullptr), c.result);
        if (c.answer >= 0) {
            // The answer is a little-endian 16-bit value, and the shift binds tighter than the OR:
            // bytes 12 13 give 0x1312.
            EXPECT_EQ(out[0] | out[1] << 8, c.answer);
        }
        const PescLayoutOverrides o = m_pdev.pesc.overrides;
        EXPECT_EQ(o.multipleUp, -1);
        EXPECT_EQ(o.duplex, -1);
    }

    SetUp();
    m_pdev.pesc.gateOpen = 1;
    // From here the calls build on one another. Setting N-up 4 also records image order 3,
    // orientation 1 and poster size 0, and leaves the layout mode at -1, which means no override.
    EXPECT_EQ(Escape(kPescLayout, Header(8, 0x1304, 4)), 1u);
    // A reference, so the checks below see what each later call changes.
    PescLayoutOverrides& o = m_pdev.pesc.overrides;
    EXPECT_EQ(o.multipleUp, 4);
    EXPECT_EQ(o.imageOrder, 3);
    EXPECT_EQ(o.nupOrientation, 1);
    EXPECT_EQ(o.layoutMode, -1);
    EXPECT_EQ(o.posterSize, 0);
    EXPECT_EQ(Escape(kPescLayout, Header(8, 0x1304, 2)), 1u);
    EXPECT_EQ(o.imageOrder, 1);
    // N-up 0 withdraws the request: the overrides return to -1 and the job's own settings hold
    // again. It does not ask for one page per sheet.
    EXPECT_EQ(Escape(kPescLayout, Header(8, 0x1304, 0)), 1u);
    EXPECT_EQ(o.multipleUp, -1);
    EXPECT_EQ(o.posterSize, -1);
    EXPECT_EQ(Escape(kPescLayout, Header(8, 0x1302, 0x1313)), 1u);
    EXPECT_EQ(o.duplex, 3);
    // 0x1314 likewise withdraws the duplex override, where 0x1312 and 0x1313 ask for a two-sided
    // mode.
    EXPECT_EQ(Escape(kPescLayout, Header(8, 0x1302, 0x1314)), 1u);
    EXPECT_EQ(o.duplex, -1);
    // A description that locks the N-up feature refuses it while the gate is open.
    m_core.attributes["MultipleUp *CustomizeFlag:"] = "NotChange";
    // The lock was added to the core without caching the settings again, so the feature's flag is
    // looked up when the escape is called.
    EXPECT_EQ(Escape(kPescLayout, Header(8, 0x1304, 4)), kErr5);
    EXPECT_EQ(o.multipleUp, -1);
}

TEST_F(PescEscapesTest, PageColorModeStates)
{
    // These requests are a bare little-endian function without the 8-byte header, so {0x01, 0x12}
    // is 0x1201. That one turns the page colour mode on and 0x1202 turns it off; 0x1203 and 0x1204
    // choose modes 1 and 2, and 0x1205 goes back to the job's default.
    const std::vector<uint8_t> set = {0x01, 0x12}, clear = {0x02, 0x12}, one = {0x03, 0x12},
                               two = {0x04, 0x12}, dflt = {0x05, 0x12};
    EXPECT_EQ(Escape(kPescSetPageColorMode, set), 0u) << "gate closed";
    OpenGate();
    EXPECT_EQ(Escape(kPescSetPageColorMode, one), kErr6) << "before 0x1201";
    EXPECT_EQ(Escape(kPescSetPageColorMode, {0x06, 0x12}), kErr3);
    EXPECT_EQ(Escape(kPescSetPageColorMode, {0x01}), kErr4);
    // Turning the mode on starts from the default for the job's dual colour, here 2, which gives
    // mode 6.
    m_pdev.jobOptions.dualColor = 2; // blue
    EXPECT_EQ(Escape(kPescSetPageColorMode, set), 1u);
    EXPECT_EQ(m_pdev.pesc.pageColorModeSet, 1u);
    EXPECT_EQ(m_pdev.pesc.pageColorMode, 6);
    EXPECT_EQ(Escape(kPescSetPageColorMode, two), 1u);
    EXPECT_EQ(m_pdev.pesc.pageColorMode, 2);
    EXPECT_EQ(Escape(kPescSetPageColorMode, one), 1u);
    EXPECT_EQ(m_pdev.pesc.pageColorMode, 1);
    EXPECT_EQ(Escape(kPescSetPageColorMode, dflt), 1u);
    EXPECT_EQ(m_pdev.pesc.pageColorMode, 6);
    // With the document open, turning the mode on or off is refused, but choosing a mode still
    // works because it was turned on before.
    m_pdev.shellFlags |= kShellDocumentOpen;
    EXPECT_EQ(Escape(kPescSetPageColorMode, set), kErr6) << "after StartDoc";
    EXPECT_EQ(Escape(kPescSetPageColorMode, clear), kErr6);
    EXPECT_EQ(Escape(kPescSetPageColorMode, two), 1u) << "the mode itself may change";
    m_pdev.pesc.xlVersion = 0x2000000;
    EXPECT_EQ(Escape(kPescSetPageColorMode, one), 0u) << "a 2.0 printer has no colour mode";

    // The modes do not rise with the dual colour: 2 gives 6 and 3 gives 5. Values outside 1 to 6
    // give 0.
    const int32_t dual[] = {0, 1, 2, 3, 4, 5, 6, 7};
    const uint16_t modes[] = {0, 4, 6, 5, 7, 8, 9, 0};
    for (size_t i = 0; i < std::size(dual); ++i)
        EXPECT_EQ(DefaultPageColorMode(dual[i]), modes[i]) << dual[i];
}

// Direct-blit chunks on an open page: {H, reserved, O, T, chunk offset, chunk bytes, sequence}
// and a blit description at O whose word 28 is the raster operation.
class PescDirectBltTest : public PescEscapesTest
{
protected:
    void SetUp() override
    {
        PescEscapesTest::SetUp();
        // Replaces the whole record the base class prepared, so version and gate are set again
        // below. It also forgets sequence numbers, which lets a test call SetUp between cases and
        // start at sequence 1.
        m_pdev.pesc = RmPescRecord{};
        m_pdev.pesc.xlVersion = 0x2010000;
        m_pdev.pesc.gateOpen = 1;
        // The four flags together make the page open for drawing; with none of them a direct blit
        // is refused with kErr1.
        m_pdev.pageFlags =
            kPageDocumentStarted | kPageJobOpen | kPagePhysicalOpen | kPageLogicalOpen;
        m_pdev.sheetColorState = 1;
        // The image goes to a file of its own.
        m_pdev.pageState.pdev = &m_pdev;
        (void)ResetXlStateCache(&m_pdev);
        m_pdev.outputSink.reset(CreateXlOutputSink(nullptr));
        ASSERT_NE(m_pdev.outputSink, nullptr);
        (void)CreateDirectoryW(u"C:\\Jobs", nullptr);
        ASSERT_EQ(OpenSinkFile(m_pdev.outputSink.get(), u"C:\\Jobs\\pesc-direct.pxl"), 0);
    }
    // Drops the sink while the device and the core still exist, before the fixture's members are
    // destroyed.
    void TearDown() override { m_pdev.outputSink.reset(); }
    // A request carrying `bytes` of the image, clipped to its own rectangle.
    static std::vector<uint8_t> Chunk(uint32_t total, uint32_t offset, uint32_t bytes,
                                      uint32_t sequence, uint32_t rop = 0x00CC0020)
    {
        // The image bytes are zeros because only the sizes and offsets matter here. The default
        // operation, 0x00CC0020, is SRCCOPY.
        return QvTest::CDirectBltRequest(std::vector<uint8_t>(bytes, 0), total, offset,
                                         static_cast<uint16_t>(sequence), 0, true, rop)
            .bytes;
    }
};

TEST_F(PescDirectBltTest, ChunksOfOneSequence)
{
    // A first chunk carries sequence 0 and offset 0, and the result is the number that the
    // following chunks must carry.
    EXPECT_EQ(Escape(kPescDirectBlt, Chunk(300, 0, 100, 0)), 1u);
    EXPECT_EQ(m_pdev.pesc.currentSequence, 1);
    // Only 100 bytes have arrived, so the next chunk must start at exactly 100. The chunk after
    // this one starts there but would end at 301 of 300. Neither refusal ends the sequence, so the
    // right chunk still goes through.
    EXPECT_EQ(Escape(kPescDirectBlt, Chunk(300, 50, 100, 1)), kErr4) << "offset not received";
    EXPECT_EQ(m_pdev.pesc.currentSequence, 1) << "an offset refusal keeps the sequence";
    EXPECT_EQ(Escape(kPescDirectBlt, Chunk(300, 100, 201, 1)), kErr4) << "past the total";
    EXPECT_EQ(Escape(kPescDirectBlt, Chunk(300, 100, 100, 1)), 1u);
    // Reaches 200 + 100 = 300, the total. The call still returns the sequence number, but no
    // sequence is current afterwards.
    EXPECT_EQ(Escape(kPescDirectBlt, Chunk(300, 200, 100, 1)), 1u);
    EXPECT_EQ(m_pdev.pesc.currentSequence, 0) << "complete";
    EXPECT_EQ(Escape(kPescDirectBlt, Chunk(10, 0, 5, 0)), 2u);
    // Sequence 2 is open, and a chunk numbered 7 is refused. Unlike a wrong offset this drops the
    // sequence, so the image would have to start again from offset 0.
    EXPECT_EQ(Escape(kPescDirectBlt, Chunk(10, 5, 5, 7)), kErr4) << "a wrong number";
    EXPECT_EQ(m_pdev.pesc.currentSequence, 0) << "ends the sequence";
    EXPECT_EQ(Escape(kPescDirectBlt, Chunk(10, 5, 5, 0)), kErr4) << "a first chunk at 5";

    // 0x3FFF is the last number; the next sequence takes 1 and not 0, since 0 in a request means a
    // first chunk.
    m_pdev.pesc.lastSequence = 0x3FFF;
    EXPECT_EQ(Escape(kPescDirectBlt, Chunk(10, 0, 10, 0)), 1u) << "numbers start again at 1";
}

TEST_F(PescDirectBltTest, MalformedAndRefusedRequests)
{
    const auto kSize = static_cast<uint32_t>(Chunk(10, 0, 10, 0).size());
    // Rewrites only the low two bytes of H, so `h` must stay below 0x10000.
    auto withSize = [](uint32_t h) {
        std::vector<uint8_t> b = Chunk(10, 0, 10, 0);
        b[0] = static_cast<uint8_t>(h);
        b[1] = static_cast<uint8_t>(h >> 8);
        return b;
    };
    // Rewrites O in full. The operation lies 28 bytes into the description, so 32 bytes must
    // follow O: with O at kSize - 31 only 31 are left. With O at 0xFFFFFFF0, adding 32 in 32 bits
    // wraps to 0x10, so a check on the plain sum would let it pass.
    auto withDescription = [](uint32_t o) {
        std::vector<uint8_t> b = Chunk(10, 0, 10, 0);
        b[8] = static_cast<uint8_t>(o);
        b[9] = static_cast<uint8_t>(o >> 8);
        b[10] = static_cast<uint8_t>(o >> 16);
        b[11] = static_cast<uint8_t>(o >> 24);
        return b;
    };
    const struct
    {
        const char* name;
        std::vector<uint8_t> in;
        ULONG result;
    } cases[] = {
        {"H of 3", withSize(3), kErr4},
        {"H beyond the input", withSize(kSize + 1), kErr5},
        {"H of 0: the input's size holds", withSize(0), 1},
        {"O of 0", withDescription(0), kErr4},
        {"O above H", withDescription(kSize + 1), kErr4},
        {"the operation past the input", withDescription(kSize - 31), kErr4},
        {"O near the top of the range", withDescription(0xFFFFFFF0), kErr4},
        {"shorter than the header", {64, 0, 0, 0, 0, 0, 0, 0, 32, 0}, kErr4},
        {"not SRCCOPY", Chunk(10, 0, 10, 0, 0x00660046), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a device without an open sequence, because an accepted or refused chunk
        // changes the numbering.
        SetUp();
        EXPECT_EQ(Escape(kPescDirectBlt, c.in), c.result);
    }
    SetUp();
    m_pdev.sheetColorState = 0;
    m_pdev.jobOptions.dualColor = 1;
    EXPECT_EQ(Escape(kPescDirectBlt, Chunk(10, 0, 10, 0)), 0u) << "a dual-colour page";
    m_pdev.jobOptions.dualColor = 0;
    m_pdev.sheetColorFixed = 2;
    EXPECT_EQ(Escape(kPescDirectBlt, Chunk(10, 0, 10, 0)), 1u);
    EXPECT_EQ(m_pdev.sheetColorState, 2) << "the page is colour";
    EXPECT_EQ(m_pdev.sheetColorFixed, 0);
    // Setting this one item to 1 turns the direct blit off, with the same answer 0 as a closed
    // gate. The SetUp below assigns the core's items anew and so removes it.
    m_core.ints[kRmSettingNoJournal] = 1;
    EXPECT_EQ(Escape(kPescDirectBlt, Chunk(10, 0, 10, 0)), 0u) << "switched off";
    SetUp();
    m_pdev.pageFlags = 0;
    EXPECT_EQ(Escape(kPescDirectBlt, Chunk(10, 0, 10, 0)), kErr1) << "no document";
    // Now both the gate and the page are closed, and the answer changes from kErr1 to 0: the gate
    // is checked before the document.
    m_pdev.pesc.gateOpen = 0;
    EXPECT_EQ(Escape(kPescDirectBlt, Chunk(10, 0, 10, 0)), 0u);
}

// The request is a u32 count followed by that many bytes. A count of 0 frees the held block and
// succeeds; 2 or 3 free it too but return kErr1. A count that is missing, too large or past the
// input is refused with kErr4 and keeps the old block.
TEST_F(PescEscapesTest, MarkingBlockSizes)
{
    const struct
    {
        const char* name;
        std::vector<uint8_t> in;
        ULONG result;
        std::vector<uint8_t> held;
    } cases[] = {
        {"four bytes", {4, 0, 0, 0, 6, 7, 8, 9}, 1, {6, 7, 8, 9}},
        {"three bytes free the block", {3, 0, 0, 0, 7, 8, 9}, kErr1, {}},
        {"none", {0, 0, 0, 0}, 1, {}},
        {"n of 2 frees the block", {2, 0, 0, 0, 7, 8}, kErr1, {}},
        {"n past the input", {5, 0, 0, 0, 7, 8, 9}, kErr4, {1}},
        {"n above 0xFFFC", {0xFD, 0xFF, 0, 0}, kErr4, {1}},
        {"no size", {1, 0}, kErr4, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A block from earlier, so that a refusal which keeps it can be told from one that frees
        // it.
        m_pdev.pesc.gmbData = {1};
        EXPECT_EQ(Escape(kPescGmbInteraction, c.in), c.result);
        EXPECT_EQ(m_pdev.pesc.gmbData, c.held);
    }
    // The largest block accepted: 0xFFFC bytes after the 4-byte count make an input of 0x10000
    // bytes.
    std::vector<uint8_t> large(4 + 0xFFFC, 0x5A);
    large[0] = 0xFC;
    large[1] = 0xFF;
    // The filler also covers the upper half of the count, which would then read 0x5A5AFFFC.
    large[2] = large[3] = 0;
    EXPECT_EQ(Escape(kPescGmbInteraction, large), 1u) << "no gate needed";
    EXPECT_EQ(m_pdev.pesc.gmbData.size(), 0xFFFCu);
}

std::vector<uint8_t> Text(const std::string& text, bool terminated = true)
{
    std::vector<uint8_t> b(text.begin(), text.end());
    // Without the NUL the text's length can come only from the input size, so both forms are
    // tried.
    if (terminated)
        b.push_back(0);
    return b;
}

TEST_F(PescEscapesTest, OwnerTextsAreCutToTheirFields)
{
    const struct
    {
        const char* name;
        ULONG code;
        std::string text;
        bool terminated;
        // The key "type" stands for the device type option; other keys are attributes of the core.
        // A maximum length given there replaces the built-in limit only if it fits the field: 65
        // for the owner is ignored and 32 holds, while 260 for the login name is taken.
        std::map<std::string, std::string> options;
        ULONG result;
        size_t kept;
        uint16_t flag;
    } cases[] = {
        {"owner of 100", kPescJobOwner, std::string(100, 'o'), true, {}, 1, 32, kOwnerJobOwner},
        {"owner without NUL", kPescJobOwner, "alice", false, {}, 1, 5, kOwnerJobOwner},
        {"owner empty", kPescJobOwner, "", true, {}, kErr1, 0, 0},
        {"owner by JOAU",
         kPescJobOwner,
         std::string(100, 'o'),
         true,
         {{"PJLInfo JOAU *MaxLength:", "20"}},
         1,
         20,
         kOwnerJobOwner},
        {"JOAU beyond 64 is ignored",
         kPescJobOwner,
         std::string(100, 'o'),
         true,
         {{"PJLInfo JOAU *MaxLength:", "65"}},
         1,
         32,
         kOwnerJobOwner},
        {"account", kPescAccountId, std::string(40, 'a'), true, {}, 1, 32, kOwnerAccountId},
        {"billing", kPescBillingId, std::string(40, 'b'), true, {}, 1, 24, kOwnerBillingId},
        {"billing on a printer",
         kPescBillingId,
         std::string(40, 'b'),
         true,
         {{"type", "Printer"}},
         1,
         8,
         kOwnerBillingId},
        {"login", kPescLoginName, std::string(300, 'l'), true, {}, 1, 255, kOwnerLoginName},
        {"login by LUNA 260",
         kPescLoginName,
         std::string(300, 'l'),
         true,
         {{"PJLInfo LUNA *MaxLength:", "260"}},
         1,
         260,
         kOwnerLoginName},
        {"document", kPescDocName, std::string(300, 'd'), true, {}, 1, 64, kOwnerDocumentName},
        {"document on a printer",
         kPescDocName,
         std::string(300, 'd'),
         true,
         {{"type", "Printer"}},
         1,
         12,
         kOwnerDocumentName},
        {"empty document", kPescDocName, "", true, {}, 1, 0, kOwnerDocumentName},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        m_pdev.pesc = RmPescRecord{};
        m_pdev.pesc.xlVersion = 0x2010000;
        m_pdev.pesc.gateOpen = 1;
        for (const auto& [key, value] : c.options) {
            if (key == "type")
                m_core.options["pfsst_DeviceType"] = value;
            else
                m_core.attributes[key] = value;
        }
        // Fills the fields with 'x' so that bytes left behind the text would show. This overwrites
        // the flags as well, so they are cleared on the next line.
        std::memset(&m_pdev.pesc.owner, 'x', sizeof(JobOwnerInfo));
        m_pdev.pesc.owner.flags = 0;
        EXPECT_EQ(Escape(c.code, Text(c.text, c.terminated)), c.result);
        EXPECT_EQ(m_pdev.pesc.owner.flags, c.flag);
        // A refused text has nothing to compare; its flag was already checked to be unset.
        if (c.result != 1)
            continue;
        const JobOwnerInfo& o = m_pdev.pesc.owner;
        const char* field = c.code == kPescJobOwner    ? o.jobOwner
                            : c.code == kPescAccountId ? o.accountId
                            : c.code == kPescBillingId ? o.billingId
                            : c.code == kPescLoginName ? o.loginName
                                                       : o.documentName;
        // The field sizes include the closing NUL: 261 for the login name, 262 for the document
        // name and 65 for the others. A billing text cut to 24 must therefore be followed by 41
        // zero bytes.
        const size_t size = c.code == kPescLoginName ? 261 : c.code == kPescDocName ? 262 : 65;
        EXPECT_EQ(std::string(field, c.kept), c.text.substr(0, c.kept));
        EXPECT_EQ(std::string(field + c.kept, size - c.kept), std::string(size - c.kept, '\0'))
            << "the rest of the field is zero";
        EXPECT_EQ(o.jobOwnerPassword[0], 'x') << "other fields stay";
    }
}

TEST_F(PescEscapesTest, OwnerTextsNeedTheGateAndTheFeatureSet)
{
    EXPECT_EQ(Escape(kPescJobOwner, Text("alice")), 0u);
    OpenGate();
    m_core.options["pfsst_FeatureSet"] = "Other";
    EXPECT_EQ(Escape(kPescJobOwner, Text("alice")), 0u);
    m_core.options["pfsst_FeatureSet"] = "QV";
    // The feature set matches again, so this refusal comes from the page language alone.
    m_core.options["PDLKind"] = "PS";
    EXPECT_EQ(Escape(kPescAccountId, Text("acct")), 0u);
    EXPECT_EQ(m_pdev.pesc.owner.flags, 0);
}

TEST_F(PescEscapesTest, PasswordsAreKeptScrambled)
{
    OpenGate();
    const std::string clear = "abcdefghijklmnopqrst"; // 20 characters
    // The password is cut to 12 characters before it is scrambled. Base64 turns each 3 bytes into
    // 4 characters, so 12 become the 16 checked below, and the remaining 49 bytes of the 65-byte
    // field are zero.
    EXPECT_EQ(Escape(kPescJobOwnerPassword, Text(clear)), 1u);
    EXPECT_EQ(Escape(kPescBillingIdPassword, Text("pin", false)), 1u);
    const JobOwnerInfo& o = m_pdev.pesc.owner;
    // Each text adds its own flag and keeps those set before.
    EXPECT_EQ(o.flags, kOwnerJobOwnerPassword | kOwnerBillingIdPassword);
    const std::string stored(o.jobOwnerPassword);
    EXPECT_EQ(stored.size(), 16u);
    EXPECT_EQ(stored, ScrambleToBase64(clear.substr(0, 12)));
    EXPECT_EQ(Base64ToUnscramble(stored), clear.substr(0, 12));
    EXPECT_EQ(std::string(o.jobOwnerPassword + 16, 49), std::string(49, '\0'));
    EXPECT_EQ(Base64ToUnscramble(o.billingIdPassword), "pin");
    // Built with an explicit length, so the search covers the whole record and does not stop at
    // the first NUL.
    const std::string record(reinterpret_cast<const char*>(&o), sizeof(o));
    EXPECT_EQ(record.find("abcdef"), std::string::npos) << "no clear text in the record";
}

TEST_F(PescEscapesTest, OverridesAreWrittenAndPutBack)
{
    RmPescRecord& p = m_pdev.pesc;
    EXPECT_EQ(ApplyPageSettingOverrides(nullptr, &m_pdev, &p), -1);
    EXPECT_EQ(ApplyPageSettingOverrides(&m_pdev, &m_pdev, nullptr), -1);
    p.gateOpen = 1;
    // In order: N-up, image order, N-up orientation, layout mode, poster size and duplex. The -1
    // for the layout mode means no override, so item 321 keeps its 0.
    p.overrides = {4, 3, 1, -1, 0, 2};
    // A poster size other than 0 makes both steps visible: the override writes 0 and the restore
    // must bring back 5.
    m_core.ints[296] = 5;
    EXPECT_EQ(ApplyPageSettingOverrides(&m_pdev, &m_pdev, &p), 0);
    EXPECT_EQ(p.overridesApplied, 1u);
    const std::map<DdmItemId, int32_t> written = {{16, 2},  {264, 3}, {294, 1},
                                                  {295, 4}, {296, 0}, {321, 0}};
    for (const auto& [id, value] : written)
        EXPECT_EQ(m_core.ints[id], value) << id;
    // 295, 264, 294, 321, 296, 16.
    EXPECT_EQ(std::vector<uint16_t>(std::begin(p.previous), std::end(p.previous)),
              (std::vector<uint16_t>{1, 0, 0, 0, 5, 1}));
    // Puts back the values saved when the overrides were applied and clears the applied mark. The
    // overrides themselves stay in the record, so they can be applied again below.
    EXPECT_EQ(RestorePageSettingOverrides(&m_pdev), 0);
    EXPECT_EQ(p.overridesApplied, 0u);
    const std::map<DdmItemId, int32_t> back = {{16, 1},  {264, 0}, {294, 0},
                                               {295, 1}, {296, 5}, {321, 0}};
    for (const auto& [id, value] : back)
        EXPECT_EQ(m_core.ints[id], value) << id;

    // A locked ImageOrder keeps its value; the page colour mode takes the job's default.
    m_core.attributes["ImageOrder *CustomizeFlag:"] = "NotChange";
    // No mode was chosen by escape, so the job's default counts: dual colour 3 gives mode 5,
    // written to item 270. The 1 from SetUp is saved in previousColor and put back by the restore.
    p.pageColorModeSet = 1;
    m_pdev.jobOptions.dualColor = 3; // green
    EXPECT_EQ(ApplyPageSettingOverrides(&m_pdev, &m_pdev, &p), 0);
    // The override asks for 3, but the locked feature is skipped on its own; N-up, which is not
    // locked, is still written.
    EXPECT_EQ(m_core.ints[264], 0);
    EXPECT_EQ(m_core.ints[295], 4);
    EXPECT_EQ(m_core.ints[270], 5);
    EXPECT_EQ(p.previousColor, 1);
    EXPECT_EQ(RestorePageSettingOverrides(&m_pdev), 0);
    EXPECT_EQ(m_core.ints[270], 1);
    EXPECT_FALSE(CanOverrideFeature(&m_pdev, kRmSettingImageOrder));
    EXPECT_TRUE(CanOverrideFeature(&m_pdev, kRmSettingDuplex));
    // The description still locks ImageOrder, yet the answer turns to true: the lock counts only
    // while the gate is open.
    p.gateOpen = 0;
    EXPECT_TRUE(CanOverrideFeature(&m_pdev, kRmSettingImageOrder)) << "the gate closed";
}

} // namespace
