// The data manager: the PostScript memory rule, picture attributes and forwarding.
#include "core/datamgr/CDataMgr.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "core/constraints/CConstraintAction.h"
#include "core/interfaces/ICstHandler.h"
#include "tests/support/MacroOnlyCstHandler.h"
#include "tests/core/model/ModelTestSupport.h"

namespace {

using namespace Qvpf;
using Strings = std::vector<std::string>;

// Counts what reaches the device model manager and answers attribute lists the test sets.
class CRecordingMgr : public QvTest::CTestModelMgr
{
public:
    // Entries are "keyword=option" texts in order of arrival, whichever of the three overridden
    // setters brought them. A test can therefore show that a value was forwarded and, by an empty
    // list, that it was not.
    std::vector<std::string> setCalls;
    std::map<std::string, Strings> featureAttributes; // "feature/attribute"
    std::map<std::string, Strings> optionAttributes;  // "feature/option/attribute"

    HRESULT SetCurrentOption(const char* keyword, const char* option, DWORD*) override
    {
        setCalls.push_back(std::string(keyword) + "=" + option);
        return S_OK;
    }
    HRESULT SetCurrentOptionString(const std::string& keyword, const std::string& option) override
    {
        setCalls.push_back(keyword + "=" + option);
        return S_OK;
    }
    // Flattens the array to one entry per pair, so a forwarded call with two pairs would leave two
    // entries. The output parameters are left unwritten.
    HRESULT SetCurrentOptionEx(DEVMODEW*, DWORD, BOOL, const PRINT_FEATURE_OPTION* pairs,
                               DWORD count, DWORD*, DWORD*) override
    {
        for (DWORD i = 0; i < count; ++i)
            setCalls.push_back(std::string(pairs[i].pszFeature) + "=" + pairs[i].pszOption);
        return S_OK;
    }
    HRESULT GetFeatureAttribute(const std::string& keyword, const std::string& attribute,
                                Strings& values) override
    {
        return Answer(featureAttributes, keyword + "/" + attribute, values);
    }
    HRESULT GetOptionAttribute(const std::string& keyword, const std::string& option,
                               const std::string& attribute, Strings& values) override
    {
        return Answer(optionAttributes, keyword + "/" + option + "/" + attribute, values);
    }

private:
    // Appends to the caller's list instead of replacing it, and leaves the list alone when the key
    // is not set. The picture attribute test depends on both, because it starts each case with an
    // entry already in the list.
    static HRESULT Answer(const std::map<std::string, Strings>& answers, const std::string& key,
                          Strings& values)
    {
        const auto found = answers.find(key);
        if (found == answers.end())
            return E_FAIL;
        values.insert(values.end(), found->second.begin(), found->second.end());
        return S_OK;
    }
};

// Copies by the view's length, so zero bytes inside the text are kept and can be compared with a
// raw buffer.
std::vector<BYTE> Bytes(std::string_view text)
{
    return {text.begin(), text.end()};
}

class CDataMgrTest : public testing::Test
{
protected:
    // The context must be ready before its core is asked for the helper. Clearing the call log
    // comes last, so that UiCalls() counts only what the test body causes. A failed ASSERT here
    // keeps the body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_context.Ready());
        m_ui = m_context.Core().HelperUI2();
        ASSERT_NE(m_ui, nullptr);
        m_data.SetDeviceModelMgr(&m_manager);
        m_data.SetCoreUIHelper(m_ui.get(), &m_object);
        m_context.Core().ClearCalls();
    }

    // Filters the core's whole log on every call, so the counts add up over a test: after three
    // memory settings the size stays 3 until the next UISetOptions call.
    std::vector<QvEmu::CPrintCoreCall> UiCalls()
    {
        std::vector<QvEmu::CPrintCoreCall> calls;
        for (const QvEmu::CPrintCoreCall& call : m_context.Core().Calls())
            if (call.method == QvEmu::EPrintCoreMethod::UISetOptions)
                calls.push_back(call);
        return calls;
    }

    // Members are destroyed in reverse order. The data manager goes first, then the manager,
    // object and helper whose addresses it was given, and the context that supplied the core goes
    // last. Keep this order when adding members.
    QvTest::CModelContext m_context{QvSample::ESampleCore::PostScript};
    QvEmu::ComOwner<IPrintCoreUI2> m_ui;
    OEMUIOBJ m_object{sizeof(OEMUIOBJ), nullptr};
    CRecordingMgr m_manager;
    CDataMgr m_data;
};

TEST_F(CDataMgrTest, UsedPSMemoryGoesToTheCoreAsOneSetOptionsCall)
{
    // The starting value differs from the expected one, so the next check proves that the call
    // wrote the result.
    DWORD result = 99;
    ASSERT_EQ(m_data.SetCurrentOption("UsedPSMemory", "1024", &result), S_OK);
    EXPECT_EQ(result, static_cast<DWORD>(SETOPTIONS_RESULT_NO_CONFLICT));
    const auto calls = UiCalls();
    ASSERT_EQ(calls.size(), 1u);
    // In the buffer check below the literal is split after the first zero because "\01024" in one
    // piece would be read as the octal escape \010 followed by "24". The length is given because a
    // view made from a plain pointer would end at the first zero.
    EXPECT_EQ(calls[0].flags, static_cast<DWORD>(SETOPTIONS_FLAG_KEEP_CONFLICT));
    // "%PSMemory", zero, the value, zero, and the list's closing zero: 16 bytes.
    EXPECT_EQ(calls[0].buffer, Bytes(std::string_view("%PSMemory\0"
                                                      "1024\0\0",
                                                      16)));
    EXPECT_EQ(calls[0].arguments, (Strings{"%PSMemory", "1024"}));
    // The memory value is diverted, not copied: the device model manager must not see it as well.
    EXPECT_TRUE(m_manager.setCalls.empty());
}

// Sends the keyword through the array, pair and string setters in turn and expects one core call
// from each.
TEST_F(CDataMgrTest, EveryUsedPSMemorySetterTakesOnlyTheFirstPair)
{
    const PRINT_FEATURE_OPTION pairs[] = {{"UsedPSMemory", "2048"}, {"Duplex", "None"}};
    DWORD written = 77;
    DWORD result = 0;
    ASSERT_EQ(m_data.SetCurrentOptionEx(nullptr, 0, TRUE, pairs, 2, &written, &result), S_OK);
    // The output keeps its starting 77, so this path does not report a written size.
    EXPECT_EQ(written, 77u);
    ASSERT_EQ(m_data.SetCurrentOptionPair(&pairs[0], &result), S_OK);
    ASSERT_EQ(m_data.SetCurrentOptionString("UsedPSMemory", "4096"), S_OK);
    const auto calls = UiCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].arguments, (Strings{"%PSMemory", "2048"}));
    EXPECT_EQ(calls[1].arguments, (Strings{"%PSMemory", "2048"}));
    EXPECT_EQ(calls[2].arguments, (Strings{"%PSMemory", "4096"}));
    // Had the rest of the array been forwarded, "Duplex=None" would be listed here. The second
    // pair is dropped although the count passed was 2.
    EXPECT_TRUE(m_manager.setCalls.empty());

    // Another letter case is an ordinary feature.
    ASSERT_EQ(m_data.SetCurrentOption("usedPSMemory", "1", &result), S_OK);
    EXPECT_EQ(m_manager.setCalls, (Strings{"usedPSMemory=1"}));
    // The count stays at 3, so the ordinary feature caused no UISetOptions call.
    EXPECT_EQ(UiCalls().size(), 3u);
}

// The whole list has to fit 64 bytes: 9 for "%PSMemory", 1 for its zero, 52 for the value and 2
// closing zeros make exactly 64. A value of 53 characters would need 65 and is refused.
TEST_F(CDataMgrTest, PSMemoryValueMustFitTheListBuffer)
{
    DWORD result = 0;
    const std::string longest(52, '9');
    ASSERT_EQ(m_data.FormatPSMemory(longest, &result), S_OK);
    ASSERT_EQ(UiCalls().size(), 1u);
    EXPECT_EQ(UiCalls()[0].buffer.size(), 64u);
    EXPECT_EQ(m_data.FormatPSMemory(longest + "9", &result), E_INVALIDARG);
    // The same limit holds through the public setter, here with 54 characters, and its error comes
    // back unchanged.
    EXPECT_EQ(m_data.SetCurrentOption("UsedPSMemory", (longest + "99").c_str(), &result),
              E_INVALIDARG);
    // Still one call: a value that is too long is refused before anything reaches the core.
    EXPECT_EQ(UiCalls().size(), 1u);

    // The value "1" would fit, so the failure comes from the core helper that was never set.
    CDataMgr withoutHelper;
    EXPECT_EQ(withoutHelper.FormatPSMemory("1", &result), E_FAIL);
}

// Answers a single macro name and returns false for others. The answer is appended as text, which
// is how it ends up as the second of the two picture values.
bool IconMacro(const CDeviceDescription_PlugIn*, IDeviceModelMgr*, const std::string& macro,
               const std::string&, Strings& values)
{
    if (macro != "@CM_Icon")
        return false;
    values.push_back("77");
    return true;
}

// Option attributes carry resource and identifier in one value joined by "=", while feature
// attributes carry them as separate values. Both forms must come out as two entries, with a macro
// in the second part evaluated.
TEST_F(CDataMgrTest, PictureAttributesResolveToResourceAndIdentifier)
{
    // The evaluator is installed outside the fixture, so it would stay for later tests if the last
    // line did not remove it. The loop uses only EXPECT checks, so a failing case does not skip
    // that line.
    QvTest::SetConstraintMacroEvaluator(&IconMacro);
    // Split at "=", this gives "QVRes.dll" and the macro, which becomes "77". The next entry has
    // no "=", so its whole text serves as both parts, and the one after fails because it holds two
    // values.
    m_manager.optionAttributes["Staple/On/*Icon:"] = {"QVRes.dll=@CM_Icon"};
    m_manager.optionAttributes["Staple/Off/*Icon:"] = {"plain"};
    m_manager.optionAttributes["Staple/Two/*Icon:"] = {"a=1", "b=2"};
    // The same macro under an attribute that is not a picture must come back as plain text,
    // unevaluated.
    m_manager.optionAttributes["Staple/On/*Note:"] = {"@CM_Icon"};
    m_manager.featureAttributes["Staple/*Bitmap:"] = {"QVRes.dll", "@CM_Icon", "dropped"};
    m_manager.featureAttributes["Staple/*Note:"] = {"@CM_Icon"};

    const struct
    {
        const char* option; // null: a feature attribute
        const char* attribute;
        HRESULT status;
        Strings appended;
    } cases[] = {
        {"On", "*Icon:", S_OK, {"QVRes.dll", "77"}},
        {"Off", "*Icon:", S_OK, {"plain", "plain"}},
        {"Two", "*Icon:", E_FAIL, {}},
        {"Gone", "*Icon:", E_FAIL, {}},
        {"On", "*Note:", S_OK, {"@CM_Icon"}},
        {nullptr, "*Bitmap:", S_OK, {"QVRes.dll", "77"}},
        {nullptr, "*Note:", S_OK, {"@CM_Icon"}},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.attribute + std::string(test.option ? test.option : ""));
        // The entry put in first shows that results are appended, and that the failing cases leave
        // the list as it was.
        Strings values{"kept"};
        const HRESULT status =
            test.option != nullptr
                ? m_data.GetOptionAttribute("Staple", test.option, test.attribute, values)
                : m_data.GetFeatureAttribute("Staple", test.attribute, values);
        EXPECT_EQ(status, test.status);
        Strings expected{"kept"};
        expected.insert(expected.end(), test.appended.begin(), test.appended.end());
        EXPECT_EQ(values, expected);
    }
    QvTest::SetConstraintMacroEvaluator(nullptr);
}

// Answers only macros; the data manager asks nothing else of it here.
class CMacroHandler : public QvTest::CMacroOnlyCstHandler
{
public:
    std::vector<std::string> asked;
    // Returns true to report the macro as evaluated and keeps its name, so the test can check
    // exactly what was asked.
    bool EvaluateMacro(const std::string& macro, const std::string&, Strings& options) override
    {
        asked.push_back(macro);
        options.push_back("FromHandler");
        return true;
    }
};

// No evaluator is installed here, so the answer can come only from the handler. It is asked once,
// with the part after "=" and not the whole attribute value.
TEST_F(CDataMgrTest, PictureMacrosGoToTheConstraintHandlerWhenSet)
{
    CMacroHandler handler;
    m_data.SetCstHandler(&handler);
    m_manager.optionAttributes["Staple/On/*Icon:"] = {"QVRes.dll=@CM_Icon"};
    Strings values;
    ASSERT_EQ(m_data.GetOptionAttribute("Staple", "On", "*Icon:", values), S_OK);
    EXPECT_EQ(values, (Strings{"QVRes.dll", "FromHandler"}));
    EXPECT_EQ(handler.asked, (Strings{"@CM_Icon"}));
}

// Uses a bare data manager without the fixture, so neither a device model manager, a layout nor a
// resource handler is set. Each query must then fail in the form its return type allows instead of
// using a null pointer.
TEST(CDataMgrUnsetTest, MissingServicesAnswerFailure)
{
    CDataMgr data;
    std::string option = "x";
    EXPECT_EQ(data.GetSetting("PaperSize", option), E_FAIL);
    DWORD result = 0;
    EXPECT_EQ(data.SetCurrentOption("PaperSize", "A4", &result), E_FAIL);
    std::list<std::string> tabs;
    EXPECT_FALSE(data.EnumTabs("DOCPROP", tabs));
    std::u16string text;
    EXPECT_FALSE(data.LoadStringFromDlls(u"QVRes.dll", 1000, text));
    EXPECT_EQ(data.GetDeviceModelMgr(), nullptr);
    // This query has no status to return, so 11 is the value a caller gets when no manager is set.
    EXPECT_EQ(data.GetInputType("PaperSize"), 11);
}

} // namespace
