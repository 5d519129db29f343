// The machine's MSXML 6 classes (platform/WinMsXml.h), for the parts of the machine that act as
// the core driver and for tests: the objects its helpers' CreateInstanceOfMSXMLObject makes.
#pragma once

#include "platform/WinMsXml.h"

namespace QvEmu {

// A new object of CLSID_DOMDocument60 or CLSID_MXNamespaceManager60 asked for riid (in-process
// only, no aggregation): REGDB_E_CLASSNOTREG for another class or a context without
// CLSCTX_INPROC_SERVER, CLASS_E_NOAGGREGATION with an outer object, E_NOINTERFACE for an
// interface the class lacks. *object is null on failure.
[[nodiscard]] HRESULT CreateMsXmlObject(REFCLSID clsid, LPUNKNOWN outer, DWORD clsContext,
                                        REFIID riid, LPVOID* object);

} // namespace QvEmu
