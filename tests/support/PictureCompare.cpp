// Pictures against golden PNGs within a tolerance, with a difference picture when they part.
#include "tests/support/PictureCompare.h"

#include <algorithm>
#include <cstdlib>
#include <sstream>

namespace QvTest {
namespace {

int Channel(uint32_t rgb, int shift)
{
    // The result is signed so that the caller can subtract two channels and take the absolute
    // value; unsigned values would wrap.
    return static_cast<int>((rgb >> shift) & 0xFF);
}

std::filesystem::path OutputFolder()
{
    // An empty value counts as unset; the fallback depends on the folder the test process was
    // started in.
    if (const char* out = std::getenv("QVPF_PICTURE_OUT"); out != nullptr && *out != '\0')
        return out;
    return std::filesystem::current_path() / "picture-diffs";
}

} // namespace

// Pixels are paired by index, with no shift or scaling, so a picture moved by one pixel differs
// along its edges.
CPictureDifference ComparePictures(const QvEmu::CPicture& actual, const QvEmu::CPicture& expected,
                                   int channelTolerance)
{
    CPictureDifference d;
    d.sameSize = actual.width == expected.width && actual.height == expected.height;
    if (!d.sameSize) {
        // Pixels of different sizes cannot be paired, so the whole covering area counts: 100x50
        // against 80x60 gives 100 x 60 = 6000. The difference picture stays unset, which is why
        // MatchesGolden saves it only for equal sizes.
        d.differing = static_cast<size_t>(std::max(actual.width, expected.width)) *
                      static_cast<size_t>(std::max(actual.height, expected.height));
        d.share = 1;
        return d;
    }
    d.picture = QvEmu::BlankPicture(expected.width, expected.height, expected.dpi);
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        const uint32_t a = actual.pixels[i], e = expected.pixels[i];
        // The widest single channel decides, not the sum: (10,20,30) against (12,20,25) gives 5,
        // which passes a tolerance of 5 and fails one of 4.
        int most = 0;
        for (int shift : {0, 8, 16})
            most = std::max(most, std::abs(Channel(a, shift) - Channel(e, shift)));
        d.largest = std::max(d.largest, most);
        if (most > channelTolerance) {
            ++d.differing;
            d.picture.pixels[i] = 0xFF0000;
        } else {
            // A faded grey of the expected pixel.
            const uint32_t g = 192 + QvEmu::GreyOf(e) / 4;
            // Greys land between 192 for black and 255 for white, with equal channels, so an
            // unchanged pixel cannot be mistaken for a red one.
            d.picture.pixels[i] = (g << 16) | (g << 8) | g;
        }
    }
    // Two empty pictures of equal size have a share of 0; dividing would give no number.
    d.share = expected.pixels.empty()
                  ? 0
                  : static_cast<double>(d.differing) / static_cast<double>(expected.pixels.size());
    return d;
}

::testing::AssertionResult MatchesGolden(const QvEmu::CPicture& actual,
                                         const std::filesystem::path& golden,
                                         CPictureTolerance tolerance)
{
    // This comes before the update branch, so an empty picture cannot replace a golden file.
    if (actual.Empty())
        return ::testing::AssertionFailure() << "the picture is empty";
    // Only the exact value "1" switches to writing; "0" or an empty value still compares.
    if (const char* update = std::getenv("QVPF_UPDATE_GOLDEN");
        update != nullptr && std::string(update) == "1") {
        std::filesystem::create_directories(golden.parent_path());
        if (!QvEmu::SavePng(actual, golden))
            return ::testing::AssertionFailure() << "cannot write " << golden;
        return ::testing::AssertionSuccess() << "wrote " << golden;
    }
    std::string error;
    // A missing golden file fails the test and is not created here; that takes the update switch.
    const auto expected = QvEmu::LoadPng(golden, error);
    if (!expected)
        return ::testing::AssertionFailure() << "no golden picture " << golden << ": " << error;
    const CPictureDifference d = ComparePictures(actual, *expected, tolerance.channel);
    // The size is tested on its own because a share tolerance of 1 would otherwise accept pictures
    // of different sizes.
    if (d.sameSize && d.share <= tolerance.share)
        return ::testing::AssertionSuccess();
    const std::filesystem::path folder = OutputFolder();
    // The folder is made only after a mismatch, so passing tests leave nothing behind.
    std::filesystem::create_directories(folder);
    const std::string stem = golden.stem().string();
    const auto actualFile = folder / (stem + ".actual.png");
    const auto diffFile = folder / (stem + ".diff.png");
    (void)QvEmu::SavePng(actual, actualFile);
    if (d.sameSize)
        (void)QvEmu::SavePng(d.picture, diffFile);
    std::ostringstream why;
    if (!d.sameSize)
        why << "size " << actual.width << "x" << actual.height << " against " << expected->width
            << "x" << expected->height;
    else
        why << d.differing << " pixels (" << d.share * 100 << "%) differ by more than "
            << tolerance.channel << " (largest " << d.largest << "); the difference is in "
            << diffFile;
    return ::testing::AssertionFailure()
           << golden.filename() << ": " << why.str() << "; the picture is in " << actualFile;
}

} // namespace QvTest
