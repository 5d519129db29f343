// A feature named by its keyword: its option list, its current value found across the device
// models, and the customisation (customised default, lock) of a customised driver edition.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/model/CCustomizeState.h"
#include "platform/WinPrintCore.h"
#include "platform/WinTypes.h"

namespace Qvpf {

class CDDAttribute;
class CDeviceModel;
class CDeviceModelContainer;
class IDeviceModelMgr;

// What a feature read of its customisation when it was built.
class CFeatureCustomizeInfo
{
public:
    CFeatureCustomizeInfo() = default;
    virtual ~CFeatureCustomizeInfo() = default;

    CCustomizeState state;
    std::string flagText;          // the `*CustomizeFlag:` value as read
    std::string customizedDefault; // replaces DefaultOption, already unscrambled
};

// Owns no value: values live in the models of the manager's container, asked in the order 0
// (description), 1 (core driver), 2 (public DEVMODE); the first answer that is exactly S_OK wins,
// so S_FALSE or an error moves on. The keyword, manager and container are not owned and outlive
// the feature. Option names belong to the models.
//
// The public operations GetCurrentOption* and SetCurrentOption* apply the customisation lock;
// the Load*/Store* operations are the unlocked implementations that derived classes override to
// change where a value comes from (callers other than the manager's resets use the locked ones).
// A locked feature answers its customised default and refuses any other option with S_FALSE.
class CFeature
{
public:
    // Reads the customisation state through this class's own operations (derived classes do not
    // take part while the base is built).
    CFeature(IDeviceModelMgr* manager, CDeviceModelContainer* container, const char* keyword,
             uint32_t modelIndex, bool needOptionUpdate);
    CFeature(const CFeature&) = delete;
    CFeature& operator=(const CFeature&) = delete;
    virtual ~CFeature();

    // The filtered option list, cached once it holds a name; E_FAIL when the own model cannot
    // list the options.
    virtual HRESULT GetOptions(const char* const** names, DWORD* count);
    // With the option flag of the manager's option lists, which the paper-size features read as
    // group bits; the plain list here.
    virtual HRESULT GetOptions(const char* const** names, DWORD* count, DWORD optionFlag)
    {
        (void)optionFlag;
        return GetOptions(names, count);
    }
    // Not subject to the lock.
    virtual HRESULT GetCurrentOptionBytes(BYTE* buffer, DWORD* size);
    virtual HRESULT GetCurrentOption(const char** option);
    virtual HRESULT GetCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                       const char** option);
    // The lock tests the option of the first pair only.
    virtual HRESULT SetCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize, BOOL resolveConflicts,
                                       const PRINT_FEATURE_OPTION* pairs, DWORD pairCount,
                                       DWORD* pairsWritten, DWORD* result);
    // E_FAIL when locked.
    virtual HRESULT SetCurrentOptionBytes(const BYTE* data, DWORD size);
    virtual HRESULT SetCurrentOption(const char* option, DWORD* result);
    // The customised view: "DefaultOption" gives the customised default, "*CustomizeFlag:" the
    // flag text ("None" outside a customised edition), "*FactoryDefault:" the source's own
    // DefaultOption.
    virtual HRESULT GetAttribute(const char* name, DWORD* type, const BYTE** data, DWORD* size);
    virtual HRESULT GetAttributeReader(const char* keyword, CDDAttribute* reader);
    virtual HRESULT GetOptionAttribute(const char* option, const char* name, DWORD* type,
                                       const BYTE** data, DWORD* size, LANGID language);
    virtual bool IsCustomValue(const std::u16string& formName, int32_t* formFlags);
    virtual HRESULT GetOptionAttributeReader(const char* option, const char* keyword,
                                             CDDAttribute* reader);
    // 1 document property, 2 printer property; 0 here.
    virtual int32_t GetFeatureType();
    // 2 integer, 6 pick one, 7 text, 8 action; 11 here (no input type).
    virtual uint8_t GetInputType();
    virtual const char* GetName() const;
    // The attribute as the source holds it, without customisation.
    virtual HRESULT GetAttributeValue(const char* name, DWORD* type, const BYTE** data,
                                      DWORD* size);

    virtual HRESULT LoadCurrentOptionBytes(BYTE* buffer, DWORD* size);
    virtual HRESULT LoadCurrentOption(const char** option);
    virtual HRESULT LoadCurrentOptionEx(const DEVMODEW* devmode, DWORD devmodeSize,
                                        const char** option);
    virtual HRESULT StoreCurrentOptionEx(DEVMODEW* devmode, DWORD devmodeSize,
                                         BOOL resolveConflicts, const PRINT_FEATURE_OPTION* pairs,
                                         DWORD pairCount, DWORD* pairsWritten, DWORD* result);
    virtual HRESULT StoreCurrentOptionBytes(const BYTE* data, DWORD size);
    virtual HRESULT StoreCurrentOption(const char* option, DWORD* result);

    virtual HRESULT GetNeedOptionUpdate(DWORD* type, const BYTE** data, DWORD* size);
    virtual HRESULT GetAttributeText(const char* name, const BYTE** data);
    virtual HRESULT EnumOptionsFromModel(const char* const** names, DWORD* count);
    // Drops the entries that the macro "@CM_<name>" does not list, when it evaluates.
    virtual HRESULT RemoveForbiddenOptions(const char* name, std::vector<const char*>& options);
    // The names that the macro "@CM_<keyword>" lists (all of them when it does not evaluate), in
    // input order.
    virtual HRESULT FilterOptionsByMacro(const char* const* names, DWORD count,
                                         std::vector<const char*>& filtered);
    // True when the DEVMODE's dmFields (through the public model) has a bit of the mask.
    virtual bool IsDevmodeFieldSet(const DEVMODEW* devmode, DWORD devmodeSize, DWORD mask);

    [[nodiscard]] const CFeatureCustomizeInfo& CustomizeInfo() const { return m_customize; }

protected:
    [[nodiscard]] CDeviceModel* Model(uint32_t index) const;
    [[nodiscard]] CDeviceModel* OwnModel() const { return Model(m_modelIndex); }
    [[nodiscard]] CDeviceModelContainer* Container() const { return m_container; }
    [[nodiscard]] IDeviceModelMgr* Manager() const { return m_manager; }
    [[nodiscard]] bool IsLocked() const { return m_customize.state.IsLocked(); }

private:
    void LoadCustomizeState();
    // Asks the models in the order 0, 1, 2 until one answers exactly S_OK; otherwise the last
    // answer, E_FAIL when there is no model.
    template <typename Ask>
    HRESULT AskModelsInOrder(Ask ask) const;
    HRESULT AnswerNone(DWORD* type, const BYTE** data, DWORD* size) const;

    CDeviceModelContainer* m_container;
    const char* m_keyword;
    uint32_t m_modelIndex;
    IDeviceModelMgr* m_manager;
    std::vector<const char*> m_optionCache;
    BYTE m_needOptionUpdate;
    CFeatureCustomizeInfo m_customize;
    DWORD m_customizedDefaultType = 0;
    DWORD m_customizedDefaultSize = 0;
};

} // namespace Qvpf
