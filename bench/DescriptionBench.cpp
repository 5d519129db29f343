// Speed of the description reader: parse and compile of a large description set with includes,
// loading its compiled image, and the queries the features make.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/description/CDeviceDescription_PlugIn_bin.h"
#include "core/description/CDxdTree.h"
#include "core/description/DxdImage.h"
#include "core/util/CQvFile.h"
#include "platform/WinFile.h"
#include "platform/emu/EmuMachine.h"

namespace {

using namespace Qvpf;

// 50 parts of 30 features make 1500 features, numbered 0 to 1499, and with 12 options each 18000
// options. The query benchmarks wrap their indexes at the same product, so a change here carries
// through to them.
constexpr int kParts = 50;
constexpr int kFeaturesPerPart = 30;
constexpr int kOptionsPerFeature = 12;
constexpr char16_t kMainPath[] = u"C:\\bench\\main.dxd";
constexpr char16_t kImagePath[] = u"C:\\bench\\main.dxdc";

// Both totals are filled by WriteDescriptionSet before any benchmark runs. The text total is also
// what the parse benchmark's byte rate is worked out from.
size_t g_textBytes = 0;
size_t g_imageBytes = 0;

// Widens char by char without any conversion, which is right for ASCII only.
std::u16string Wide(const std::string& ascii)
{
    return {ascii.begin(), ascii.end()};
}

// A short write counts as a failure too. The process ends at once, since every benchmark here
// depends on these files.
void WriteFile(const std::u16string& path, std::string_view bytes)
{
    CQvFile file;
    if (!file.Open(path, CQvFile::kModeWrite) ||
        file.Write(std::as_bytes(std::span(bytes))) != bytes.size()) {
        std::fprintf(stderr, "cannot write the benchmark description\n");
        std::exit(1);
    }
}

// One feature in the layout of a real description: attributes, then options with blocks.
void AppendFeature(std::string& text, int feature)
{
    // The caller passes part * 30 + f, so names do not repeat across parts: part 2, feature 5
    // becomes Feature65.
    const std::string name = "Feature" + std::to_string(feature);
    text += "*Feature: " + name + "\r\n{\r\n";
    text += "    *rcNameID: RESDLL.STR." + std::to_string(10000 + feature) + "\r\n";
    text += "    *OEMDataType: OEMDM_MUST\r\n    *DataType: BYTE\r\n";
    text += "    *DMOrder: " + std::to_string(feature) + "\r\n    *InputType: PickOne\r\n";
    text += "    *DefaultOption: Opt0 *% the first option\r\n";
    for (int o = 0; o < kOptionsPerFeature; ++o) {
        text += "    *Option: Opt" + std::to_string(o) + "\r\n    {\r\n";
        // Values start at 1, so Opt0 has 1 and Opt9, the option BM_FindNode looks up, has 10.
        text += "        *Value: " + std::to_string(o + 1) + "\r\n";
        // Each option gets an id of its own: feature 1499 with option 11 gives 100000 + 17988 + 11
        // = 117999. The features' own ids end at 11499, well below the first option id.
        text += "        *rcNameID: RESDLL.STR." +
                std::to_string(100000 + feature * kOptionsPerFeature + o) + "\r\n";
        text += "        *GPDKeywordMap: OPTION_" + std::to_string(o) + "\r\n";
        text += "        *PageDimensions: (" + std::to_string(4000 + o) + ", 13200)\r\n";
        text += "        *Text: \"Option " + std::to_string(o) + " of " + name + "\"\r\n";
        text += "    }\r\n";
    }
    text += "}\r\n";
}

// The order counts: the parts are written first, then the main file that includes them, and only
// then is the set parsed and its image stored. It is meant to be called once, as the text total is
// added to and never reset.
void WriteDescriptionSet()
{
    (void)SHCreateDirectoryExW(nullptr, u"C:\\bench", nullptr);
    std::string main = "#DEFINE STR StringRes\r\n*ModelID: 0x7C5\r\n*RegSubKey: \"Bench\"\r\n";
    for (int part = 0; part < kParts; ++part) {
        std::string text = "// part " + std::to_string(part) + "\r\n";
        for (int f = 0; f < kFeaturesPerPart; ++f)
            AppendFeature(text, part * kFeaturesPerPart + f);
        const std::string name = "part" + std::to_string(part) + ".dxdi";
        WriteFile(u"C:\\bench\\" + Wide(name), text);
        g_textBytes += text.size();
        // Included by bare name, so the parts sit in the same folder as the main file.
        main += "#INCLUDE " + name + "\r\n";
    }
    WriteFile(kMainPath, main);
    g_textBytes += main.size();

    const CDxdTree tree(kMainPath);
    const std::unique_ptr<DxdImage> image = BuildDxdImage(tree);
    const auto bytes = image->Bytes();
    g_imageBytes = bytes.size();
    // The view only points at the image's bytes, so the image must stay alive through the write.
    WriteFile(kImagePath,
              std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Each pass starts from the files, so reading them and freeing the tree and the image are timed
// along with the parse and the compile.
void BM_ParseAndCompile(benchmark::State& state)
{
    for (auto _ : state) {
        const CDxdTree tree(kMainPath);
        std::unique_ptr<DxdImage> image = BuildDxdImage(tree);
        benchmark::DoNotOptimize(image);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * g_textBytes));
}
BENCHMARK(BM_ParseAndCompile)->Unit(benchmark::kMillisecond);

void BM_LoadImage(benchmark::State& state)
{
    // Kept outside the loop because the image is gone at the end of each pass, while the rate is
    // worked out afterwards.
    size_t size = 0;
    for (auto _ : state) {
        std::unique_ptr<DxdImage> image = LoadDxdImageFile(kImagePath);
        size = image->Bytes().size();
        benchmark::DoNotOptimize(image);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}
BENCHMARK(BM_LoadImage)->Unit(benchmark::kMicrosecond);

const CDeviceDescription_PlugIn_bin& Description()
{
    // Loaded at the first call, which must come after the image file is written; main sees to
    // that. The query benchmarks share this one object, so loading it is no part of their loops.
    static const CDeviceDescription_PlugIn_bin description(LoadDxdImageFile(kImagePath));
    return description;
}

// Made before the timed loops, so that building the strings does not count as lookup time.
std::vector<std::string> FeatureNames()
{
    std::vector<std::string> names;
    for (int f = 0; f < kParts * kFeaturesPerPart; ++f)
        names.push_back("Feature" + std::to_string(f));
    return names;
}

// A feature by value (the feature index), one of its options, and that option's value.
void BM_FindNode(benchmark::State& state)
{
    const CDeviceDescription_PlugIn_bin& d = Description();
    const std::vector<std::string> names = FeatureNames();
    // Moves on by one feature in each pass and starts over after 1500, so the figure does not rest
    // on one feature's place in the description.
    size_t i = 0;
    for (auto _ : state) {
        DxdNodeRef feature, option;
        const char* value = nullptr;
        (void)d.FindNode(nullptr, &feature, "*Feature:", names[i++ % names.size()].c_str());
        (void)d.FindNode(&feature, &option, "*Option:", "Opt9");
        (void)d.GetValueOf(&option, &value, nullptr, "*Value:", 0);
        benchmark::DoNotOptimize(value);
    }
}
BENCHMARK(BM_FindNode);

// The option list of a feature, as every feature asks for it: from the lookup cache.
void BM_GetValues(benchmark::State& state)
{
    const CDeviceDescription_PlugIn_bin& d = Description();
    // The nodes are found ahead of the loop, which leaves only the option list query to be timed.
    std::vector<DxdNodeRef> features;
    d.FindNodes(nullptr, "*Feature:", features);
    size_t i = 0;
    for (auto _ : state) {
        const char* const* values = nullptr;
        DWORD count = 0;
        (void)d.GetValues(&features[i++ % features.size()], &values, &count, "*Option:", false);
        benchmark::DoNotOptimize(values);
    }
}
BENCHMARK(BM_GetValues);

// The n-th top-level entry of a keyword: a walk along the top-level list.
void BM_FindNthNode(benchmark::State& state)
{
    const CDeviceDescription_PlugIn_bin& d = Description();
    // The place asked for runs from 0 to 1499 and round again. A walk gets longer with n, so the
    // result is a mean over near and far entries, and it is steady only when the passes cover many
    // full rounds.
    uint32_t n = 0;
    for (auto _ : state) {
        DxdNodeRef feature;
        (void)d.FindNthNode(nullptr, &feature, "*Feature:", n++ % (kParts * kFeaturesPerPart));
        benchmark::DoNotOptimize(feature);
    }
}
BENCHMARK(BM_FindNthNode);

} // namespace

// Written out instead of using the library's macro because the machine and the files must be there
// before any benchmark starts, whichever ones the command line selects.
int main(int argc, char** argv)
{
    QvEmu::UseFreshMachine();
    WriteDescriptionSet();
    // The file count is the 50 parts and the main file, 51 in all.
    std::printf("description set: %zu bytes of text in %d files, image of %zu bytes\n", g_textBytes,
                kParts + 1, g_imageBytes);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
