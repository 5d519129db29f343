// A printed page against its reference picture, object by object: the reference brought to the
// printed page's resolution, the pixels away from edges, each object's ink box and mean grey, and
// a picture of reference, print and difference side by side.
#pragma once

#include <string>
#include <vector>

#include "platform/WinTypes.h"
#include "platform/emu/EmuPicture.h"

namespace QvTest {

// One object of a page: where it lies (0.1 mm on the sheet) and whether its pixels must match
// (drawn shapes, text, pictures) or only its mean (a photograph, which the print recompresses).
// An ignored area is one the printer prints otherwise by design: the page's pixels there are
// not counted, the objects within it keep their own checks.
struct CPageObject
{
    std::string name;
    RECT area{};
    bool meanOnly = false;
    bool ignored = false;
};

struct CPageCompareTolerance
{
    int edgeDistance = 2; // pixels this close to an edge of either page keep no grey rule
    int grey = 16;        // the other pixels' largest grey difference
    int inkBox = 2;       // pixels an object's ink box may move on each side
    double mean = 4;      // grey levels an object's mean may differ
    int dpi = 0;          // both pages are compared at this resolution (0: the printed page's)
};

struct CObjectDifference
{
    std::string name;
    int inkOffset = 0;  // the largest move of an edge of its ink box, pixels
    double mean = 0;    // its mean grey difference (printed - reference)
    long offPixels = 0; // its pixels away from edges past the grey tolerance
    bool inked = false; // the reference has ink there
    bool matches = false;
};

struct CPageComparison
{
    bool sameSize = false;
    double meanDifference = 0; // the mean absolute grey difference over the page
    double offShare = 0;       // share of the page's pixels off by more than the grey tolerance
    int grey = 0;              // that tolerance
    int largestInkOffset = 0;
    std::vector<CObjectDifference> objects;
    bool matches = false;
    std::string report;      // the objects that part, one a line
    QvEmu::CPicture picture; // reference | print | difference (darker: further apart)
};

// The printed page against the reference (any resolutions: brought to the tolerance's, or else
// the printed page's, by the mean of the area each pixel covers; both pictures are of the whole
// sheet). A printed page rendered finer than it is compared at keeps the interpreter's pixel
// rules (a stroke touching a pixel fills it) at the finer pixel's size.
[[nodiscard]] CPageComparison ComparePageObjects(const QvEmu::CPicture& reference,
                                                 const QvEmu::CPicture& printed,
                                                 const std::vector<CPageObject>& objects,
                                                 const CPageCompareTolerance& tolerance = {});

// The picture at the resolution, each pixel the mean of the area it covers.
[[nodiscard]] QvEmu::CPicture PictureAt(const QvEmu::CPicture& picture, int dpi);

// The line of a page for a report: mean difference, share off, largest ink-box offset.
[[nodiscard]] std::string PageLine(int page, const CPageComparison& c);

} // namespace QvTest
