// The run-length encoders of image rows on photograph, scan and line-art rows against a plain
// copy of the same bytes (MB/s of rows in, and the size ratio out), and the JPEG path (compressed
// into the job's image spool file and read back) against libjpeg with cjpeg's settings into
// memory and against the cjpeg program on the same bitmap: time and size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <jpeglib.h>

#include "render/image/ImageCompression.h"
#include "render/image/ImageJpeg.h"
#include "render/xl/SpoolTempFile.h"
#include "platform/emu/EmuMachine.h"

namespace {

using namespace Qvpf;

// 2,400 pixels a row: 8 inches at 300 dpi.
constexpr uint32_t kPixels = 2400;
constexpr uint32_t kRows = 256;

enum EKind
{
    kPhoto = 0,   // 24 bits: smooth colour with sensor noise
    kScan = 1,    // 8-bit gray: white paper, dark text strokes, a little noise
    kLineArt = 2, // 1 bit: mostly white with thin lines
};

// Bytes in one unpadded row: 7,200 for the photograph, 2,400 for the scan and 300 for line art,
// which holds eight pixels to a byte.
uint32_t RowBytes(int kind)
{
    return kind == kPhoto ? kPixels * 3 : kind == kScan ? kPixels : kPixels / 8;
}

// Each kind is built at its first use and kept, a non-empty vector marking it as done. The
// benchmarks fetch the rows before their timed loops, so generating them is not measured.
const std::vector<uint8_t>& Rows(int kind)
{
    static std::vector<uint8_t> rows[3];
    std::vector<uint8_t>& r = rows[kind];
    if (!r.empty())
        return r;
    const uint32_t bytes = RowBytes(kind);
    r.resize(size_t{bytes} * kRows);
    // A fixed start value gives the same rows in every run, which keeps the size ratios
    // comparable.
    uint32_t noise = 54;
    for (uint32_t y = 0; y < kRows; ++y)
        for (uint32_t i = 0; i < bytes; ++i) {
            // The multiplication wraps modulo 2^32 by design of the generator. The noise is taken
            // from bit 16 upwards because the low bits of such a generator repeat after short
            // periods; n runs from -3 to 3.
            noise = noise * 1103515245 + 12345;
            const int n = static_cast<int>((noise >> 16) % 7) - 3;
            uint8_t v = 0;
            if (kind == kPhoto) {
                const uint32_t x = i / 3, c = i % 3;
                // The three channels rise at different rates: at x = 120, y = 0 they are 10, 20
                // and 30 before noise. Without the clamp a sum such as -2 or 257 would wrap to the
                // other end of the byte.
                v = static_cast<uint8_t>(
                    std::clamp(static_cast<int>((x * (c + 1) + y * 2) / 12 % 256) + n, 0, 255));
            } else if (kind == kScan) {
                // Strokes are 9 pixels wide and 10 rows high in lines of 14 rows. In row 0 pixels
                // 0 to 8 are ink and the next stroke starts at 99; one text line down the pattern
                // moves 9 pixels to the left.
                const bool ink = (i / 9 + y / 14) % 11 == 0 && y % 14 < 10;
                // Ink varies from 27 to 33. Paper is 255 except where n is 3, about one pixel in
                // seven, which becomes 250 and breaks up the long runs.
                v = static_cast<uint8_t>(ink ? 30 + n : (n > 2 ? 250 : 255));
            } else {
                // Every 40th row is a solid line. In the others, every 50th byte has its top bit
                // set, which draws a vertical line each 400 pixels, six across the row.
                v = static_cast<uint8_t>((y % 40 == 0) ? 0xFF : (i % 50 == 0 ? 0x80 : 0));
            }
            r[size_t{bytes} * y + i] = v;
        }
    return r;
}

// Indexed by EKind, so the order here must follow the enumeration.
const char* kNames[] = {"photo", "scan", "line_art"};

// The bytes processed count the input rows of all passes, while the ratio uses the output of a
// single pass, so out must not be summed over iterations.
void Finish(benchmark::State& state, int kind, size_t out)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(Rows(kind).size()));
    state.counters["out/in"] = static_cast<double>(out) / static_cast<double>(Rows(kind).size());
    state.SetLabel(kNames[kind]);
}

void BM_PlainCopy(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::vector<uint8_t>& rows = Rows(kind);
    std::vector<uint8_t> out(rows.size());
    for (auto _ : state) {
        const uint32_t bytes = RowBytes(kind);
        // Copies row by row, as the encoders work, so that the baseline has the same call pattern.
        for (uint32_t y = 0; y < kRows; ++y)
            std::memcpy(out.data() + size_t{bytes} * y, rows.data() + size_t{bytes} * y, bytes);
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, kind, rows.size());
}

void BM_PackBits(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::vector<uint8_t>& rows = Rows(kind);
    const uint32_t bytes = RowBytes(kind);
    // Encoded rows are packed one after another at total, so the buffer has room for the bound of
    // a row times the number of rows.
    std::vector<uint8_t> out(PackBitsBound(bytes) * kRows);
    size_t total = 0;
    for (auto _ : state) {
        // Starting again at zero reuses the buffer from its beginning and leaves total as the size
        // of one pass.
        total = 0;
        for (uint32_t y = 0; y < kRows; ++y)
            total += PackBitsEncode(out.data() + total, rows.data() + size_t{bytes} * y, bytes);
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, kind, total);
}

void BM_DeltaRow(benchmark::State& state)
{
    const int kind = static_cast<int>(state.range(0));
    const std::vector<uint8_t>& rows = Rows(kind);
    const uint32_t bytes = RowBytes(kind);
    std::vector<uint8_t> out(DeltaRowBound(bytes) * kRows), seed(bytes);
    size_t total = 0;
    for (auto _ : state) {
        total = 0;
        // The seed is cleared for each pass so that the first row meets zeros again and the passes
        // encode the same work. The loop does not copy rows into the seed itself; it hands the
        // encoder the writable buffer.
        std::fill(seed.begin(), seed.end(), 0);
        for (uint32_t y = 0; y < kRows; ++y)
            total += DeltaRowEncode(out.data() + total, rows.data() + size_t{bytes} * y,
                                    seed.data(), bytes);
        benchmark::DoNotOptimize(out.data());
    }
    Finish(state, kind, total);
}

// The arguments 0 to 2 are the EKind values that state.range(0) reads.
BENCHMARK(BM_PlainCopy)->DenseRange(0, 2);
BENCHMARK(BM_PackBits)->DenseRange(0, 2);
BENCHMARK(BM_DeltaRow)->DenseRange(0, 2);

// The photograph in blue, green, red as the image writer holds it.
constexpr uint32_t kPhotoWidth = 1200, kPhotoHeight = 900;

// 3,240,000 bytes, built once by the initialiser of the static. A row takes 3,600 bytes, a
// multiple of four, so it needs no padding.
const std::vector<uint8_t>& Photo()
{
    static const std::vector<uint8_t> photo = [] {
        std::vector<uint8_t> p(size_t{kPhotoWidth} * kPhotoHeight * 3);
        uint32_t noise = 7;
        for (uint32_t y = 0; y < kPhotoHeight; ++y)
            for (uint32_t x = 0; x < kPhotoWidth; ++x) {
                noise = noise * 1103515245 + 12345;
                const int n = static_cast<int>((noise >> 16) % 9) - 4;
                uint8_t* px = p.data() + (size_t{y} * kPhotoWidth + x) * 3;
                // Blue is a checkerboard of 90 by 70 pixel tiles at 128 and 228, giving hard
                // edges; green rises down the picture and red across it. The ramps need the clamp:
                // the top green value 254 plus 4 would exceed a byte.
                px[0] = static_cast<uint8_t>(
                    std::clamp(int(128 + 100 * ((x / 90 + y / 70) % 2)) + n, 0, 255));
                px[1] = static_cast<uint8_t>(std::clamp(int(255 * y / kPhotoHeight) + n, 0, 255));
                px[2] = static_cast<uint8_t>(std::clamp(int(255 * x / kPhotoWidth) + n, 0, 255));
            }
        return p;
    }();
    return photo;
}

void PhotoDone(benchmark::State& state, uint64_t jpegBytes)
{
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                            static_cast<int64_t>(Photo().size()));
    state.counters["jpeg_bytes"] = static_cast<double>(jpegBytes);
}

void BM_JpegThroughImageSpool(benchmark::State& state)
{
    // Static because the library may call this function several times while it settles the
    // iteration count; the machine is set up once.
    static const auto machine = QvEmu::UseFreshMachine();
    (void)machine;
    SpoolTempFile spool;
    (void)InitSpoolTempFile(&spool, 0, nullptr);
    std::vector<uint8_t> rows;
    uint32_t length = 0;
    for (auto _ : state) {
        // Rows and length are passed writable, so both are set again for each pass; the copy is
        // part of the time. After the call length holds the compressed size, which PhotoDone
        // reports.
        rows = Photo();
        length = static_cast<uint32_t>(rows.size());
        uint8_t marker = 0;
        if (CompressJpegBand(&spool, kImageRgb, 24, kPhotoWidth, kPhotoHeight, &marker, &length,
                             rows.data()) != kJpegDone)
            state.SkipWithError("the JPEG path failed");
    }
    (void)DeleteSpoolTempFile(&spool);
    PhotoDone(state, length);
}

// libjpeg straight into memory with what cjpeg sets: its defaults, quality 83 with baseline
// tables, optimised coding.
void BM_LibjpegWithCjpegSettings(benchmark::State& state)
{
    const std::vector<uint8_t>& photo = Photo();
    std::vector<uint8_t> line(kPhotoWidth * 3);
    unsigned long size = 0;
    for (auto _ : state) {
        jpeg_compress_struct cinfo{};
        jpeg_error_mgr errors{};
        // The error manager must be in place before jpeg_create_compress, which reports its own
        // failures through it.
        cinfo.err = jpeg_std_error(&errors);
        jpeg_create_compress(&cinfo);
        unsigned char* out = nullptr;
        size = 0;
        // With a null buffer libjpeg allocates the output with malloc and enlarges it as needed.
        // It stays the caller's, and jpeg_destroy_compress does not release it, hence the free
        // below.
        jpeg_mem_dest(&cinfo, &out, &size);
        cinfo.image_width = kPhotoWidth;
        cinfo.image_height = kPhotoHeight;
        cinfo.input_components = 3;
        cinfo.in_color_space = JCS_RGB;
        // Needs in_color_space set beforehand, and overwrites the other parameters, so quality and
        // coding are chosen after it.
        jpeg_set_defaults(&cinfo);
        jpeg_set_quality(&cinfo, 83, TRUE);
        cinfo.optimize_coding = TRUE;
        jpeg_start_compress(&cinfo, TRUE);
        for (uint32_t y = 0; y < kPhotoHeight; ++y) {
            const uint8_t* row = photo.data() + size_t{y} * kPhotoWidth * 3;
            for (uint32_t x = 0; x < kPhotoWidth; ++x) {
                // The photograph is held blue first and JCS_RGB expects red first, so the outer
                // bytes change places. This swap is inside the timing.
                line[3 * x] = row[3 * x + 2];
                line[3 * x + 1] = row[3 * x + 1];
                line[3 * x + 2] = row[3 * x];
            }
            JSAMPROW p = line.data();
            (void)jpeg_write_scanlines(&cinfo, &p, 1);
        }
        // Writes the remaining data and settles out and size, so it must come before the buffer is
        // freed or the size is read.
        jpeg_finish_compress(&cinfo);
        jpeg_destroy_compress(&cinfo);
        std::free(out);
    }
    PhotoDone(state, size);
}

// The cjpeg program on the same bitmap (a PPM file), process start included.
void BM_CjpegProgram(benchmark::State& state)
{
    const std::filesystem::path dir = std::filesystem::temp_directory_path();
    const std::filesystem::path in = dir / "qvpf-image-bench.ppm",
                                out = dir / "qvpf-image-bench.jpg";
    {
        // The inner block closes the file, so its contents are flushed before cjpeg opens it.
        std::ofstream file(in, std::ios::binary);
        file << "P6\n" << kPhotoWidth << " " << kPhotoHeight << "\n255\n";
        const std::vector<uint8_t>& photo = Photo();
        for (size_t i = 0; i < photo.size(); i += 3) {
            const char rgb[3] = {static_cast<char>(photo[i + 2]), static_cast<char>(photo[i + 1]),
                                 static_cast<char>(photo[i])};
            file.write(rgb, 3);
        }
    }
    // The same quality, baseline and optimisation settings as the in-memory benchmark, so the two
    // differ in process and file costs.
    const std::string command = "cjpeg -quality 83 -baseline -optimize -outfile '" + out.string() +
                                "' '" + in.string() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("cjpeg (libjpeg-turbo-progs) did not run");
            break;
        }
    // The overloads taking an error code do not throw when cjpeg left no output, so the clean-up
    // still runs.
    std::error_code error;
    PhotoDone(state, std::filesystem::file_size(out, error));
    std::filesystem::remove(in, error);
    std::filesystem::remove(out, error);
}

// Wall-clock time is used because cjpeg works in a child process, whose processor time would not
// be counted here; the other two use it to stay comparable.
BENCHMARK(BM_JpegThroughImageSpool)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibjpegWithCjpegSettings)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CjpegProgram)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
