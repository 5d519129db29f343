// Favorites of the core-driver and public models in the per-user registry.
#include "core/model/internal/Favorites.h"

#include "core/model/CDeviceModel.h"
#include "core/storage/PerPrinterUserKey.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

// Copies a model's current options into the registry under a favorite's name and back again. Both
// functions walk the caller's feature list and build the sub key from the name, so loading needs
// the name used for saving and a list that holds the features to restore.
void SaveModelFavorite(CDeviceModel& model, HANDLE printer, const std::u16string& name,
                       const std::vector<std::string>& features)
{
    if (printer == nullptr || name.empty())
        return;
    const std::u16string sub = BuildFavoriteSubKey(name);
    for (const std::string& feature : features) {
        const char* option = nullptr;
        // A skipped feature is not erased: a value saved earlier under the same favorite stays.
        if (model.GetCurrentOption(feature.c_str(), &option) != S_OK || option == nullptr)
            continue;
        (void)WritePerPrinterUserString(printer, sub, Utf8ToWide(feature), Utf8ToWide(option));
    }
}

void LoadModelFavorite(CDeviceModel& model, HANDLE printer, const std::u16string& name,
                       const std::vector<std::string>& features)
{
    if (printer == nullptr || name.empty())
        return;
    const std::u16string sub = BuildFavoriteSubKey(name);
    for (const std::string& feature : features) {
        std::u16string value;
        // A feature without a stored value keeps the option the model has now.
        if (!ReadPerPrinterUserString(printer, sub, Utf8ToWide(feature), value))
            continue;
        const std::string option = WideToUtf8(value);
        // The pair only points into the two strings, so they must live until the set call returns.
        const PRINT_FEATURE_OPTION pair{feature.c_str(), option.c_str()};
        DWORD result = 0;
        (void)model.SetCurrentOption(&pair, &result);
    }
}

} // namespace Qvpf
