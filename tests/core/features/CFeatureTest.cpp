// The feature base: the value search across the models, the customisation of a customised
// edition, the macro-filtered option list.
#include "core/features/CFeature.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/constraints/EvaluateConstraintMacro.h"
#include "core/model/CDeviceModelContainer.h"
#include "core/model/CDeviceModel_public.h"
#include "core/util/HexText.h"
#include "tests/core/model/ModelTestSupport.h"
#include "tests/core/storage/StorageTestSupport.h"

namespace {

using namespace Qvpf;

// A model with one scripted answer for every value read and write; it counts what it is asked.
class CScriptedModel : public CDeviceModel
{
public:
    // `option` is kept as a bare pointer, so the text has to outlive the model; null makes a read
    // leave the caller's pointer alone.
    CScriptedModel(HRESULT status, const char* option) : m_status(status), m_option(option) {}

    HRESULT GetCurrentOption(const char*, const char** option) override
    {
        ++reads;
        // Set whatever the status, so a model that does not answer S_OK still leaves its text with
        // the caller; the case "the last answer stays" depends on it.
        if (m_option != nullptr)
            *option = m_option;
        return m_status;
    }
    HRESULT SetCurrentOption(const PRINT_FEATURE_OPTION* pair, DWORD*) override
    {
        // Counted even when the status refuses the write, so `writes` tells how often the model
        // was asked, not how often it stored something.
        ++writes;
        written = pair->pszOption;
        return m_status;
    }

    int reads = 0;
    int writes = 0;
    std::string written;

private:
    HRESULT m_status;
    const char* m_option;
};

// The models are asked by rising index until one gives S_OK; S_FALSE and errors both pass the
// question on. Without an S_OK the last status is returned: E_FAIL from model 0 and S_FALSE from
// model 1 end as S_FALSE with "m1".
TEST(CFeatureTest, ValueSearchStopsAtTheFirstExactSuccess)
{
    const struct
    {
        const char* name;
        std::vector<std::pair<int32_t, HRESULT>> models; // index, answer
        HRESULT expected;
        const char* option;
        std::vector<int> asked; // reads per model index 0, 1, 2
    } cases[] = {
        {"first wins", {{0, S_OK}, {1, S_OK}, {2, S_OK}}, S_OK, "m0", {1, 0, 0}},
        {"S_FALSE moves on", {{1, S_FALSE}, {2, S_OK}}, S_OK, "m2", {0, 1, 1}},
        {"errors move on", {{0, E_FAIL}, {1, E_INVALIDARG}, {2, S_OK}}, S_OK, "m2", {1, 1, 1}},
        {"the last answer stays", {{0, E_FAIL}, {1, S_FALSE}}, S_FALSE, "m1", {1, 1, 0}},
        {"no model", {}, E_FAIL, "none", {0, 0, 0}},
    };
    // The model's index picks its text, so the option returned names the model that answered.
    static const char* const kOptions[] = {"m0", "m1", "m2"};
    QvTest::CTestModelMgr manager;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CDeviceModelContainer container;
        std::map<int32_t, CScriptedModel*> models;
        for (const auto& [index, status] : c.models) {
            auto model = std::make_unique<CScriptedModel>(status, kOptions[index]);
            // Taken before the move: the container owns the model afterwards, and the counters are
            // read through this pointer while the container lives.
            models[index] = model.get();
            container.SetModel(index, std::move(model));
        }
        CFeature feature(&manager, &container, "Staple", 0, false);
        // A marker that no model returns; finding it again in the case without models shows that
        // the output was left untouched.
        const char* option = "none";
        EXPECT_EQ(feature.GetCurrentOption(&option), c.expected);
        EXPECT_STREQ(option, c.option);
        for (int32_t index = 0; index < 3; ++index) {
            const auto found = models.find(index);
            EXPECT_EQ(found != models.end() ? found->second->reads : 0, c.asked[index]) << index;
        }

        // A write lands only in the first model that takes it.
        DWORD result = 0;
        // Writes follow the same search as reads, so the expected status and the counts per model
        // are reused. In "errors move on" all three models are asked once and only the last
        // accepts.
        EXPECT_EQ(feature.SetCurrentOption("On", &result), c.expected);
        for (const auto& [index, model] : models)
            EXPECT_EQ(model->writes, c.asked[index]) << index;
    }
}

// Features of a customised edition, values kept in memory (TEMPORARY).
constexpr char kCustomized[] =
    "*Feature: PaperSize\n{\n*OEMDataType: TEMPORARY\n*DataType: BYTE\n*InputType: PickOne\n"
    "*CustomizeFlag: NotChange\n*CustomizedDefault: A4\n*DefaultOption: Letter\n"
    "*Option: Letter\n{\n*Value: 1\n}\n*Option: A4\n{\n*Value: 2\n}\n}\n"
    "*Feature: Duplex\n{\n*OEMDataType: TEMPORARY\n*DataType: BYTE\n*InputType: PickOne\n"
    "*CustomizeFlag: DefaultOption\n*DefaultOption: LongEdge\n"
    "*Option: None\n{\n*Value: 1\n}\n*Option: LongEdge\n{\n*Value: 2\n}\n}\n"
    "*Feature: Odd\n{\n*CustomizeFlag: Sometimes\n*Option: A\n{\n}\n}\n"
    "*Feature: Bare\n{\n*CustomizeFlag: DefaultOption\n}\n";

// Each test calls Build before Feature, because the features point to the shared manager and
// container that Build fills. The plug-in model starts without stored settings, so first reads
// give the description's defaults.
class CFeatureCustomizeTest : public testing::Test
{
protected:
    void Build(bool customized, std::string extra = {})
    {
        m_description = QvTest::MakeTextDescription(kCustomized + extra);
        m_manager.description = m_description.get();
        m_manager.customized = customized;
        m_container.CreatePlugInModel(m_description.get(), {}, nullptr);
    }
    std::unique_ptr<CFeature> Feature(const char* keyword)
    {
        return std::make_unique<CFeature>(&m_manager, &m_container, keyword, 0, false);
    }
    static std::string Attribute(CFeature& feature, const char* name, DWORD* typeOut = nullptr,
                                 DWORD* sizeOut = nullptr)
    {
        // 99 is a value the tests do not expect, so a type or size of 0 shows that GetAttribute
        // wrote it.
        DWORD type = 99;
        const BYTE* data = nullptr;
        DWORD size = 99;
        if (feature.GetAttribute(name, &type, &data, &size) != S_OK)
            return "<failed>";
        if (typeOut != nullptr)
            *typeOut = type;
        if (sizeOut != nullptr)
            *sizeOut = size;
        // The bytes are read as text up to the NUL, which suits text attributes only. "<null>" and
        // "<failed>" keep a null pointer and a failed call apart from an empty text.
        return data != nullptr ? reinterpret_cast<const char*>(data) : "<null>";
    }
    static std::string Current(CFeature& feature)
    {
        const char* option = nullptr;
        return feature.GetCurrentOption(&option) == S_OK && option != nullptr ? option : "<failed>";
    }

    QvTest::CTestModelMgr m_manager;
    CDeviceModelContainer m_container;

private:
    std::shared_ptr<CDeviceDescription_PlugIn_bin> m_description;
};

TEST_F(CFeatureCustomizeTest, OutsideACustomisedEditionNothingIsLocked)
{
    // The description is the one the locked test uses; only the manager's answer differs.
    // PaperSize's NotChange therefore reads as "None", and its default is Letter instead of the
    // customised A4.
    Build(false);
    auto paper = Feature("PaperSize");
    EXPECT_EQ(Attribute(*paper, "*CustomizeFlag:"), "None");
    EXPECT_EQ(Attribute(*paper, "DefaultOption"), "Letter");
    DWORD result = 0;
    EXPECT_EQ(paper->SetCurrentOption("Letter", &result), S_OK);
    EXPECT_EQ(Current(*paper), "Letter");
}

TEST_F(CFeatureCustomizeTest, ALockedFeatureKeepsItsCustomisedDefault)
{
    Build(true);
    auto paper = Feature("PaperSize");
    EXPECT_EQ(Attribute(*paper, "*CustomizeFlag:"), "NotChange");
    EXPECT_EQ(Attribute(*paper, "DefaultOption"), "A4");
    EXPECT_EQ(Attribute(*paper, "*FactoryDefault:"), "Letter");
    EXPECT_EQ(Current(*paper), "A4"); // whatever is stored

    DWORD result = 0;
    // S_FALSE means refused without an error. Writing A4, the customised default itself, is
    // accepted further down, since it does not change the locked value.
    EXPECT_EQ(paper->SetCurrentOption("Letter", &result), S_FALSE);
    const char* stored = nullptr;
    // Read from the model directly, because the feature reports A4 for a locked value and would
    // hide what is stored.
    ASSERT_EQ(m_container.GetModel(0)->GetCurrentOption("PaperSize", &stored), S_OK);
    EXPECT_STREQ(stored, "Letter"); // the description's default: nothing was stored
    EXPECT_EQ(paper->SetCurrentOption("A4", &result), S_OK);
    ASSERT_EQ(m_container.GetModel(0)->GetCurrentOption("PaperSize", &stored), S_OK);
    EXPECT_STREQ(stored, "A4");

    // The lock also covers the other two ways to write, but they report it differently: S_FALSE
    // for option pairs, E_FAIL for raw bytes.
    const PRINT_FEATURE_OPTION pairs[] = {{"PaperSize", "Letter"}};
    DWORD written = 0;
    EXPECT_EQ(paper->SetCurrentOptionEx(nullptr, 0, FALSE, pairs, 1, &written, &result), S_FALSE);
    const BYTE bytes[] = {1};
    EXPECT_EQ(paper->SetCurrentOptionBytes(bytes, 1), E_FAIL);
}

TEST_F(CFeatureCustomizeTest, CustomisedDefaultsWithoutALock)
{
    // Scrambled at run time, so that the description holds the same form of text that the feature
    // has to turn back into "1234".
    const std::string secret = ScrambleToBase64("1234");
    ASSERT_FALSE(secret.empty());
    Build(true, "*Feature: Pin\n{\n*CustomizeFlag: DefaultOption\n*Security: Encrypt\n"
                "*CustomizedDefault: " +
                    secret + "\n}\n");

    // No *CustomizedDefault: the feature's own DefaultOption, the same as *FactoryDefault:.
    auto duplex = Feature("Duplex");
    EXPECT_EQ(Attribute(*duplex, "DefaultOption"), "LongEdge");
    EXPECT_EQ(Attribute(*duplex, "*FactoryDefault:"), "LongEdge");
    DWORD result = 0;
    EXPECT_EQ(duplex->SetCurrentOption("None", &result), S_OK);
    EXPECT_EQ(Current(*duplex), "None");

    // Encrypted: plain text, with the size of the stored text.
    auto pin = Feature("Pin");
    DWORD size = 0;
    EXPECT_EQ(Attribute(*pin, "DefaultOption", nullptr, &size), "1234");
    // The size counts the scrambled text and its NUL, so it must not be taken as the length of the
    // plain text returned.
    EXPECT_EQ(size, secret.size() + 1);

    // Neither a customised default nor a default of its own.
    auto bare = Feature("Bare");
    DWORD type = 99;
    // An empty text, not a null pointer: a null would come back from the helper as "<null>".
    EXPECT_EQ(Attribute(*bare, "DefaultOption", &type, &size), "");
    EXPECT_EQ(type, 0u);
    EXPECT_EQ(size, 0u);

    // A flag text of another kind customises nothing.
    auto odd = Feature("Odd");
    EXPECT_EQ(odd->CustomizeInfo().state.Flags(), 0u);
    EXPECT_EQ(Attribute(*odd, "*CustomizeFlag:"), "Sometimes");
    // Odd has no *DefaultOption, so its only option, A, is given as the default. Bare above has no
    // option either and gets an empty text.
    EXPECT_EQ(Attribute(*odd, "DefaultOption"), "A");
}

// The engine's evaluation, counted.
int g_evaluations = 0;

// Hands the work on to the real evaluation, so the filtering under test is unchanged and only the
// number of calls is added.
bool CountedMacroEvaluation(const CDeviceDescription_PlugIn* description, IDeviceModelMgr* manager,
                            const std::string& macro, const std::string& feature,
                            std::vector<std::string>& values)
{
    ++g_evaluations;
    return EvaluateConstraintMacro(description, manager, macro, feature, values);
}

TEST_F(CFeatureCustomizeTest, OptionListsAreFilteredByTheFeaturesMacro)
{
    // LIST(A4, Tabloid) meets the options Letter and A4, and only A4 is in both. Duplex has no
    // option called Nothing, so its list comes out empty.
    Build(false, "*Macro: CM_PaperSize\n{\n*Return: LIST(A4, Tabloid)\n}\n"
                 "*Macro: CM_Duplex\n{\n*Return: Nothing\n}\n");
    g_evaluations = 0;
    // The evaluator is set for more than this fixture, so it is put back with nullptr near the end
    // of the test.
    QvTest::SetConstraintMacroEvaluator(CountedMacroEvaluation);

    auto paper = Feature("PaperSize");
    const char* const* names = nullptr;
    DWORD count = 0;
    ASSERT_EQ(paper->GetOptions(&names, &count), S_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(names[0], "A4");
    ASSERT_EQ(paper->GetOptions(&names, &count), S_OK); // cached
    EXPECT_EQ(g_evaluations, 1);

    // An empty list is evaluated anew at every call.
    auto duplex = Feature("Duplex");
    ASSERT_EQ(duplex->GetOptions(&names, &count), S_OK);
    EXPECT_EQ(count, 0u);
    ASSERT_EQ(duplex->GetOptions(&names, &count), S_OK);
    // One evaluation for PaperSize, whose second call used the cache, and two for Duplex: 1 + 2 =
    // 3.
    EXPECT_EQ(g_evaluations, 3);

    // No macro: every option, in the model's order.
    auto odd = Feature("Odd");
    ASSERT_EQ(odd->GetOptions(&names, &count), S_OK);
    ASSERT_EQ(count, 1u);
    EXPECT_STREQ(names[0], "A");

    std::vector<const char*> options = {"Letter", "A4", "A5"};
    // The caller's vector is shortened in place by the same macro: Letter and A5 are not in its
    // list and go, A4 stays.
    EXPECT_EQ(paper->RemoveForbiddenOptions("PaperSize", options), S_OK);
    EXPECT_EQ(options, (std::vector<const char*>{options[0]}));
    EXPECT_STREQ(options[0], "A4");
    QvTest::SetConstraintMacroEvaluator(nullptr);

    // A feature the description does not have can still be constructed; the failure only shows
    // when its options are asked for.
    EXPECT_EQ(Feature("NoSuchFeature")->GetOptions(&names, &count), E_FAIL);
}

TEST_F(CFeatureCustomizeTest, DevmodeFieldsAndTheUpdateFlag)
{
    Build(false);
    DEVMODEW devmode{};
    // Bits 31 and 8 are set. The calls below pass null and 0 for a DEVMODE, so the answers come
    // from the public model made over this one.
    devmode.dmFields = 0x80000100;
    m_container.CreatePublicModel(&devmode);
    // The last argument is true here, where the other tests pass false; NeedOptionUpdate reads as
    // 1 below.
    CFeature feature(&m_manager, &m_container, "Duplex", 0, true);
    EXPECT_TRUE(feature.IsDevmodeFieldSet(nullptr, 0, 0x100));
    EXPECT_TRUE(feature.IsDevmodeFieldSet(nullptr, 0, 0x80000000));
    EXPECT_FALSE(feature.IsDevmodeFieldSet(nullptr, 0, 0x1));

    DWORD type = 0;
    const BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_EQ(feature.GetAttribute("NeedOptionUpdate", &type, &data, &size), S_OK);
    EXPECT_EQ(type, DWORD{kADT_BOOL});
    // The flag is a single byte, not a four-byte BOOL, so a reader must not fetch more than
    // data[0].
    EXPECT_EQ(size, 1u);
    EXPECT_EQ(data[0], 1);
}

} // namespace
