// What a document's start makes for the job and what its end or abort frees, on a render device
// whose core the test answers.
#include <gtest/gtest.h>

#include <string>

#include "core/util/CHandleOwner.h"
#include "render/job/RmDocument.h"
#include "render/xl/XlBitmapRotation.h"
#include "tests/render/RmJobFixture.h"
#include "platform/WinSpool.h"
#include "tools/sample/SamplePrinter.h"

namespace {

using namespace Qvpf;

class RmDocumentTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(QvSample::InstallSamplePrinter(), DWORD{ERROR_SUCCESS});
        std::u16string name(QvSample::kPrinterName);
        ASSERT_TRUE(OpenPrinterW(name.data(), m_printer.Out(), nullptr));
    }

    // The document started on the device, the finishing check as the test wants it.
    void StartDoc(QvTest::CJobDevice& device, bool finishingCheck = true)
    {
        device.pdev.printer = m_printer.Get();
        ASSERT_EQ(RmStartDocJob(&device.pdev, m_printer.Get()), 0);
        ASSERT_EQ(device.pdev.jobOptions.finishingCheck, 1u) << "every job checks finishing";
        device.pdev.jobOptions.finishingCheck = finishingCheck ? 1 : 0;
        ASSERT_EQ(RmStartDocOutput(&device.pdev, u"Turned"), 0);
    }

    // Turns a 3 x 2 bitmap of 24 bits in the device's buffer: 0 when it was turned.
    static int Turn(RmPdev& pdev, uint32_t width = 3, uint32_t height = 2)
    {
        const std::string bits(size_t{width} * height * 3, '\x7F');
        const uint8_t* turned = nullptr;
        return RotateBitmap90(width, height, width * 3, 24,
                              reinterpret_cast<const uint8_t*>(bits.data()), bits.size(), &turned,
                              pdev.rotationBuffer.get());
    }

    Qvpf::CPrinterHandle m_printer;
};

TEST_F(RmDocumentTest, TheRotationBufferLivesFromStartDocToTheJobsEnd)
{
    const struct
    {
        const char* end;
        int (*call)(RmPdev*);
    } ends[] = {{"EndJob", EndJob}, {"AbortJobOutput", AbortJobOutput}};
    for (const auto& e : ends) {
        SCOPED_TRACE(e.end);
        QvTest::CJobDevice device;
        RmPdev& p = device.pdev;
        StartDoc(device);
        ASSERT_NE(p.rotationBuffer, nullptr);
        EXPECT_EQ(p.rotationBuffer->size, 0u) << "made empty";
        EXPECT_EQ(p.rotationBuffer->block, nullptr);
        // Grown by a larger turn, reused by a smaller one.
        ASSERT_EQ(Turn(p, 8, 8), 0);
        EXPECT_EQ(p.rotationBuffer->size, 8u * 8 * 3);
        const uint8_t* block = p.rotationBuffer->block;
        ASSERT_EQ(Turn(p), 0);
        EXPECT_EQ(p.rotationBuffer->block, block);
        (void)e.call(&p);
        EXPECT_EQ(p.rotationBuffer, nullptr) << "freed with the job";
        EXPECT_NE(Turn(p), 0) << "without a buffer the image stays unturned";
    }
}

TEST_F(RmDocumentTest, EachDocumentStartsWithAnEmptyBufferOnlyWhenItChecksFinishing)
{
    QvTest::CJobDevice device;
    RmPdev& p = device.pdev;
    StartDoc(device);
    ASSERT_EQ(Turn(p), 0);
    // A document started over one that never ended replaces the old buffer.
    StartDoc(device);
    ASSERT_NE(p.rotationBuffer, nullptr);
    EXPECT_EQ(p.rotationBuffer->block, nullptr);
    ASSERT_EQ(Turn(p), 0);
    StartDoc(device, false);
    EXPECT_EQ(p.rotationBuffer, nullptr) << "a job that checks no finishing turns nothing";
    (void)AbortJobOutput(&p);
}

// A reset device carries the running job on, its images turned in the same buffer.
TEST_F(RmDocumentTest, TheBufferMovesWithTheJobToAResetDevice)
{
    QvTest::CJobDevice oldDevice;
    QvTest::CJobDevice newDevice;
    StartDoc(oldDevice);
    ASSERT_EQ(Turn(oldDevice.pdev), 0);
    const RotationBuffer* buffer = oldDevice.pdev.rotationBuffer.get();
    MoveRenderJob(&oldDevice.pdev, &newDevice.pdev);
    EXPECT_EQ(newDevice.pdev.rotationBuffer.get(), buffer);
    EXPECT_EQ(oldDevice.pdev.rotationBuffer, nullptr);
    (void)AbortJobOutput(&newDevice.pdev);
    EXPECT_EQ(newDevice.pdev.rotationBuffer, nullptr);
}

} // namespace
