// The sub-job state of a DIRECTFAX job: whether the job is split into a PCL XL job per sub-job,
// the header page before each, the sub-job list the header pages read, and the device fonts the
// header texts are set in. Nothing in the render module fills the switches or the list: whoever
// prints a fax job supplies them.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "render/base/RmPageGeometry.h"

namespace Qvpf {

struct RmPdev;

// A device font as the header records need it: its id and the width value of a code in
// thousandths of the size (-1 when the font has none).
struct HeaderFont
{
    uint16_t id = 0;
    std::function<int(uint16_t code)> width;
};
// The device font of a font kind (2 the second, any other the first); false when the device
// has none. The render device supplies it, as the fonts' tables are its own.
using HeaderFontSource = bool (*)(RmPdev* pdev, int16_t fontKind, HeaderFont& font);

// Header graphic modes.
inline constexpr uint32_t kHeaderGraphicFile = 1; // the device data's graphic file, copied whole
inline constexpr uint32_t kHeaderGraphicName = 2; // a graphic kept in the device, by name

struct RmSubJobState
{
    uint32_t split = 0;       // 1: one PCL XL job per sub-job, the pages replayed in each
    uint32_t headerOnly = 0;  // 1: the header page is all a sub-job prints (the sub-job switch)
    uint32_t headerKind = 0;  // 1 or 2; 0: no header page
    uint32_t graphicMode = 0; // kHeaderGraphic..., 0 none
    uint16_t count = 0;       // sub-jobs
    std::vector<uint8_t> list; // empty: no list, so no header pages' texts
    // The page the header pages are set on when they take the document's: saved at the job
    // start of a split job.
    bool geometrySaved = false;
    PageGeometry geometry;
    int mediaCode = 0;
    float mediaSize[2] = {};
    HeaderFontSource fonts = nullptr;
};

} // namespace Qvpf
