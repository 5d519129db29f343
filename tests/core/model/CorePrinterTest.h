// The storage test printer with a Unidrv print core over a test GPD: its default DEVMODE and
// the helper over it, for tests that build managers and light accesses on the same context.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/util/CoreDriverKind.h"
#include "core/storage/CFeatureOnDevmode.h"
#include "platform/emu/EmuPrintCore.h"
#include "tests/core/storage/StorageTestSupport.h"

namespace QvTest {

class CCorePrinterTest : public CStoragePrinterTest
{
protected:
    static constexpr WORD kPrivateSize = 256;

    // A fatal failure when the GPD does not load.
    void StartCore(const char* gpd)
    {
        std::string error;
        m_core = QvEmu::CPrintCore::FromText(QvEmu::EPrintCoreKind::Unidrv, gpd, error);
        ASSERT_TRUE(m_core) << error;
        Qvpf::SetIsPostScriptCore(Qvpf::kUnidrvCore);
        m_devmode = m_core->DefaultDevmode(kPrivateSize);
        m_helper = m_core->HelperUni(Devmode(), static_cast<DWORD>(m_devmode.size()));
    }

    void StopCore()
    {
        m_helper.reset();
        Qvpf::SetIsPostScriptCore(Qvpf::kCoreNotKnown);
    }

    DEVMODEW* Devmode() { return reinterpret_cast<DEVMODEW*>(m_devmode.data()); }
    Qvpf::SettingsBlob PrivatePart()
    {
        return {m_devmode.data() + m_devmode.size() - kPrivateSize, kPrivateSize};
    }

    std::shared_ptr<QvEmu::CPrintCore> m_core;
    std::vector<BYTE> m_devmode;
    QvEmu::ComOwner<IPrintCoreHelperUni> m_helper;
};

} // namespace QvTest
