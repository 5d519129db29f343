// JPEG images: our compressor's bytes against cjpeg with the same settings, its picture through
// djpeg against the source, the suitability rules, the one spool file every image reuses from
// offset 0, a library error and a cancelled spool write.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "render/image/ImageJpeg.h"
#include "render/image/ImageRows.h"
#include "render/xl/SpoolTempFile.h"
#include "tests/render/image/ImageTestSupport.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestProcess.h"
#include "platform/WinUser.h"
#include "platform/emu/EmuFile.h"
#include "platform/emu/EmuUser.h"

namespace {

using namespace Qvpf;
using Bytes = std::vector<uint8_t>;

// A photograph-like picture: smooth colour fields with a little noise, blue, green, red.
Bytes Photo(uint32_t width, uint32_t height, bool rgb)
{
    Bytes out;
    uint32_t noise = 12345;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // The multiplication wraps at 32 bits, which is defined for unsigned values, so a
            // given size yields the same picture on every run.
            noise = noise * 1103515245 + 12345;
            // Taken from the upper half because the low bits of such a generator repeat quickly;
            // modulo 9 less 4 gives noise from -4 to 4.
            const int n = static_cast<int>((noise >> 16) % 9) - 4;
            // Without the clamp, noise of -4 on a channel at 0 would narrow to 252 and put bright
            // specks in dark areas.
            const auto clamp = [](int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); };
            // Red rises from left to right and green from top to bottom: at width 200 the last
            // column gives 255 * 199 / 200 = 253. Blue alternates between 128 and 228 in squares
            // of 40 pixels, which adds hard edges to the smooth ramps.
            const int r = 255 * x / width, g = 255 * y / height,
                      b = 128 + 100 * ((x / 40 + y / 40) % 2);
            if (rgb)
                out.insert(out.end(), {clamp(b + n), clamp(g + n), clamp(r + n)});
            else
                out.push_back(clamp((r + g) / 2 + n));
        }
    return out;
}

// A spool file object of our own, made on first use.
struct CSpool
{
    CSpool() { (void)InitSpoolTempFile(&file, 0, nullptr); }
    // Runs on an early return from a failed ASSERT too, so a failing test does not leave its spool
    // file behind.
    ~CSpool() { (void)DeleteSpoolTempFile(&file); }
    SpoolTempFile file;
};

std::string HostFile(const char16_t* name)
{
    return QvTest::HostPath(name).string();
}

// The Netpbm form cjpeg reads: red first.
std::string Netpbm(const Bytes& pixels, uint32_t width, uint32_t height, bool rgb)
{
    // For 200 x 120 in colour the header is "P6\n200 120\n255\n", 15 bytes, with the samples right
    // behind it. The djpeg comparison depends on that layout to find the first sample.
    std::string out = std::string(rgb ? "P6\n" : "P5\n") + std::to_string(width) + " " +
                      std::to_string(height) + "\n255\n";
    // Assumes rows without padding; in colour the pixel count must be a multiple of 3, since each
    // step reads i + 1 and i + 2.
    for (size_t i = 0; i < pixels.size(); i += rgb ? 3 : 1) {
        if (rgb)
            out += {static_cast<char>(pixels[i + 2]), static_cast<char>(pixels[i + 1]),
                    static_cast<char>(pixels[i])};
        else
            out += static_cast<char>(pixels[i]);
    }
    return out;
}

bool HaveJpegTools(std::string& why)
{
    // The && makes the exit code 0 only when the shell finds both tools.
    const QvTest::CCommandRun run = QvTest::RunCommand("command -v cjpeg && command -v djpeg");
    why = "cjpeg and djpeg (libjpeg-turbo-progs) are not installed";
    return run.code == 0;
}

TEST(ImageJpegTest, OurBytesAreCjpegsAndDjpegGivesThePictureBack)
{
    std::string why;
    // The skip has to stand in the test body because the macro returns from the function it is
    // used in.
    if (!HaveJpegTools(why))
        GTEST_SKIP() << why;
    for (bool rgb : {true, false}) {
        SCOPED_TRACE(rgb ? "RGB" : "gray");
        constexpr uint32_t kWidth = 200, kHeight = 120;
        const Bytes source = Photo(kWidth, kHeight, rgb);
        // The compressor writes the JPEG over the pixels it was given, so it works on a copy and
        // the source stays intact for both comparisons.
        Bytes data = source;
        // Goes in as the size of the raw pixels and comes back as the size of the JPEG.
        uint32_t length = static_cast<uint32_t>(data.size());
        uint8_t marker = kImageRaw;
        CSpool spool;
        ASSERT_EQ(CompressJpegBand(&spool.file, rgb ? kImageRgb : kImageGray, rgb ? 24 : 8, kWidth,
                                   kHeight, &marker, &length, data.data()),
                  kJpegDone);
        EXPECT_EQ(marker, kImageJpegSent);
        // Must stop the test on failure: the next line cuts this many bytes out of the buffer,
        // which is only as long as the source.
        ASSERT_LT(length, source.size());
        const std::string ours(data.begin(), data.begin() + length);

        QvTest::WriteHostFile(u"C:\\Jobs\\photo.pnm", Netpbm(source, kWidth, kHeight, rgb));
        QvTest::WriteHostFile(u"C:\\Jobs\\ours.jpg", ours);
        const std::string in = HostFile(u"C:\\Jobs\\photo.pnm");
        const std::string theirs = HostFile(u"C:\\Jobs\\theirs.jpg");
        const QvTest::CCommandRun cjpeg = QvTest::RunCommand(
            "cjpeg -quality 83 -baseline -optimize -outfile '" + theirs + "' '" + in + "'");
        ASSERT_EQ(cjpeg.code, 0) << cjpeg.err;
        // Compared inside EXPECT_TRUE so that a mismatch does not print two binary files into the
        // log.
        EXPECT_TRUE(QvTest::ReadHostFile(u"C:\\Jobs\\theirs.jpg") == ours)
            << "the same bytes as cjpeg with quality 83, baseline tables, optimised coding";

        const std::string decoded = HostFile(u"C:\\Jobs\\decoded.pnm");
        const QvTest::CCommandRun djpeg = QvTest::RunCommand(
            "djpeg -pnm -outfile '" + decoded + "' '" + HostFile(u"C:\\Jobs\\ours.jpg") + "'");
        ASSERT_EQ(djpeg.code, 0) << djpeg.err;
        const std::string picture = QvTest::ReadHostFile(u"C:\\Jobs\\decoded.pnm");
        const std::string expected = Netpbm(source, kWidth, kHeight, rgb);
        // Equal sizes are required before the loop, which indexes both strings with the same i.
        ASSERT_EQ(picture.size(), expected.size());
        // What exceeds the samples is the header: 72,015 - 72,000 = 15 bytes in the colour case.
        const size_t header = expected.size() - source.size();
        double sum = 0;
        int largest = 0;
        for (size_t i = header; i < picture.size(); ++i) {
            // Plain char may be signed: a sample of 200 would read as -56 and differ from 100 by
            // 156 instead of 100. The casts come first for that reason.
            const int d =
                std::abs(static_cast<uint8_t>(picture[i]) - static_cast<uint8_t>(expected[i]));
            sum += d;
            largest = std::max(largest, d);
        }
        // JPEG is lossy, so closeness is tested twice: the mean catches a shift of the whole
        // picture, the largest difference a single damaged block that the mean would hide.
        EXPECT_LT(sum / static_cast<double>(source.size()), 3.0) << "mean difference";
        EXPECT_LT(largest, 48);
    }
}

TEST(ImageJpegTest, SuitabilityByKindDepthAndSurfaceSize)
{
    // The rows at 1024 and 1023 bytes pin the lower bound for images from a surface; the 10-byte
    // row shows that it does not apply without one. The others vary kind and depth: indexed gray
    // passes at 8 bits but not at 4, and RGB needs 24.
    const struct
    {
        uint8_t kind, bits, sourceClass;
        uint32_t bytes;
        int result;
    } cases[] = {
        {kImageRgb, 24, kImageFromSurface, 3000, kJpegSuitable},
        {kImageGray, 8, kImageFromSurface, 1024, kJpegSuitable},
        {kImageGray, 8, kImageFromSurface, 1023, 0},
        {kImageGray, 8, kImageNoSurface, 10, kJpegSuitable},
        {kImageIndexedGray, 8, kImageFromSurface, 4096, kJpegSuitable},
        {kImageIndexedGray, 4, kImageFromSurface, 4096, 0},
        {kImageIndexedColor, 8, kImageFromSurface, 4096, 0},
        {kImageRgb, 8, kImageFromSurface, 4096, 0},
    };
    for (const auto& c : cases) {
        ImageDescription image;
        image.kind = c.kind;
        image.bitsPerPixel = c.bits;
        image.sourceClass = c.sourceClass;
        image.rawBytes = c.bytes;
        EXPECT_EQ(JpegSuitability(image), c.result) << int(c.kind) << " " << c.bytes;
    }
}

TEST(ImageJpegTest, OneSpoolFileServesEveryImageFromOffsetZero)
{
    const Bytes big = Photo(300, 200, true), small = Photo(80, 60, true);
    // The second spool is the control: the small image compressed there has no larger image before
    // it.
    CSpool shared, fresh;
    Bytes first = big, second = small, alone = small;
    uint32_t firstLength = static_cast<uint32_t>(first.size()),
             secondLength = static_cast<uint32_t>(second.size()),
             aloneLength = static_cast<uint32_t>(alone.size());
    uint8_t marker = 0;
    ASSERT_EQ(CompressJpegBand(&shared.file, kImageRgb, 24, 300, 200, &marker, &firstLength,
                               first.data()),
              kJpegDone);
    ASSERT_EQ(CompressJpegBand(&shared.file, kImageRgb, 24, 80, 60, &marker, &secondLength,
                               second.data()),
              kJpegDone);
    ASSERT_EQ(
        CompressJpegBand(&fresh.file, kImageRgb, 24, 80, 60, &marker, &aloneLength, alone.data()),
        kJpegDone);
    EXPECT_EQ(secondLength, aloneLength);
    EXPECT_TRUE(std::equal(second.begin(), second.begin() + secondLength, alone.begin()))
        << "the smaller image read back alone, not over the larger one's tail";
    // The file keeps the size of the larger first image after the smaller one is written, so it is
    // not truncated between images. The length of the current image therefore cannot be taken from
    // the file size.
    EXPECT_EQ(GetSpoolTempFileSize(&shared.file), firstLength) << "one file, rewritten";
}

TEST(ImageJpegTest, LibraryErrorsAndSpoolFailuresNeverAbort)
{
    uint8_t marker = 0;
    // A picture too small to shrink, and one too wide for the library: it stops with an error,
    // which leaves the library by the long jump; the next image compresses as before.
    Bytes tiny(64, 0x80);
    uint32_t length = 64;
    CSpool spool;
    // The tables and headers of a JPEG alone take more than the 64 bytes of an 8 x 8 gray picture.
    // The length must come back unchanged, as the caller still has raw pixels to send.
    EXPECT_EQ(CompressJpegBand(&spool.file, kImageGray, 8, 8, 8, &marker, &length, tiny.data()),
              kJpegNotSmaller);
    EXPECT_EQ(length, 64u);
    Bytes wide(70000, 0x80);
    length = 70000;
    // A JPEG frame header stores the width in 16 bits, so 70,000 columns cannot be expressed.
    EXPECT_EQ(CompressJpegBand(&spool.file, kImageGray, 8, 70000, 1, &marker, &length, wide.data()),
              kJpegLibraryError);
    EXPECT_EQ(length, 70000u);
    Bytes photo = Photo(100, 100, false);
    length = static_cast<uint32_t>(photo.size());
    EXPECT_EQ(
        CompressJpegBand(&spool.file, kImageGray, 8, 100, 100, &marker, &length, photo.data()),
        kJpegDone);
    EXPECT_EQ(CompressJpegBand(nullptr, kImageGray, 8, 100, 100, &marker, &length, photo.data()),
              kJpegBadArguments);

    // A spool write the user cancels: the picture cannot be read back, so the image is dropped
    // and nothing of it is written.
    QvTest::CXlTestFrame frame;
    RmPdev* pdev = frame.Pdev();
    QvTest::GiveImageSpool(pdev, 2);
    ImageDescription image;
    image.width = 100;
    image.height = 100;
    image.kind = kImageGray;
    image.bitsPerPixel = 8;
    image.sourceClass = kImageFromSurface;
    image.rawBytes = 10000;
    image.destinationWidth = image.destinationHeight = 100;
    Bytes rows = Photo(100, 100, false);
    // Marks the output position so that what the frame wrote earlier stays out of the comparisons.
    const size_t start = frame.Mark();
    QvEmu::FailFileWrites(QvEmu::EWriteFault::Fail, 0, 1);
    // The failed write asks the user through a message box; the scripted Cancel must be in place
    // before the image is written.
    QvEmu::ScriptBoxAnswers({{IDCANCEL}});
    EXPECT_EQ(WriteJpegImage(pdev, image, rows.data()), EJpegOutcome::Dropped);
    // Cleared before the second attempt below, which has to reach the file.
    QvEmu::ClearFileWriteFaults();
    EXPECT_EQ(frame.Since(start), "");
    EXPECT_EQ(rows, Photo(100, 100, false)) << "the rows are left as they were";

    // A fresh spool takes the next image, sent as one JPEG block.
    (void)DeleteSpoolTempFile(&pdev->imageSpool->file);
    EXPECT_EQ(WriteJpegImage(pdev, image, rows.data()), EJpegOutcome::Sent);
    // The old mark still serves, since the dropped image added nothing after it.
    const auto stream = QvTest::ReadXlStream(frame.Since(start));
    ASSERT_TRUE(stream.error.empty()) << stream.error;
    const auto images = QvTest::SentImages(stream);
    ASSERT_EQ(images.size(), 1u);
    ASSERT_EQ(images[0].blocks.size(), 1u);
    const auto* block = images[0].blocks[0];
    EXPECT_EQ(block->Number(101), kXlCompressJpeg);
    EXPECT_EQ(block->Number(110), 3) << "the JPEG block's pad multiple";
    EXPECT_EQ(block->Number(99), 100);
    ASSERT_GE(block->data.size(), 2u);
    // FF D8 is the start-of-image marker, so the block carries the JPEG from its first byte.
    EXPECT_EQ(block->data[0], 0xFF);
    EXPECT_EQ(block->data[1], 0xD8);
    // A successful send also changes the caller's description: its kind is no longer gray but JPEG
    // data.
    EXPECT_EQ(image.kind, kImageJpegData);
}

} // namespace
