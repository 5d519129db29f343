// What the job-control fuzz targets share: scripted settings that switch every identity, account,
// hold and document maker on, and the check of a composed header.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/jobcontrol/CJclComposer.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "tests/core/jobcontrol/JobSettingsMgr.h"

namespace QvFuzz {

// `choice`: bits 0-1 the job language (modulo 3), bit 2 UTF-8 text, bit 3 billing identities,
// bit 4 a printer of its own limits.
inline void SetJobSettings(QvTest::CJobSettingsMgr& settings, uint8_t choice)
{
    static const char* const kLanguages[] = {"PS", "PCL", "RDK"};
    settings.options["PDLKind"] = kLanguages[choice % 3];
    settings.options["BannerSheet"] = "Printer";
    if ((choice & 0x4) != 0)
        settings.options["pfsst_PJLUTF8"] = "On";
    settings.options["AccountingSystem"] = "Standard";
    settings.options["AccountIDSelection"] = (choice & 0x8) != 0 ? "UseAll" : "UserID_AccountID";
    settings.options["pfsst_DeviceType"] = (choice & 0x10) != 0 ? "Printer" : "MF";
    settings.options["pfsst_FeatureSet"] = "QV";
    settings.options["FaxResolution"] = "Fine";
    settings.options["OffsetStacking"] = "OffsetPerJob";
    for (const char* key : {"CNAM", "JOAU", "JOBNAME", "ACNA"}) {
        settings.SetText("PJLInfo", key, "*MaxLength:", "32");
        settings.SetText("PJLInfo", key, "*MinMaxSb:", "20,7E,A1,FF");
        settings.SetText("PJLInfo", key, "*MinMaxDb:", "81,40,9F,FC");
    }
}

// The header opens with its one universal exit, ends with the terminator, and holds no control
// byte inside a line; else the run aborts.
inline void CheckHeader(std::string_view header, std::string_view terminator)
{
    constexpr std::string_view kUel = "\x1B%-12345X";
    if (!header.starts_with(kUel) || header.find(kUel, 1) != std::string_view::npos ||
        !header.ends_with(terminator))
        std::abort();
    header.remove_prefix(kUel.size());
    while (!header.empty()) {
        const size_t end = header.find(terminator);
        if (end == std::string_view::npos)
            std::abort();
        const std::string_view line = header.substr(0, end);
        if (std::any_of(line.begin(), line.end(),
                        [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }))
            std::abort();
        header.remove_prefix(end + terminator.size());
    }
}

// Composes the header over the settings and the record and checks it.
inline void ComposeAndCheck(QvTest::CJobSettingsMgr& settings, const Qvpf::JobInfoBlock& record,
                            uint8_t choice)
{
    int32_t sheets = 0;
    Qvpf::CJclComposer composer(&settings, &record, sheets);
    std::string header;
    (void)composer.MakeJclHeader(header);
    CheckHeader(header, choice % 3 == 0 ? "\r\n" : "\n");
}

} // namespace QvFuzz
