// The scripted settings of the special-pages ticket tests: option lists with `*Value:`,
// `*MPIFSyntax:` and `*MPIFValue:` texts, and the special-pages setting as bytes.
#pragma once

#include <string>
#include <vector>

#include "tests/core/jobcontrol/JobSettingsMgr.h"

namespace QvTest {

class CMpifSettingsMgr : public CJobSettingsMgr
{
public:
    std::vector<BYTE> summary;
    HRESULT sizeAnswer = S_OK; // what the size query answers

    // An option of `feature` with its `*Value:` and, when given, its MPIF syntax and value.
    void AddOption(const std::string& feature, const std::string& option, const std::string& value,
                   const std::string& syntax = {}, const std::string& mpif = {})
    {
        lists[{feature, 0}].push_back(option);
        SetText(feature, option, "*Value:", value);
        if (!syntax.empty())
            SetText(feature, option, "*MPIFSyntax:", syntax);
        if (!mpif.empty())
            SetText(feature, option, "*MPIFValue:", mpif);
    }
    // The maps of the tests' device: plain and thick paper, white and blue, simplex and long-edge
    // duplex, a cover printed on the front, A4, Letter and custom sizes, an interposer, and
    // inserts after or before their page.
    void AddTicketOptions()
    {
        AddOption("PaperType", "Plain", "0", "keyword", "stationery");
        AddOption("PaperType", "Thick1", "0", "keyword", "cardstock");
        AddOption("SPPaperType", "Plain", "1");
        AddOption("SPPaperType", "Thick1", "2");
        AddOption("PaperColor", "White", "0", "keyword", "white");
        AddOption("PaperColor", "Blue", "0", "keyword", "blue");
        AddOption("SPPaperColor", "White", "1");
        AddOption("SPPaperColor", "Blue", "2");
        AddOption("Duplex", "None", "0", "keyword", "one-sided");
        AddOption("Duplex", "DuplexLongEdge", "1", "keyword", "two-sided-long-edge");
        AddOption("CoverPrintingOptions", "None", "0", "keyword", "no-cover");
        AddOption("CoverPrintingOptions", "FrontOnly", "1", "keyword", "print-front");
        AddOption("SPPaperSize", "Letter", "1", "integer", "(21590,27940)");
        AddOption("SPPaperSize", "A4", "2", "integer", "(21000,29700)");
        AddOption("SPPaperSize", "SpecifySize", "4");
        AddOption("SPTray8Inserter", "Off", "0");
        AddOption("SPTray8Inserter", "On", "1");
        AddOption("InsertOptions", "After", "0");
        AddOption("InsertOptions", "Before", "1");
    }

    HRESULT GetOptionNames(const std::string& keyword, std::vector<std::string>& names,
                           DWORD flag) override
    {
        const auto found = lists.find({keyword, flag});
        if (found == lists.end())
            return E_FAIL;
        names.insert(names.end(), found->second.begin(), found->second.end());
        return S_OK;
    }
    HRESULT GetCurrentOptionBytes(const std::string& keyword, BYTE* buffer, DWORD* size) override
    {
        if (keyword != "SpecialPagesSummary" || size == nullptr)
            return E_FAIL;
        if (buffer == nullptr) {
            *size = static_cast<DWORD>(summary.size());
            return sizeAnswer;
        }
        if (*size < summary.size())
            return E_FAIL;
        std::copy(summary.begin(), summary.end(), buffer);
        return S_OK;
    }
};

} // namespace QvTest
