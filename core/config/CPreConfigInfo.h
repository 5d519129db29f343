// The administrator presets of the driver's .cfg file: defaults, enforced options and display
// states of features, as description text and as direct queries.
#pragma once

#include <map>
#include <string>

#include "platform/WinTypes.h"

namespace Qvpf {

// Reads the presets of one printer at construction and never changes them. Keywords are UTF-8.
// The presets come from the section named after the driver (blanks, '/' and '-' as '_'), or from
// "DEFAULT" when that section is missing or empty; the first preset of a feature wins.
class CPreConfigInfo
{
public:
    // Without a path, the printer's first dependent file ending in ".cfg". The printer is not
    // owned. A missing file or section gives no presets.
    CPreConfigInfo(HANDLE printer, const std::u16string* configPath);
    CPreConfigInfo(const CPreConfigInfo&) = delete;
    CPreConfigInfo& operator=(const CPreConfigInfo&) = delete;
    virtual ~CPreConfigInfo();

    // Writes the presets as description text into a new file "DXD<hex>.tmp" in the user's
    // temporary folder; true and its path. False (no file left behind) when there are no presets
    // or the file cannot be made or written. The caller merges the file and deletes it.
    [[nodiscard]] virtual bool WriteDxdFragment(std::u16string& path) const;
    // True and the option when the feature (compared exactly) has such a preset; else false and
    // the output unchanged.
    [[nodiscard]] virtual bool GetEnforcedOption(const std::string& feature,
                                                 std::string& option) const;
    [[nodiscard]] virtual bool GetDefaultOption(const std::string& feature,
                                                std::string& option) const;
    // The display action ("HIDE", "DIMOUT" or "SHOW") in the same way.
    [[nodiscard]] virtual bool GetDisplayAction(const std::string& feature,
                                                std::string& action) const;

    // The fragment text (empty without presets): display, default, then enforced presets, each in
    // keyword order, every line ended by LF.
    [[nodiscard]] std::string FragmentText() const;

    // The section name for a driver name.
    [[nodiscard]] static std::string SectionNameOf(const std::u16string& driverName);

private:
    void Read(const std::u16string& configPath);
    void AddEntry(const std::string& entry);

    HANDLE m_printer = nullptr;
    std::map<std::string, std::string> m_display;  // feature -> "HIDE", "DIMOUT" or "SHOW"
    std::map<std::string, std::string> m_defaults; // feature -> option
    std::map<std::string, std::string> m_enforced; // feature -> option
};

} // namespace Qvpf
