// A plug-in's object as the core makes it: through the module's class factory.
#pragma once

#include "platform/WinCom.h"

namespace QvFuzz {

// The object of the class with the interface; null when the factory or the object cannot be had.
template <class TInterface>
TInterface* MakePluginObject(HRESULT (*getClassObject)(REFCLSID, REFIID, LPVOID*), REFCLSID clsid,
                             REFIID iid)
{
    IClassFactory* factory = nullptr;
    if (getClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)) != S_OK)
        return nullptr;
    TInterface* object = nullptr;
    const HRESULT made = factory->CreateInstance(nullptr, iid, reinterpret_cast<void**>(&object));
    factory->Release();
    return made == S_OK ? object : nullptr;
}

} // namespace QvFuzz
