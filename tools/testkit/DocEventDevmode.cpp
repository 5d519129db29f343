// A sample printer's DEVMODE with settings in its private part.
#include "tools/testkit/DocEventDevmode.h"

#include "core/description/CDXDSingleton.h"
#include "core/manager/CDeviceModelMgr.h"

namespace QvTest {

// Copies the driver's DEVMODE, points a device model at its public and private parts inside the
// caller's vector, and sets each pair in order. The vector must not be resized while the model is
// in use, since the model holds pointers into its buffer.
bool DevmodeWithSettings(const QvEmu::CUiDriver& driver, const DocEventSettings& settings,
                         std::vector<BYTE>& devmode, std::string& failed)
{
    devmode = driver.Devmode();
    auto* dm = reinterpret_cast<DEVMODEW*>(devmode.data());
    // The private part is the last PrivateSize() bytes, so its offset is the total less that size.
    const size_t part = devmode.size() - driver.PrivateSize();
    auto description = Qvpf::CDXDSingleton::GetInstance().Get(driver.Printer());
    auto helper = driver.Core().Helper(dm, static_cast<DWORD>(devmode.size()));
    Qvpf::CDeviceModelMgr model;
    model.SetDeviceDescription(description.get());
    model.SetPrinter(driver.Printer());
    if (driver.Kind() == QvEmu::EPrintCoreKind::PostScript)
        model.SetCoreHelperPS(static_cast<IPrintCoreHelperPS*>(helper.get()));
    else
        model.SetCoreHelperUni(static_cast<IPrintCoreHelperUni*>(helper.get()));
    model.SetPublicDevmode(dm);
    model.SetPrivateDevmode(Qvpf::SettingsBlob(devmode.data() + part, driver.PrivateSize()));
    if (model.Initialize(Qvpf::kInitModeUserInterface) < 0) {
        failed = "the model";
        return false;
    }
    for (const auto& [feature, option] : settings) {
        HRESULT set = model.SetCurrentOptionString(feature, option);
        // Any result but S_OK, even another success code, sends the value on as text. Characters
        // are widened one by one, which keeps ASCII intact.
        if (set != S_OK)
            set = model.SetCurrentOptionW(feature, std::u16string(option.begin(), option.end()));
        if (set != S_OK) {
            failed = feature + " " + option;
            return false;
        }
    }
    return true;
}

} // namespace QvTest
