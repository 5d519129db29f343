// The device model manager's option access and the shaping of its list-returning attribute
// queries.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "core/features/CFeature.h"
#include "core/features/CFeature_PlugIn.h"
#include "core/manager/CDeviceModelMgr.h"
#include "tests/core/model/ModelTestSupport.h"

namespace {

using namespace Qvpf;
using Strings = std::vector<std::string>;

// One canned attribute answer: a type tag and the raw bytes the stub hands out by pointer. The tag
// defaults to ASCII, so Text fills in the bytes alone.
struct Answer
{
    DWORD type = kADT_ASCII;
    std::vector<BYTE> data;
};

// The terminating zero is part of the data and counts in the size, so "single" becomes seven
// bytes.
Answer Text(const std::string& text)
{
    Answer answer;
    answer.data.assign(text.begin(), text.end());
    answer.data.push_back(0);
    return answer;
}

Answer Wide(std::u16string_view text)
{
    // The buffer has room for one more char16_t than the text. The vector starts zeroed, so the
    // copy below leaves that last unit as the terminator: nine characters give 20 bytes.
    Answer answer{kADT_UNICODE, std::vector<BYTE>((text.size() + 1) * sizeof(char16_t))};
    std::memcpy(answer.data.data(), text.data(), text.size() * sizeof(char16_t));
    return answer;
}

// Lays the values end to end in the host's byte order, with no terminator. Two int32_t values give
// 8 bytes and four give 16, which lets a test make an answer too short for its type.
template <class T>
Answer Binary(DWORD type, std::initializer_list<T> values)
{
    Answer answer{type, {}};
    for (const T value : values) {
        const auto* bytes = reinterpret_cast<const BYTE*>(&value);
        answer.data.insert(answer.data.end(), bytes, bytes + sizeof(T));
    }
    return answer;
}

// What the stub feature answers and what it was last given.
struct StubState
{
    std::map<std::string, Answer> attributes;       // feature attributes by name
    std::map<std::string, Answer> optionAttributes; // "option/name"
    std::string current = "A4";
    std::string lastSet;
    // Returned by each store, so a test can play a feature that refuses a change.
    HRESULT setResult = S_OK;
};

// A feature whose answers the test decides.
class CStubFeature : public CFeature
{
public:
    CStubFeature(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
                 StubState& state)
        : CFeature(manager, container, keyword, kDescriptionModel, false), m_state(state)
    {}
    // This and GetAttributeValue read the same map, so a test does not depend on which of the two
    // the manager calls for a given attribute.
    HRESULT GetAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size) override
    {
        return Find(m_state.attributes, name, type, data, size);
    }
    HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                              DWORD* size) override
    {
        return Find(m_state.attributes, name, type, data, size);
    }
    HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type, const BYTE** data,
                               DWORD* size, LANGID) override
    {
        // Option and attribute name form one key, for example "A/Count". The language is ignored.
        return Find(m_state.optionAttributes, std::string(option) + "/" + name, type, data, size);
    }
    // The list is fixed and does not follow the description, which gives "Stub" the single option
    // "A". The index and name tests count on these three in this order.
    HRESULT GetOptions(const char* const** names, DWORD* count) override
    {
        static const char* const kOptions[] = {"A", "B", "C"};
        *names = kOptions;
        *count = 3;
        return S_OK;
    }
    HRESULT LoadCurrentOption(const char** option) override
    {
        *option = m_state.current.c_str();
        return S_OK;
    }
    // The text is recorded before the result is chosen, so lastSet also changes on a refused
    // store. The DWORD result is left unwritten.
    HRESULT StoreCurrentOption(const char* option, DWORD*) override
    {
        m_state.lastSet = option;
        return m_state.setResult;
    }

private:
    // Hands out a pointer into the map's own vector, valid until the test replaces that entry. On
    // an unknown name the three outputs stay as they were.
    static HRESULT Find(const std::map<std::string, Answer>& answers, const std::string& name,
                        DWORD* type, const BYTE** data, DWORD* size)
    {
        const auto found = answers.find(name);
        if (found == answers.end())
            return E_FAIL;
        *type = found->second.type;
        *data = found->second.data.data();
        *size = static_cast<DWORD>(found->second.data.size());
        return S_OK;
    }
    // Refers to the state held by the manager that made this feature, so the feature must not be
    // used after that manager is gone.
    StubState& m_state;
};

// The real manager with the description feature "Stub" replaced by the stub.
class CStubbedMgr : public CDeviceModelMgr
{
public:
    StubState stub;

protected:
    // Swaps in the stub for one keyword and leaves the others to the real manager, so "Dialog" and
    // "Menu" in the same description are read by the production features.
    std::unique_ptr<CFeature> CreateFeature(const char* keyword, const DxdNodeRef& entry) override
    {
        if (std::strcmp(keyword, "Stub") == 0)
            return std::make_unique<CStubFeature>(this, &Container(), keyword, stub);
        return CDeviceModelMgr::CreateFeature(keyword, entry);
    }
};

// Each part serves one case: "Dialog" has an action with a target named through a macro and a
// page, and an option whose action block names no target. "Menu" has an action with an empty block
// and an option action with no block. The two macros supply the text for "@" references, and the
// font carries one name with a non-ASCII letter.
constexpr std::string_view kDescription = "*RegSubKey: AccessTest\r\n"
                                          "*Feature: Stub\r\n{\r\n"
                                          "    *Option: A\r\n    {\r\n    }\r\n}\r\n"
                                          "*Feature: Dialog\r\n{\r\n"
                                          "    *Action: OpenDialog\r\n    {\r\n"
                                          "        *Target: @CM_Target\r\n"
                                          "        *ActivePage: Page2\r\n    }\r\n"
                                          "    *Option: On\r\n    {\r\n"
                                          "        *Action: OpenDialog\r\n        {\r\n"
                                          "        }\r\n    }\r\n}\r\n"
                                          "*Feature: Menu\r\n{\r\n"
                                          "    *Action: OpenMenu\r\n    {\r\n    }\r\n"
                                          "    *Option: On\r\n    {\r\n"
                                          "        *Action: Print\r\n    }\r\n}\r\n"
                                          "*Macro: CM_Target\r\n{\r\n"
                                          "    *Return: TargetDialog\r\n}\r\n"
                                          "*Macro: CM_Icon\r\n{\r\n"
                                          "    *Return: IconId\r\n}\r\n"
                                          "*DeviceFont: Helv\r\n{\r\n"
                                          "    *Name: \"Helv (Gerät)\"\r\n"
                                          "    *XFMName: \"HELV\"\r\n}\r\n";

// The smallest core driver description the tests need: one feature with one option, which is also
// its default.
constexpr std::string_view kGpd = "*GPDSpecVersion: \"1.0\"\r\n"
                                  "*Feature: Core\r\n{\r\n    *DefaultOption: X\r\n"
                                  "    *Option: X\r\n    {\r\n    }\r\n}\r\n";

class CDeviceModelMgr_AccessTest : public testing::Test
{
protected:
    // The manager gets its devmode parts, description and helper before Initialize, which runs on
    // what has been set by then.
    void SetUp() override
    {
        ASSERT_TRUE(m_context.Ready());
        m_manager.SetPublicDevmode(m_context.Devmode());
        m_manager.SetPrivateDevmode(m_context.PrivatePart());
        m_manager.SetDeviceDescription(&m_context.Description());
        m_manager.SetCoreHelperUni(m_context.HelperUni());
        ASSERT_EQ(m_manager.Initialize(kInitModeUserInterface), S_OK);
    }

    // Declared before the manager so that it is destroyed after it: the manager is given pointers
    // into this context.
    QvTest::CModelContext m_context{QvEmu::EPrintCoreKind::Unidrv, kDescription, kGpd};
    CStubbedMgr m_manager;
};

TEST_F(CDeviceModelMgr_AccessTest, OptionAttributesAreShapedByKind)
{
    StubState& stub = m_manager.stub;
    // The four integers do not come out in stored order: {10, 20, 30, 40} is listed as second,
    // fourth, third, first, hence "20", "40", "30", "10". Four different values make a swapped
    // pair show.
    stub.optionAttributes["A/ImageableArea"] = Binary<int32_t>(kADT_RECT, {10, 20, 30, 40});
    stub.optionAttributes["A/PaperDimension"] = Binary<int32_t>(kADT_SIZE, {2100, 2970});
    stub.optionAttributes["B/ImageableArea"] = Binary<int32_t>(kADT_RECT, {10, 20});
    // Above the int32_t maximum of 2147483647, so reading it as signed would give "-294967296"
    // instead.
    stub.optionAttributes["A/Count"] = Binary<uint32_t>(kADT_DWORD, {4000000000u});
    // Text starting with "@" names a macro and is replaced by what the macro returns, here
    // "IconId". The next entry names a macro the description does not have, and its text comes
    // back unchanged, "@" included.
    stub.optionAttributes["A/Note"] = Text("@CM_Icon");
    stub.optionAttributes["A/Other"] = Text("@CM_Unknown");

    const struct
    {
        const char* option;
        const char* attribute;
        HRESULT status;
        Strings values;
    } cases[] = {
        {"A", "ImageableArea", S_OK, {"20", "40", "30", "10"}},
        {"A", "PaperDimension", S_OK, {"2100", "2970"}},
        // Fewer bytes than four integers: refused rather than read past.
        {"B", "ImageableArea", E_FAIL, {}},
        {"A", "Count", S_OK, {"4000000000"}},
        {"A", "Note", S_OK, {"IconId"}},
        {"A", "Other", S_OK, {"@CM_Unknown"}},
        {"A", "Missing", E_FAIL, {}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.attribute);
        // The entry already in the list shows that answers are appended, not put in place of the
        // old content, and that a failed query leaves the list alone.
        Strings values{"kept"};
        EXPECT_EQ(m_manager.GetOptionAttribute("Stub", test.option, test.attribute, values),
                  test.status);
        Strings expected{"kept"};
        expected.insert(expected.end(), test.values.begin(), test.values.end());
        EXPECT_EQ(values, expected);
    }
}

TEST_F(CDeviceModelMgr_AccessTest, FeatureAttributesAreShapedByKind)
{
    StubState& stub = m_manager.stub;
    // A bitmap text is split at "=" into file and number. Without "=", as in the next entry, the
    // whole text is appended twice, so the caller gets two entries either way.
    stub.attributes["*Bitmap:"] = Text("QVRes.dll=120");
    stub.attributes["*Bitmap2:"] = Text("single");
    stub.attributes["*Note:"] = Text("@CM_Target");
    const struct
    {
        const char* dataType;
        Strings values;
    } defaults[] = {
        {"BYTE(4)", {"01ab00ff"}},
        // "BYTE" alone: the data as text, up to its first zero.
        {"BYTE", {"\x01\xab"}},
    };
    for (const auto& test : defaults) {
        SCOPED_TRACE(test.dataType);
        // The same four bytes are stored for both rows, and the data type alone decides their
        // shape: "BYTE(4)" gives eight hex digits, plain "BYTE" stops at the third byte, which is
        // zero.
        stub.attributes["*DataType:"] = Text(test.dataType);
        stub.attributes["DefaultOption"] = Answer{kADT_BINARY, {0x01, 0xab, 0x00, 0xff}};
        Strings values;
        ASSERT_EQ(m_manager.GetFeatureAttribute("Stub", "DefaultOption", values), S_OK);
        EXPECT_EQ(values, test.values);
    }

    Strings values;
    // The three queries share one list, so the expected value below is their answers joined in
    // call order: two entries, two entries, one entry.
    ASSERT_EQ(m_manager.GetFeatureAttribute("Stub", "*Bitmap:", values), S_OK);
    ASSERT_EQ(m_manager.GetFeatureAttribute("Stub", "*Bitmap2:", values), S_OK);
    ASSERT_EQ(m_manager.GetFeatureAttribute("Stub", "*Note:", values), S_OK);
    EXPECT_EQ(values, (Strings{"QVRes.dll", "120", "single", "single", "TargetDialog"}));
    EXPECT_EQ(m_manager.GetFeatureAttribute("Stub", "*Missing:", values), E_FAIL);
    // Still the five entries from before: the failed query added nothing.
    EXPECT_EQ(values.size(), 5u);
}

TEST_F(CDeviceModelMgr_AccessTest, AttributeAnswersAreTextByTheirType)
{
    // A device font's display name comes as wide text, its internal name as 8-bit text.
    Strings values;
    ASSERT_EQ(m_manager.GetDeviceFontAttribute("Helv", "DisplayName", values), S_OK);
    ASSERT_EQ(m_manager.GetDeviceFontAttribute("Helv", "*XFMName:", values), S_OK);
    EXPECT_EQ(values, (Strings{"Helv (Gerät)", "HELV"}));

    StubState& stub = m_manager.stub;
    // Wide answers must arrive in the same narrow encoding as the literals compared below. The
    // option name has non-ASCII letters, which a plain cut to one byte per character could garble.
    stub.attributes["DisplayName"] = Wide(u"Two-sided");
    stub.optionAttributes["A/DisplayName"] = Wide(u"Größe");
    // The signed counterpart of the kADT_DWORD case: -1 must come out as "-1", not as 4294967295.
    stub.optionAttributes["A/FormType"] = Binary<int32_t>(kADT_INT, {-1});
    values.clear();
    ASSERT_EQ(m_manager.GetFeatureAttribute("Stub", "DisplayName", values), S_OK);
    ASSERT_EQ(m_manager.GetOptionAttribute("Stub", "A", "DisplayName", values), S_OK);
    ASSERT_EQ(m_manager.GetOptionAttribute("Stub", "A", "FormType", values), S_OK);
    EXPECT_EQ(values, (Strings{"Two-sided", "Größe", "-1"}));
}

TEST_F(CDeviceModelMgr_AccessTest, ActionsAppendTheirTargets)
{
    Strings values;
    // One query appends three entries in a fixed order: the action, its target as resolved through
    // the CM_Target macro, and the page to open.
    ASSERT_EQ(m_manager.GetFeatureAttribute("Dialog", "*Action:", values), S_OK);
    EXPECT_EQ(values, (Strings{"OpenDialog", "TargetDialog", "Page2"}));

    // A feature's action without a target still appends an empty one; an option's fails.
    values.clear();
    ASSERT_EQ(m_manager.GetFeatureAttribute("Menu", "*Action:", values), S_OK);
    EXPECT_EQ(values, (Strings{"OpenMenu", ""}));
    values.clear();
    // The failure must leave no trace: the action's own name is not appended either, so a caller
    // never sees an action without its target.
    EXPECT_NE(m_manager.GetOptionAttribute("Dialog", "On", "*Action:", values), S_OK);
    EXPECT_TRUE(values.empty());
    // "Print" gets by without a target, and then the action name is the only entry, with no empty
    // second one.
    ASSERT_EQ(m_manager.GetOptionAttribute("Menu", "On", "*Action:", values), S_OK);
    EXPECT_EQ(values, (Strings{"Print"}));

    // Unknown keywords: nothing appended; an action is none, a text limit is missing.
    values.clear();
    EXPECT_EQ(m_manager.GetOptionAttribute("Nope", "On", "*Action:", values), S_OK);
    EXPECT_NE(m_manager.GetOptionAttribute("Nope", "On", "*MinMaxSb:", values), S_OK);
    EXPECT_TRUE(values.empty());
}

TEST_F(CDeviceModelMgr_AccessTest, OptionTextsConvertBothWays)
{
    StubState& stub = m_manager.stub;
    // A value that no case expects, so the checks show that the output is written, even when the
    // call fails.
    int32_t value = 7;
    EXPECT_EQ(m_manager.GetCurrentOptionInt("Stub", value), S_OK);
    EXPECT_EQ(value, 0); // "A4"
    value = 7;
    EXPECT_EQ(m_manager.GetCurrentOptionInt("Nope", value), E_FAIL);
    EXPECT_EQ(value, 0);
    // Leading blanks are skipped and reading stops at the first character that is not a digit, so
    // "  -42px" gives -42. "A4" above starts with no number and gives 0, still with S_OK.
    stub.current = "  -42px";
    ASSERT_EQ(m_manager.GetCurrentOptionInt("Stub", value), S_OK);
    EXPECT_EQ(value, -42);

    // The smallest int32_t has no positive counterpart in its type, so a conversion that negates
    // first and then prints the digits would overflow here.
    ASSERT_EQ(m_manager.SetCurrentOptionInt("Stub", std::numeric_limits<int32_t>::min()), S_OK);
    EXPECT_EQ(stub.lastSet, "-2147483648");

    // A refusal of a locked feature is a failure for the text form, unchanged for the others.
    stub.setResult = S_FALSE;
    EXPECT_EQ(m_manager.SetCurrentOptionString("Stub", "B"), E_FAIL);
    DWORD result = 0;
    EXPECT_EQ(m_manager.SetCurrentOption("Stub", "B", &result), S_FALSE);
    EXPECT_EQ(m_manager.SetCurrentOptionInt("Stub", 3), S_FALSE);

    stub.current = "Größe";
    std::u16string wide;
    ASSERT_EQ(m_manager.GetCurrentOptionW("Stub", wide), S_OK);
    EXPECT_EQ(wide, u"Größe");
    // An empty current option counts as a failure for the wide form, and the caller's string keeps
    // its old content, unlike the integer form, which writes 0 when it fails.
    stub.current = "";
    wide = u"untouched";
    EXPECT_EQ(m_manager.GetCurrentOptionW("Stub", wide), E_FAIL);
    EXPECT_EQ(wide, u"untouched");
    EXPECT_EQ(m_manager.SetCurrentOptionW("Stub", u""), E_FAIL);
}

TEST_F(CDeviceModelMgr_AccessTest, OptionIndexAndListsAnswerUnknownKeywords)
{
    // Indexes start at 0. An unknown option gives the option count, 3 here, while an unknown
    // feature gives 0, which is also the index of a first option, so 0 alone does not prove a
    // match.
    EXPECT_EQ(m_manager.GetOptionIndexStr("Stub", "B"), 1u);
    EXPECT_EQ(m_manager.GetOptionIndexStr("Stub", "Z"), 3u);
    EXPECT_EQ(m_manager.GetOptionIndexStr("Nope", "A"), 0u);
    Strings names;
    ASSERT_EQ(m_manager.GetOptionNames("Stub", names, 0), S_OK);
    EXPECT_EQ(names, (Strings{"A", "B", "C"}));
    EXPECT_EQ(m_manager.GetOptionNames("Nope", names, 0), E_FAIL);
    const char* const* options = nullptr;
    DWORD count = 0;
    // A missing output pointer is told apart from an unknown keyword by its status: E_INVALIDARG
    // against E_FAIL. GetCurrentOption below answers E_FAIL for a null output too.
    EXPECT_EQ(m_manager.GetOptionList("Stub", nullptr, &count, 0), E_INVALIDARG);
    EXPECT_EQ(m_manager.GetOptionList("Nope", &options, &count, 0), E_FAIL);
    const WCHAR* name = nullptr;
    EXPECT_EQ(m_manager.GetDisplayName(nullptr, &name), E_INVALIDARG);
    EXPECT_EQ(m_manager.GetDisplayName("Nope", &name), E_FAIL);
    EXPECT_EQ(m_manager.GetCurrentOption("Stub", nullptr), E_FAIL);
    EXPECT_EQ(m_manager.GetFeatureType("Nope"), 0);
    EXPECT_EQ(m_manager.GetInputType("Nope"), 11);
    EXPECT_FALSE(m_manager.IsCustomPaperSize(u"Mine", nullptr));
    // No .cfg file: no emulation, whatever the settings say.
    EXPECT_FALSE(m_manager.IsDevmodeEmulationOn());
}

// Features are made on their first look-up; this manager counts the builds, fails the
// description's "Copies" (which the public model also names) and looks itself up while
// building "Stub".
class CCountingMgr : public CDeviceModelMgr
{
public:
    // Counts attempts, not successes: CreateFeature adds one before it decides whether to fail.
    std::map<std::string, int> builds;
    // Both flags start at the opposite of what the test expects, so it fails if the build never
    // reaches the look-ups.
    bool selfFoundInBuild = true;
    bool otherFoundInBuild = false;

protected:
    std::unique_ptr<CFeature> CreateFeature(const char* keyword, const DxdNodeRef& entry) override
    {
        ++builds[keyword];
        if (std::strcmp(keyword, "Copies") == 0)
            return nullptr;
        if (std::strcmp(keyword, "Stub") == 0) {
            selfFoundInBuild = FindFeature("Stub") != nullptr;
            // This look-up builds "Menu" while "Stub" is still being built, so the manager has to
            // cope with its feature map growing in the middle of a build.
            otherFoundInBuild = FindFeature("Menu") != nullptr;
        }
        return CDeviceModelMgr::CreateFeature(keyword, entry);
    }
};

TEST(CDeviceModelMgr_FeatureMapTest, FeaturesAreMadeOnFirstLookUpWithTheirKeywordsFallBack)
{
    constexpr std::string_view description = "*RegSubKey: FeatureMapTest\r\n"
                                             "*Feature: Stub\r\n{\r\n"
                                             "    *Option: A\r\n    {\r\n    }\r\n}\r\n"
                                             "*Feature: Copies\r\n{\r\n"
                                             "    *Option: One\r\n    {\r\n    }\r\n}\r\n"
                                             "*Feature: Menu\r\n{\r\n"
                                             "    *Option: On\r\n    {\r\n    }\r\n}\r\n";
    QvTest::CModelContext context{QvEmu::EPrintCoreKind::Unidrv, description, kGpd};
    ASSERT_TRUE(context.Ready());
    CCountingMgr manager;
    manager.SetPublicDevmode(context.Devmode());
    manager.SetPrivateDevmode(context.PrivatePart());
    manager.SetDeviceDescription(&context.Description());
    manager.SetCoreHelperUni(context.HelperUni());
    ASSERT_EQ(manager.Initialize(kInitModeUserInterface), S_OK);
    // Initialize alone makes no description feature; the counts start with the first look-up.
    EXPECT_TRUE(manager.builds.empty());

    // A look-up from within a feature's own build finds nothing of it, as before it was stored.
    CFeature* stub = manager.FindFeature("Stub");
    ASSERT_NE(stub, nullptr);
    // The second look-up returns the same object, so pointers that callers got earlier stay good.
    EXPECT_EQ(manager.FindFeature("Stub"), stub);
    EXPECT_FALSE(manager.selfFoundInBuild);
    EXPECT_TRUE(manager.otherFoundInBuild);

    // The description's failed build leaves the keyword to the public model's feature, and is
    // not tried again.
    CFeature* copies = manager.FindFeature("Copies");
    ASSERT_NE(copies, nullptr);
    // Found, yet not a CFeature_PlugIn: the keyword fell through to the public model's feature
    // after the description's build returned null.
    EXPECT_EQ(dynamic_cast<CFeature_PlugIn*>(copies), nullptr);
    EXPECT_EQ(manager.FindFeature("Copies"), copies);
    EXPECT_EQ(manager.FindFeature("Nope"), nullptr);
    // "Menu" is counted from the nested look-up inside the build of "Stub". "Copies" stays at 1
    // after two look-ups, and "Nope", which has no entry, never reached CreateFeature.
    EXPECT_EQ(manager.builds,
              (std::map<std::string, int>{{"Copies", 1}, {"Menu", 1}, {"Stub", 1}}));
}

} // namespace
