// Enter and exit lines of traced functions.
#include "devmgmt/log/CPmcLogTracer.h"

// Brackets a scope with trace lines: the constructor writes the enter line, the destructor the
// exit line. A null category silences both.
CPmcLogTracer::CPmcLogTracer(IPmcLogCategory* category, const char* name)
    : m_category(category), m_name(name)
{
    if (m_category)
        (void)m_category->write(kPmcLogTrace, "[%s] enter.", m_name);
}

CPmcLogTracer::~CPmcLogTracer()
{
    if (m_category)
        (void)m_category->write(kPmcLogTrace, "[%s] exit.", m_name);
}
