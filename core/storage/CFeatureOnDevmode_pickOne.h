// The accessor of a pick-one feature: its text is an option keyword, the blob holds its number.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "core/storage/CFeatureOnDevmode.h"

namespace Qvpf {

// Options are numbered in description order from 1; an option's `*Value:` sets its number and the
// count the following options continue from. Of two options with one number the first keeps it:
// setting the second stores the number, which then reads as the first. Texts handed out are the
// description's own keywords, valid while the description is.
class CFeatureOnDevmode_pickOne : public CFeatureOnDevmode
{
public:
    CFeatureOnDevmode_pickOne(const CDeviceDescription_PlugIn* description,
                              const FeatureLayoutRecord& record);
    ~CFeatureOnDevmode_pickOne() override;

    [[nodiscard]] bool IsPickOne() const override { return true; }
    // Stores the number of the first option (by number) with exactly this keyword; false for a
    // keyword that no option has.
    [[nodiscard]] bool SetText(SettingsBlob blob, const char* text) override;
    // The keyword of the option with exactly the stored number; false when none has it.
    [[nodiscard]] bool GetText(ConstSettingsBlob blob, const char*& text) override;
    [[nodiscard]] bool IsEncrypted() const override { return false; }
    [[nodiscard]] bool IsByteArray() const override { return false; }

    // A feature's options by number, the same for every accessor of the feature.
    struct COptionTable
    {
        std::map<uint32_t, const char*> options; // option number -> keyword in the description
        // Options whose number an earlier option holds, in description order.
        std::vector<std::pair<const char*, uint32_t>> shadowed;
    };

private:
    // Finds the option table, once: the process keeps the tables of its recent descriptions,
    // as every settings container makes these accessors again.
    void BuildOptionMap();
    // The keyword of the option number; null when no option has it.
    [[nodiscard]] const char* FindOptionValue(uint32_t number);

    bool m_optionMapBuilt = false;
    std::shared_ptr<const COptionTable> m_table; // null without a description
};

} // namespace Qvpf
