// The TrueType-to-device-font substitution table in both forms: the PostScript core keeps its own
// (reached through the core helper), the Unidrv form keeps the plug-in's in printer data.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/WinTypes.h"

namespace Qvpf {

class IDataMgr;

// TrueType name -> display name of the device font.
using FontSubstitutionMap = std::map<std::u16string, std::u16string>;

// Made for one caller on its thread. Results are 0 or E_FAIL. The do-not-substitute choice is
// the display name of the description entry "DontSubstiture", the one value that means no
// substitution. The data manager and printer are borrowed.
class CFontSubstitute
{
public:
    // The Unidrv form unless "PluginType" is "PScript"; its fonts already enumerated.
    [[nodiscard]] static std::unique_ptr<CFontSubstitute> Create(IDataMgr& data, HANDLE printer);
    virtual ~CFontSubstitute();
    CFontSubstitute(const CFontSubstitute&) = delete;
    CFontSubstitute& operator=(const CFontSubstitute&) = delete;

    // The do-not-substitute text, then the device fonts to choose from.
    virtual HRESULT GetDeviceFontChoices(std::vector<std::u16string>& list);
    // Appends the TrueType names found (sorted, once each); E_FAIL when there are none.
    virtual HRESULT GetTrueTypeFonts(std::vector<std::u16string>& list);
    virtual HRESULT GetSubstitute(const std::u16string& trueType, std::u16string& device);
    virtual HRESULT SetSubstitute(const std::u16string& trueType, const std::u16string& device);
    virtual HRESULT SaveTable();
    virtual HRESULT LoadTable();
    virtual HRESULT SetDefaults();
    virtual HRESULT GetTable(FontSubstitutionMap& table);
    // Takes the table over (`table` is left empty).
    virtual HRESULT SetTable(FontSubstitutionMap& table);
    virtual void AddTrueTypeFont(const std::u16string& name);
    // Lists the fonts of the screen (and the printer); the base only sorts what was added.
    virtual HRESULT EnumFonts();

    [[nodiscard]] std::u16string DontSubstituteText();

protected:
    CFontSubstitute(IDataMgr& data, HANDLE printer);
    static void SortUnique(std::vector<std::u16string>& names);

    IDataMgr& m_data;
    HANDLE m_printer;
    HDC m_screen = nullptr;
    std::vector<std::u16string> m_trueType;
};

class CFontSubstitutePS final : public CFontSubstitute
{
public:
    // The information context is made on the printer of that name; none when it is empty or
    // the context cannot be made (the device font list then stays empty).
    CFontSubstitutePS(IDataMgr& data, HANDLE printer, const std::u16string& printerName);
    ~CFontSubstitutePS() override;

    HRESULT GetDeviceFontChoices(std::vector<std::u16string>& list) override;
    HRESULT GetSubstitute(const std::u16string& trueType, std::u16string& device) override;
    HRESULT SetSubstitute(const std::u16string& trueType, const std::u16string& device) override;
    // Rewrites the current value of the first printer feature (type 2) that has a
    // "*PPDKeywordMap:", so that the core stores its table.
    HRESULT SaveTable() override;
    HRESULT EnumFonts() override;
    void AddDeviceFont(const std::u16string& name);

    [[nodiscard]] const std::vector<std::u16string>& DeviceFonts() const { return m_deviceFonts; }

private:
    HDC m_information = nullptr;
    std::vector<std::u16string> m_deviceFonts;
};

class CFontSubstituteUni final : public CFontSubstitute
{
public:
    CFontSubstituteUni(IDataMgr& data, HANDLE printer) : CFontSubstitute(data, printer) {}

    HRESULT GetDeviceFontChoices(std::vector<std::u16string>& list) override;
    HRESULT GetSubstitute(const std::u16string& trueType, std::u16string& device) override;
    HRESULT SetSubstitute(const std::u16string& trueType, const std::u16string& device) override;
    // "FontSubTable" with the device fonts' internal names (an unknown display name writes an
    // empty one), then "FontSubTableSize".
    HRESULT SaveTable() override;
    // Adds the stored pairs to the map (the first of two equal TrueType names wins); an internal
    // name no device font carries loads with an empty display name.
    HRESULT LoadTable() override;
    // Each device font's "*SubstFont:" names found among the TrueType fonts map to it (a later
    // device font overwrites an earlier one); saved when any.
    HRESULT SetDefaults() override;
    HRESULT GetTable(FontSubstitutionMap& table) override;
    HRESULT SetTable(FontSubstitutionMap& table) override;
    // Each family's faces by their full names.
    HRESULT EnumFonts() override;

private:
    // Internal name -> display name (`toDisplay`) or the reverse. E_FAIL when a device font has
    // no display name (the entries made before it stay).
    HRESULT BuildNameMap(bool toDisplay, std::map<std::u16string, std::u16string>& names);

    FontSubstitutionMap m_map;
};

} // namespace Qvpf
