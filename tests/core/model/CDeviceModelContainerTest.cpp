// The model container: creation by index, the core kind of model 1, re-binding; the base model's
// answers.
#include "core/model/CDeviceModelContainer.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "core/model/CDeviceModel_GpdPpd.h"
#include "core/model/CDeviceModel_public.h"
#include "tests/core/model/ModelTestSupport.h"

namespace {

using namespace Qvpf;
using QvEmu::EPrintCoreKind;

// ColorMode with COLOR belongs to this GPD text, and ColorModel with CMYK to the PPD text below.
// No feature or option name is shared, so an answer tells which core gave it.
constexpr char kGpd[] = "*Feature: ColorMode\n{\n*DefaultOption: COLOR\n*Option: COLOR\n{\n}\n"
                        "*Option: MONO\n{\n}\n}\n";
constexpr char kPpd[] = "*PPD-Adobe: \"4.3\"\n*OpenUI *ColorModel/Color: PickOne\n"
                        "*DefaultColorModel: CMYK\n*ColorModel CMYK/Color: \"\"\n"
                        "*ColorModel Gray/Gray: \"\"\n*CloseUI: *ColorModel\n";

// Two independent cores with a DEVMODE and a helper each. Members are destroyed in reverse order,
// so the helpers are released before the DEVMODE buffers and the cores they were made from.
struct CCores
{
    std::shared_ptr<QvEmu::CPrintCore> unidrv;
    std::shared_ptr<QvEmu::CPrintCore> postScript;
    std::vector<BYTE> unidrvDevmode;
    std::vector<BYTE> postScriptDevmode;
    QvEmu::ComOwner<IPrintCoreHelperUni> uni;
    QvEmu::ComOwner<IPrintCoreHelperPS> ps;

    // Each helper gets a raw pointer into its DEVMODE vector. The vectors are members for that
    // reason and must not be resized once the helpers exist, because a reallocation would move the
    // buffer.
    CCores()
    {
        std::string error;
        unidrv = QvEmu::CPrintCore::FromText(EPrintCoreKind::Unidrv, kGpd, error);
        postScript = QvEmu::CPrintCore::FromText(EPrintCoreKind::PostScript, kPpd, error);
        unidrvDevmode = unidrv->DefaultDevmode(0);
        postScriptDevmode = postScript->DefaultDevmode(0);
        uni = unidrv->HelperUni(reinterpret_cast<DEVMODEW*>(unidrvDevmode.data()),
                                static_cast<DWORD>(unidrvDevmode.size()));
        ps = postScript->HelperPS(reinterpret_cast<DEVMODEW*>(postScriptDevmode.data()),
                                  static_cast<DWORD>(postScriptDevmode.size()));
    }
};

// Model 1 can be built for either core. Whichever helper arrives first decides, and later calls
// for the other kind are ignored.
TEST(CDeviceModelContainerTest, ModelOneKeepsTheFirstCoreAndItsKind)
{
    CCores cores;
    CDeviceModelContainer container;
    EXPECT_FALSE(container.IsUnidrvCore());
    // The PostScript helper comes first on purpose: the CreateGpdModel call after it finds index 1
    // taken and changes neither the model nor the kind.
    container.CreatePpdModel(cores.ps.get());
    container.CreateGpdModel(cores.uni.get());
    ASSERT_NE(dynamic_cast<CDeviceModel_Ppd*>(container.GetModel(kCoreDriverModel)), nullptr);
    EXPECT_FALSE(container.IsUnidrvCore());

    // A Unidrv helper does not replace the PPD model's helper.
    container.SetCoreHelperUni(cores.uni.get());
    const char* option = nullptr;
    ASSERT_EQ(container.GetModel(kCoreDriverModel)->GetCurrentOption("ColorModel", &option), S_OK);
    EXPECT_STREQ(option, "CMYK");
    // An empty call log shows that the Unidrv helper was not used behind the PPD model's back.
    EXPECT_TRUE(cores.unidrv->Calls().empty());

    // A fresh container needs no CreateGpdModel: setting the Unidrv helper creates model 1 and
    // fixes the kind in one step.
    CDeviceModelContainer unidrv;
    unidrv.SetCoreHelperUni(cores.uni.get());
    EXPECT_TRUE(unidrv.IsUnidrvCore());
    ASSERT_NE(dynamic_cast<CDeviceModel_Gpd*>(unidrv.GetModel(kCoreDriverModel)), nullptr);
    // Deleting the models leaves the kind.
    unidrv.DeleteAllModels();
    EXPECT_EQ(unidrv.GetModel(kCoreDriverModel), nullptr);
    EXPECT_TRUE(unidrv.IsUnidrvCore());
}

TEST(CDeviceModelContainerTest, IndexesHoldOneModelEach)
{
    // The copy counts 1 and 2 mark the two DEVMODEs, so the text read later tells which one the
    // model is bound to.
    DEVMODEW first{};
    DEVMODEW second{};
    first.dmCopies = 1;
    second.dmCopies = 2;
    CDeviceModelContainer container;
    EXPECT_EQ(container.GetModel(5), nullptr);
    container.SetPublicDevmode(&first); // creates model 2
    CDeviceModel* model = container.GetModel(kPublicModel);
    ASSERT_NE(model, nullptr);
    // Index 2 is already filled, so the model offered here is dropped and the first pointer stays
    // valid for callers that hold it.
    container.SetModel(kPublicModel, std::make_unique<CDeviceModel_public>(&second));
    EXPECT_EQ(container.GetModel(kPublicModel), model);
    container.SetPublicDevmode(&second); // re-binds the same model
    EXPECT_EQ(container.GetModel(kPublicModel), model);
    const char* option = nullptr;
    // The text "2" comes from second.dmCopies, which proves that the existing object was re-bound
    // and not just kept.
    ASSERT_EQ(model->GetCurrentOption("Copies", &option), S_OK);
    EXPECT_STREQ(option, "2");

    // No description: the error leaves the container as it was.
    EXPECT_THROW(container.CreatePlugInModel(nullptr, {}, nullptr), std::invalid_argument);
    EXPECT_EQ(container.GetModel(kDescriptionModel), nullptr);
    container.SetPrivateDevmode({}); // no model 0: nothing
}

TEST(CDeviceModelContainerTest, BaseModelAnswersSucceedWithoutWritingOrFail)
{
    // The outputs start with marker values, "kept" and 7, so a base method that wrote to them
    // would show. S_OK from the base class therefore does not mean that an output was filled.
    CDeviceModel model;
    const char* option = "kept";
    const char* const* names = nullptr;
    DWORD count = 7;
    const PRINT_FEATURE_OPTION pair{"Copies", "2"};
    DWORD result = 7;
    DWORD type = 7;
    const BYTE* data = nullptr;
    DWORD size = 7;
    EXPECT_EQ(model.GetCurrentOption("Copies", &option), S_OK);
    EXPECT_STREQ(option, "kept");
    EXPECT_EQ(model.GetOptionNames("Copies", &names, &count), S_OK);
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(model.SetCurrentOption(&pair, &result), S_OK);
    EXPECT_EQ(result, 7u);
    EXPECT_EQ(model.GetFeatureAttributeByName("Copies", "DisplayName", &type, &data, &size), S_OK);
    EXPECT_EQ(size, 7u);
    // Readers, font names and saving have no neutral answer in the base class, so they report
    // failure where the option calls above succeed.
    EXPECT_EQ(model.GetAttributeReader("*Feature:", nullptr), E_FAIL);
    EXPECT_EQ(model.GetDeviceFontNames(&names, &count), E_FAIL);
    EXPECT_FALSE(model.SaveSettings(nullptr, 0));
    EXPECT_EQ(model.GetStoredValueState(0, "Copies"), kValueNotStored);
}

} // namespace
