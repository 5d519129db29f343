// rendhost's per-page comparison of the sample document as printed with its reference.
#include "tools/rendhost/PageCompareReport.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "platform/emu/EmuPicture.h"
#include "tools/sample/SampleDocument.h"
#include "tools/testkit/PageCompare.h"

namespace fs = std::filesystem;

namespace QvRendhost {

namespace {
constexpr int kCompareDpi = 150;
}

int ComparePrintedPages(const fs::path& pages, const fs::path& printed, int dpi)
{
    int result = 0;
    // Pages are expected without gaps from 1, since the first missing file ends the loop. If there
    // is no page-1.png, nothing is compared and the result stays 0.
    for (int page = 1;; ++page) {
        const std::string n = std::to_string(page);
        const fs::path print = printed / ("page-" + n + ".png");
        if (!fs::exists(print))
            break;
        std::string error;
        auto reference = QvEmu::LoadPng(pages / ("page-" + n + "-reference.png"), error);
        auto interpreter = QvEmu::LoadPng(print, error);
        // A page that cannot be loaded sets the result to 1, and the pages after it are still
        // compared.
        if (!reference || !interpreter) {
            std::printf("page %d: %s\n", page, error.c_str());
            result = 1;
            continue;
        }
        // Both are whole sheets: their widths give the resolutions.
        interpreter->dpi = dpi;
        // For example, a reference 1275 pixels wide beside a print 5100 pixels wide at 600 dpi is
        // taken as 150 dpi.
        reference->dpi = static_cast<int>(std::lround(static_cast<double>(reference->width) *
                                                      interpreter->dpi / interpreter->width));
        std::vector<QvTest::CPageObject> objects;
        // Pages past the sample's own have no object list and are compared with an empty one.
        // SampleObjects counts pages from 0, hence page - 1.
        if (page <= QvSample::kSamplePages)
            for (const QvSample::CSampleObject& o : QvSample::SampleObjects(page - 1))
                objects.push_back({o.name, o.area, o.photo});
        const QvTest::CPageComparison c =
            QvTest::ComparePageObjects(*reference, *interpreter, objects, {.dpi = kCompareDpi});
        const fs::path picture = pages / ("page-" + n + "-compare.png");
        if (!QvEmu::SavePng(c.picture, picture))
            result = 1;
        std::printf("  %s  %s\n", QvTest::PageLine(page, c).c_str(), picture.string().c_str());
        std::string parts = c.report;
        // Prints and removes one line a turn, so it relies on the report's last line ending in a
        // line feed.
        for (size_t at = 0; (at = parts.find('\n')) != std::string::npos; parts.erase(0, at + 1))
            std::printf("    %s\n", parts.substr(0, at).c_str());
    }
    return result;
}

} // namespace QvRendhost
