// The query interface of a device description: the parts that need no image.
#include "core/description/CDeviceDescription_PlugIn.h"

#include <atomic>
#include <string_view>

namespace Qvpf {

namespace {

// Holds what a description can do without an image: neutral answers for queries that a derived
// class may override, a process-wide counter that numbers the objects, and the text work of
// keeping a folder and splitting a value. A base query answers with nothing found, index 0 or
// null.
std::atomic<uint64_t> g_nextSerial{1};

} // namespace

// Relaxed order is enough: the atomic step alone makes each number distinct, and no other data is
// published through the counter.
CDeviceDescription_PlugIn::CDeviceDescription_PlugIn()
    : m_serial(g_nextSerial.fetch_add(1, std::memory_order_relaxed))
{}

CDeviceDescription_PlugIn::~CDeviceDescription_PlugIn() = default;

HRESULT CDeviceDescription_PlugIn::FindNodes(const DxdNodeRef*, const char*,
                                             std::vector<DxdNodeRef>&) const
{
    return S_OK;
}

uint32_t CDeviceDescription_PlugIn::GetFirstChildIndex(const DxdNodeRef*) const
{
    return 0;
}

const char* CDeviceDescription_PlugIn::GetValueByIndex(uint32_t) const
{
    return nullptr;
}

const char* CDeviceDescription_PlugIn::GetNodeValue(const DxdNodeRef*) const
{
    return nullptr;
}

void CDeviceDescription_PlugIn::SetBaseDirectory(const std::u16string& path)
{
    const size_t slash = path.rfind(u'\\');
    if (slash != std::u16string::npos)
        m_baseDirectory = path.substr(0, slash + 1);
}

bool CDeviceDescription_PlugIn::SplitValue(const char* value,
                                           std::vector<std::string>& tokens) const
{
    if (!value)
        return false;
    const std::string_view text(value);
    const size_t end = text.size();
    auto isBlank = [&](size_t i) { return text[i] == ' ' || text[i] == '\n'; };
    auto isSeparator = [&](size_t i) { return text[i] == '(' || text[i] == ',' || text[i] == ')'; };

    // One token a round: for LIST(A, B), a = 0, b = 4 and c = 3 give LIST; the next rounds start
    // at 5 and 7 and give A and, past the blank, B.
    size_t i = 0;
    while (i < end) {
        size_t a = i;
        while (a < end && isBlank(a))
            ++a;
        if (a == end)
            break;
        size_t b = a;
        while (b < end && !isSeparator(b))
            ++b;
        // The token's last character: before the separator, or anywhere when it stands first.
        const size_t searchEnd = b == 0 ? end : b;
        size_t c = end;
        for (size_t k = searchEnd; k > 0; --k) {
            if (!isBlank(k - 1)) {
                c = k - 1;
                break;
            }
        }
        if (c < a)
            tokens.emplace_back(text.substr(a, 1));
        else
            tokens.emplace_back(text.substr(a, c == end ? end - a : c - a + 1));
        // Steps over the separator. Without one b equals end, so i becomes end + 1 and the loop
        // still stops.
        i = b + 1;
    }
    return true;
}

} // namespace Qvpf
