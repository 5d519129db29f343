// Fuzz target: rule texts, target expressions and macro references over the sample printer's
// description. Each input line "Feature=Option" sets a current value; every other line is taken
// as a rule of one array and as a target expression of "PaperSize" and "Staple".
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/constraints/CConstraintsArray.h"
#include "core/constraints/CCstDMM.h"
#include "core/constraints/CCstFeaturesInfo.h"
#include "core/constraints/CCstOptionsInfo.h"
#include "core/constraints/CMacroSwitchMap.h"
#include "core/constraints/CTarget.h"
#include "core/constraints/CWhyCstInfo.h"
#include "core/constraints/EvaluateConstraintMacro.h"
#include "core/description/CDXDAccess.h"
#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/description/CDxdTree.h"
#include "core/description/DxdImage.h"
#include "fuzz/FuzzSetUp.h"
#include "platform/emu/EmuMachine.h"
#include "tests/core/constraints/CstTestModel.h"

namespace {

// Each rule line is parsed, tried as two targets and evaluated again at the end, so the cap bounds
// the work of one input.
constexpr size_t kMaxLines = 32;

// Built once at start-up and shared by all runs; what an input changes lives in the model, which
// is made anew each time.
std::unique_ptr<Qvpf::CDeviceDescription_PlugIn_bin> g_description;

// The sample's description in the source tree, reached through the host drive.
std::u16string SamplePath()
{
    const std::string path = QVPF_SAMPLES_DIR "/QVVantorC7.dxd";
    std::u16string wide = u"Z:";
    // The step through unsigned char keeps a byte above 127 from being sign-extended into a wrong
    // code unit.
    for (char c : path)
        wide += c == '/' ? u'\\' : static_cast<char16_t>(static_cast<unsigned char>(c));
    return wide;
}

// Results are ignored: the calls only have to survive whatever target the line produced.
void Exercise(Qvpf::CTarget& target, const std::string& option)
{
    (void)target.IsMatch(option);
    (void)target.MatchText(u"1234");
    Qvpf::OptionList list{"A4", "TopLeft"};
    target.ApplyToList(list);
    std::string subject;
    std::string value;
    (void)target.GetSwitchSubject(subject, value);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    QvEmu::UseFreshMachine();
    const Qvpf::CDxdTree tree(SamplePath());
    // A root with no node after it is taken as a description that could not be read.
    QvFuzz::RequireSetUp(tree.GetRoot()->GetNext() != nullptr,
                         "the sample's description cannot be read");
    g_description =
        std::make_unique<Qvpf::CDeviceDescription_PlugIn_bin>(Qvpf::BuildDxdImage(tree));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QvTest::CCstTestModel model(g_description.get());
    model.At("PaperSize").groups[28] = {"SpecifySize"};
    Qvpf::CCstDMM facade(&model);
    const Qvpf::CDXDAccess accessor(g_description.get());
    Qvpf::CMacroSwitchMap record;
    facade.SetMacroSwitchMap(&record);

    std::vector<std::string> lines;
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    while (!rest.empty() && lines.size() < kMaxLines) {
        const size_t end = rest.find('\n');
        // Without a line end, find gives npos and substr takes all that is left. "A=1\nB" yields
        // "A=1", then "B" and an empty rest that ends the loop.
        lines.emplace_back(rest.substr(0, end));
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    }

    Qvpf::CConstraintsArray array(&accessor, &facade);
    for (const std::string& line : lines) {
        const size_t equals = line.find('=');
        // A line with a parenthesis is a rule even when it contains an equals sign.
        if (equals != std::string::npos && line.find('(') == std::string::npos) {
            std::vector<std::string> names;
            // Only features the model already names can be set, so an unknown name changes nothing
            // and the line is still consumed.
            if (model.GetFeatureNames(names) == S_OK)
                for (const std::string& name : names)
                    if (name == line.substr(0, equals))
                        model.Set(name, line.substr(equals + 1));
            continue;
        }
        array.AddRuleText(line);
        // Targets and macros are tried at once, so they see only the values set by earlier lines;
        // the collection after the loop sees them all.
        for (const char* feature : {"PaperSize", "Staple"}) {
            if (auto target = Qvpf::CTarget::Create(feature, line, &accessor, &facade))
                Exercise(*target, "A4");
        }
        std::vector<std::string> values;
        (void)Qvpf::EvaluateConstraintMacro(g_description.get(), &model, line, "Staple", values);
    }

    Qvpf::CCstFeaturesInfo features;
    (void)array.CollectFeatureStates(features);
    // Each rule's own feature is tested with "A4" pending, whether or not it has such an option.
    // Clearing the pending options afterwards keeps one rule's trial out of the next.
    for (const auto& rule : array.GetRules()) {
        Qvpf::CCstOptionsInfo options;
        (void)array.CollectOptionStates(rule->GetTargetFeature(), options);
        Qvpf::CWhyCstInfo why;
        (void)facade.SetPendingOption(rule->GetTargetFeature(), "A4");
        (void)array.CollectConflicts(rule->GetTargetFeature(), "A4", why);
        facade.ClearPendingOptions();
    }
    // The record is declared after the facade and so destroyed before it; the pointer is taken
    // back while the record still exists.
    facade.SetMacroSwitchMap(nullptr);
    return 0;
}
