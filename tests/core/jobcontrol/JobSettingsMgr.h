// The scripted manager of the job-control tests: the paper tests' scripted settings, with wide
// options that fail for empty values as the real manager's do, and a count of the constraint
// refreshes asked for.
#pragma once

#include <string>

#include "core/util/TextConvert.h"
#include "tests/core/model/PaperTestManager.h"

namespace QvTest {

class CJobSettingsMgr : public CPaperTestMgr
{
public:
    int cstHandlerBuilds = 0;

    HRESULT GetCurrentOptionW(const std::string& keyword, std::u16string& option) override
    {
        std::string text;
        if (GetCurrentOptionString(keyword, text) != S_OK || text.empty())
            return E_FAIL;
        option = Qvpf::Utf8ToWide(text);
        return option.empty() ? E_FAIL : S_OK;
    }
    bool CreateCstHandler() override
    {
        ++cstHandlerBuilds;
        return false;
    }
};

} // namespace QvTest
