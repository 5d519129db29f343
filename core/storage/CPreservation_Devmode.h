// The storage class of the private DEVMODE part (`OEMDM_MUST`): a sorted layout, and values that
// can also be kept in a named favorite.
#pragma once

#include <string>
#include <vector>

#include "core/storage/CPreservation.h"

namespace Qvpf {

// Its blob is the settings area of the private DEVMODE part, so outside the favorite mode its
// values are those of the attached part and nothing is loaded or stored.
class CPreservation_Devmode : public CPreservation
{
public:
    CPreservation_Devmode() = default;
    ~CPreservation_Devmode() override;

    // Favorite only: the value under the favorite's key named by the context value
    // "SettingName". False in every other mode, without "SettingName", and for
    // "DocPropFileName" and "PrinterPreference", which never go into a favorite.
    bool SaveValue(StoreMode mode, const char* keyword, const std::string& text) override;
    // Favorite only, with the same refusals; the feature's default when the favorite lacks it.
    bool LoadValue(StoreMode mode, const char* keyword, std::string& text) override;
    // Both plug-ins must lay out the part identically: features without a `*DMOrder:` come
    // first, then those with one, ordered by their order texts compared byte by byte as C strings
    // ("10" before "9"). Equal order texts, and the features without one, keep description
    // order.
    void SortLayout(std::vector<FeatureLayoutRecord>& records) override;

private:
    // The favorite's sub key; false when the value may not or cannot go into a favorite.
    [[nodiscard]] bool FavoriteSection(StoreMode mode, const char* keyword,
                                       std::u16string& section) const;
};

} // namespace Qvpf
