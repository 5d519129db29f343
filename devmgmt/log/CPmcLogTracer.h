// Writes "[name] enter." when a traced function starts and "[name] exit." on every way out.
#pragma once

#include "devmgmt/log/IPmcLogCategory.h"

class CPmcLogTracer
{
public:
    // Both lines at level Trace into category; name must outlive the tracer.
    CPmcLogTracer(IPmcLogCategory* category, const char* name);
    ~CPmcLogTracer();
    CPmcLogTracer(const CPmcLogTracer&) = delete;
    CPmcLogTracer& operator=(const CPmcLogTracer&) = delete;

private:
    IPmcLogCategory* m_category;
    const char* m_name;
};
