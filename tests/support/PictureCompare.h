// Pictures against golden PNGs within a tolerance: how many pixels differ by more than a channel
// difference, and the difference picture written when they part.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/emu/EmuPicture.h"

namespace QvTest {

struct CPictureTolerance
{
    int channel = 0;    // a pixel differs when one channel differs by more than this
    double share = 0.0; // the pictures match while at most this share of pixels differs
};

struct CPictureDifference
{
    bool sameSize = false;
    size_t differing = 0;    // pixels past the channel tolerance
    double share = 0;        // differing / all pixels
    int largest = 0;         // the largest channel difference
    QvEmu::CPicture picture; // differing pixels red over a faded copy of the expected picture
};

CPictureDifference ComparePictures(const QvEmu::CPicture& actual, const QvEmu::CPicture& expected,
                                   int channelTolerance);

// Compares the picture with the golden PNG. When they part, the picture and the difference are
// written beside each other in the test output folder (the build's, or QVPF_PICTURE_OUT), named
// after the golden file. With QVPF_UPDATE_GOLDEN=1 in the environment the golden file is written
// instead and the comparison passes.
::testing::AssertionResult MatchesGolden(const QvEmu::CPicture& actual,
                                         const std::filesystem::path& golden,
                                         CPictureTolerance tolerance);

} // namespace QvTest
