// What the job-control fuzz targets share: scripted settings that switch every identity, account,
// hold and document maker on, the job's code page, and the shared oracle over a composed header.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "core/jobcontrol/CJclComposer.h"
#include "core/jobcontrol/JobInfoBlock.h"
#include "tests/core/jobcontrol/JobSettingsMgr.h"
#include "tests/support/JobTextOracle.h"
#include "platform/WinNls.h"
#include "platform/emu/EmuNls.h"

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

// The job's ANSI code page, from an input byte: 1252 or one of the double-byte code pages.
inline UINT SetJobCodePage(uint8_t choice)
{
    static constexpr UINT kCodePages[] = {1252, 932, 936, 949, 950};
    const UINT codePage = kCodePages[choice % std::size(kCodePages)];
    if (!QvEmu::SetAnsiCodePage(codePage))
        std::abort();
    return codePage;
}

// Aborts the run, saying why, when the oracle found a fault.
inline void Require(const std::string& fault, std::string_view text)
{
    if (fault.empty())
        return;
    std::fprintf(stderr, "%s\n%s\n", fault.c_str(), QvTest::OracleShow(text).c_str());
    std::abort();
}

// Composes the header over the settings and the record and checks it with the shared oracle in
// the code page the record's texts are in; the header.
inline std::string ComposeAndCheck(QvTest::CJobSettingsMgr& settings,
                                   const Qvpf::JobInfoBlock& record, uint8_t choice)
{
    int32_t sheets = 0;
    Qvpf::CJclComposer composer(&settings, &record, sheets);
    std::string header;
    (void)composer.MakeJclHeader(header);
    const UINT codePage = (choice & 0x4) != 0 ? CP_UTF8 : GetACP();
    Require(QvTest::HeaderFault(header, choice % 3 == 0 ? "\r\n" : "\n", codePage), header);
    return header;
}

} // namespace QvFuzz
