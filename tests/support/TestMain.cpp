// Test entry: each test starts on a fresh emulated machine of its own.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/emu/EmuMachine.h"

namespace {

class CFreshMachineListener : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo&) override { QvEmu::UseFreshMachine(); }
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleMock(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new CFreshMachineListener);
    return RUN_ALL_TESTS();
}
