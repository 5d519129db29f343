// The accessor of a pick-one feature: its text is an option keyword, the blob holds its number.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/storage/CFeatureOnDevmode.h"

namespace Qvpf {

// A feature's options by number: what its pick-one accessors need of the description, the same
// for every accessor of the feature and never changed once made. Keywords are the description's
// own.
struct CPickOneOptions
{
    // The feature's options (the `*Option:` children of the entry `node`), numbered in
    // description order from 1; a `*Value:` sets its option's number and the count the following
    // options continue from.
    [[nodiscard]] static std::unique_ptr<const CPickOneOptions>
    Of(const CDeviceDescription_PlugIn& description, uint32_t node);

    // The keyword of the option number; null when no option has it.
    [[nodiscard]] const char* KeywordOf(uint32_t number) const;
    // The number SetText stores for the keyword: that of the first option by number with exactly
    // this keyword, else that of the first option in description order whose number an earlier
    // option holds; false when no option has the keyword.
    [[nodiscard]] bool NumberOf(const char* keyword, uint32_t& number) const;

    // Ascending by number, one per number: the first option (in description order) that has it.
    std::vector<std::pair<uint32_t, const char*>> byNumber;
    // Options whose number an earlier option holds, in description order.
    std::vector<std::pair<const char*, uint32_t>> shadowed;
};

// Options are numbered in description order from 1; an option's `*Value:` sets its number and the
// count the following options continue from. Of two options with one number the first keeps it:
// setting the second stores the number, which then reads as the first. Texts handed out are the
// description's own keywords, valid while the description is.
class CFeatureOnDevmode_pickOne : public CFeatureOnDevmode
{
public:
    // The options come from the table's slot when a table is given (see CFeatureOnDevmode).
    CFeatureOnDevmode_pickOne(const CDeviceDescription_PlugIn* description,
                              const FeatureLayoutRecord& record,
                              const CSettingTable* table = nullptr, int32_t slot = -1);
    ~CFeatureOnDevmode_pickOne() override;

    [[nodiscard]] bool IsPickOne() const override { return true; }
    // Stores the number of the first option (by number) with exactly this keyword; false for a
    // keyword that no option has.
    [[nodiscard]] bool SetText(SettingsBlob blob, const char* text) override;
    // The keyword of the option with exactly the stored number; false when none has it.
    [[nodiscard]] bool GetText(ConstSettingsBlob blob, const char*& text) override;
    [[nodiscard]] bool IsEncrypted() const override { return false; }
    [[nodiscard]] bool IsByteArray() const override { return false; }

private:
    // The options, found once; null without a description.
    [[nodiscard]] const CPickOneOptions* Options();

    bool m_optionsFound = false;
    const CPickOneOptions* m_options = nullptr;
    std::unique_ptr<const CPickOneOptions> m_ownOptions; // made here when there is no table
};

} // namespace Qvpf
