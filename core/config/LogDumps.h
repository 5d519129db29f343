// The debug log's dumps of the public DEVMODE, its dmFields and the private settings.
#pragma once

#include <functional>

#include "core/config/CLog.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// "<PublicDevmode>" and one line per field: the name padded to 25 characters, "=  " and the
// value (texts as UTF-8, numbers in decimal).
void DumpPublicDevmode(CLog& log, const DEVMODEW& devmode);
// "<dmFields>" and one line per known bit: its name padded to 25 characters, "=  ", ON or OFF.
void DumpDevmodeFields(CLog& log, const DEVMODEW& devmode);
// The dumps the log flags select for one DEVMODE, each followed by an empty line, or
// "lpDevmode = NULL" when there is none.
void DumpDevmodeGroup(CLog& log, const DEVMODEW* devmode);

// What the private dump reads: a feature's current option, and a feature attribute's data
// (EATTRIBUTE_DATATYPE type, bytes, size). Both answer S_OK on success.
using CurrentOptionReader = std::function<HRESULT(const char* feature, const char** option)>;
using FeatureAttributeReader = std::function<HRESULT(const char* feature, const char* attribute,
                                                     DWORD* type, const BYTE** data, DWORD* size)>;

// "<PrivateDevmode>" and the current options of OutputBin, OutputMethod, OutputColor and
// BypassPaperType (skipped when PDLKind's DefaultOption is "PS"); "Failed to get the setting of
// <feature>" for one that cannot be read. A secret (IsEncryptedSecurity of its `*Security:`)
// shows "set" or "not set" instead of its value.
void DumpPrivateSettings(CLog& log, const CurrentOptionReader& readOption,
                         const FeatureAttributeReader& readAttribute);

// The private dump through a device model manager (IDeviceModelMgr).
template <class Manager>
void DumpPrivateDevmode(CLog& log, Manager& manager)
{
    DumpPrivateSettings(
        log,
        [&](const char* feature, const char** option) {
            return manager.GetCurrentOption(feature, option);
        },
        [&](const char* feature, const char* attribute, DWORD* type, const BYTE** data,
            DWORD* size) {
            return manager.GetFeatureAttributeRaw(feature, attribute, type, data, size);
        });
}

// The private dump through a device model (CDeviceModel) built over a DEVMODE's private part.
template <class Model>
void DumpPrivateDevmodeFromModel(CLog& log, Model& model)
{
    DumpPrivateSettings(
        log,
        [&](const char* feature, const char** option) {
            return model.GetCurrentOption(feature, option);
        },
        [&](const char* feature, const char* attribute, DWORD* type, const BYTE** data,
            DWORD* size) {
            return model.GetFeatureAttributeByName(feature, attribute, type, data, size);
        });
}

} // namespace Qvpf
