// The features that follow the paper size, built over a small description whose values they
// keep, with a scripted manager that stands in for `PaperSize` and the other features.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "core/features/CFeature.h"
#include "core/util/TextConvert.h"
#include "tests/core/model/PaperTestManager.h"

namespace QvTest {

// The own values of the derived features; everything they ask of other features goes to the
// scripted manager.
inline constexpr char kDerivedPaperDescription[] =
    "*Feature: OutputPaperSize\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(32)\n*DMOrder: 1\n"
    "*DefaultOption: SameAsPaperSize\n}\n"
    "*Feature: MarginsEntry1_PaperSize\n{\n*OEMDataType: OEMDM_MUST\n*DataType: DWORD\n"
    "*DMOrder: 2\n*DefaultOption: 0\n}\n"
    "*Feature: MarginsEntry2_PaperSize\n{\n*OEMDataType: OEMDM_MUST\n*DataType: DWORD\n"
    "*DMOrder: 3\n*DefaultOption: 0\n}\n"
    "*Feature: CustomPageWidth\n{\n*OEMDataType: OEMDM_MUST\n*DataType: DWORD\n*DMOrder: 4\n"
    "*InputType: Integer\n*MinValue: 900\n*MaxValue: 2970\n*DefaultOption: 2100\n}\n"
    "*Feature: CustomPageLength\n{\n*OEMDataType: OEMDM_MUST\n*DataType: DWORD\n*DMOrder: 5\n"
    "*InputType: Integer\n*MinValue: 1270\n*MaxValue: 4318\n*DefaultOption: 2970\n}\n"
    "*Feature: SPPaperSize\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*DMOrder: 6\n"
    "*InputType: PickOne\n*DefaultOption: A4\n"
    "*Option: A4\n{\n*Value: 1\n*rcNameID: \"Cover A4\"\n}\n"
    "*Option: SpecifySize\n{\n*Value: 2\n}\n}\n"
    "*Feature: SPPaperSize2nd\n{\n*OEMDataType: OEMDM_MUST\n*DataType: BYTE\n*DMOrder: 7\n"
    "*InputType: PickOne\n*DefaultOption: A4\n"
    "*Option: A4\n{\n*Value: 1\n}\n*Option: SpecifySize\n{\n*Value: 2\n}\n}\n"
    "*Feature: BodyPaperSize\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(32)\n*DMOrder: 8\n"
    "*DefaultOption: A4\n}\n"
    "*Feature: CoverPaperSize\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(32)\n*DMOrder: 9\n"
    "*DefaultOption: A3\n}\n"
    "*Feature: FinishingSize\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(32)\n*DMOrder: 10\n"
    "*DefaultOption: A4\n}\n"
    "*Feature: wmPreviewPaperSize\n{\n*OEMDataType: OEMDM_MUST\n*DataType: STR(32)\n"
    "*DMOrder: 11\n*DefaultOption: A4\n}\n";

// The core driver's description holds nothing but ColorMode. It has no PaperSize, so the paper
// data in these tests comes from the scripted manager and not from the core.
inline constexpr char kDerivedPaperGpd[] =
    "*GPDSpecVersion: \"1.0\"\n*Feature: ColorMode\n{\n*Name: \"Color\"\n*DefaultOption: COLOR\n"
    "*Option: COLOR\n{\n*Name: \"Color\"\n}\n}\n";

// Each test gets a fresh context and manager. A test scripts the manager, builds a feature with
// Make and questions it through the static helpers, which turn a failure into the text "<failed>"
// so that a comparison shows it.
class CDerivedPaperFixture : public ::testing::Test
{
protected:
    CDerivedPaperFixture()
        : m_context(std::make_unique<CModelContext>(QvEmu::EPrintCoreKind::Unidrv,
                                                    kDerivedPaperDescription, kDerivedPaperGpd))
    {
        // The manager holds a plain pointer into m_context, so the context must live at least as
        // long as the manager.
        manager.description = &m_context->Description();
        // The custom-size limits, tenths of a millimetre.
        manager.featureAttributes["CustomPageLength/*MaxValue:"] = {"4318"};
        // The four limits repeat the *MinValue: and *MaxValue: entries of
        // kDerivedPaperDescription, so change both together. Widths run from 90 to 297 mm and
        // lengths from 127 to 431.8 mm.
        manager.featureAttributes["CustomPageLength/*MinValue:"] = {"1270"};
        manager.featureAttributes["CustomPageWidth/*MaxValue:"] = {"2970"};
        manager.featureAttributes["CustomPageWidth/*MinValue:"] = {"900"};
    }

    // The feature of the class over the description's entry of the keyword.
    template <class Feature>
    std::unique_ptr<Feature> Make(const char* keyword)
    {
        // Looks through the *Feature: entries for the one whose value is the keyword. The feature
        // is given pointers to the fixture's manager and container, so it must not outlive the
        // fixture; a local in the test body ends in time.
        std::vector<Qvpf::DxdNodeRef> entries;
        EXPECT_TRUE(SUCCEEDED(m_context->Description().FindNodes(nullptr, "*Feature:", entries)));
        for (const Qvpf::DxdNodeRef& entry : entries) {
            const char* name = m_context->Description().GetNodeValue(&entry);
            // The null check comes first because a std::string can't be built from a null pointer.
            if (name != nullptr && std::string(name) == keyword)
                return std::make_unique<Feature>(&manager, &m_context->Container(), name, entry);
        }
        // ADD_FAILURE records the failure but does not leave the function, so a null pointer is
        // returned. Tests should assert on it before they use the feature.
        ADD_FAILURE() << "no entry " << keyword;
        return nullptr;
    }

    static std::vector<std::string> Options(Qvpf::CFeature& feature)
    {
        const char* const* names = nullptr;
        DWORD count = 0;
        // Anything but S_OK counts as failure. A successful answer with no options gives an empty
        // vector, so the two cases stay distinct.
        if (feature.GetOptions(&names, &count) != S_OK)
            return {"<failed>"};
        // Copies the strings, so the result no longer depends on the array the feature handed out.
        return std::vector<std::string>(names, names + count);
    }
    static std::string Current(Qvpf::CFeature& feature)
    {
        const char* option = nullptr;
        return feature.GetCurrentOption(&option) == S_OK && option != nullptr ? option : "<failed>";
    }
    static std::string Default(Qvpf::CFeature& feature)
    {
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        // The default is read as an attribute of the feature. TypedText turns it into text by the
        // type reported with it.
        if (feature.GetAttribute("DefaultOption", &type, &data, &size) != S_OK)
            return "<failed>";
        return TypedText(type, data, size);
    }
    // "PaperDimension" as "w x l"; "<failed>" when it cannot be read.
    static std::string Dimension(Qvpf::CFeature& feature, const char* option)
    {
        DWORD type = 0;
        const BYTE* data = nullptr;
        DWORD size = 0;
        // Type and length must both fit before the copy: two int32_t values take 8 bytes, and a
        // shorter value would be read past its end.
        if (feature.GetOptionAttribute(option, "PaperDimension", &type, &data, &size, 0) != S_OK ||
            type != kADT_SIZE || size != 8)
            return "<failed>";
        int32_t values[2] = {};
        std::memcpy(values, data, sizeof(values));
        return std::to_string(values[0]) + " x " + std::to_string(values[1]);
    }
    // The text the own description model keeps for the feature.
    std::string Stored(const char* keyword)
    {
        const char* text = nullptr;
        return m_context->Model(Qvpf::kDescriptionModel).GetCurrentOption(keyword, &text) == S_OK &&
                       text != nullptr
                   ? text
                   : "<none>";
    }
    void Store(Qvpf::CFeature& feature, const char* option)
    {
        DWORD result = 0;
        // ASSERT_EQ returns only from this helper, which must be void for that. After a failed
        // store the test is marked as failed but its body goes on.
        ASSERT_EQ(feature.SetCurrentOption(option, &result), S_OK) << option;
    }

    // Declared before the manager, so it is built first and destroyed last, as the manager's
    // pointer into it requires.
    std::unique_ptr<CModelContext> m_context;
    CPaperTestMgr manager;
    CScriptedMacros macros;
};

} // namespace QvTest
