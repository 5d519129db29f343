// The logger's categories: line building, the root's propagation, the null category.
#include "devmgmt/log/internal/CPmcLogCategory.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/WinSystem.h"
#include "platform/WinTime.h"

namespace {

// Each word is seven characters wide, so messages line up across levels. The level must equal one
// constant exactly; any other value, such as a mix of bits without its own constant, gives an
// empty word.
const char* level_word(uint32_t level)
{
    switch (level) {
    case kPmcLogError:
        return "Error, ";
    case kPmcLogWarn:
        return "Warn , ";
    case kPmcLogInfo:
        return "Info , ";
    case kPmcLogDebug:
        return "Debug, ";
    case kPmcLogTrace:
        return "Trace, ";
    case kPmcLogAll:
        return "All  , ";
    default:
        return "";
    }
}

// Appends printf output to the line, cut at the line limit.
void append_formatted(std::string& line, const char* format, va_list args)
{
    // This also protects the subtraction below, which is unsigned and would wrap for a line longer
    // than the limit.
    if (line.size() >= kPmcLogMaxLine)
        return;
    char buffer[kPmcLogMaxLine + 1];
    const size_t room = kPmcLogMaxLine - line.size();
    // vsnprintf uses up the list it is given; working on a copy leaves the caller's list as it
    // was.
    va_list copy;
    va_copy(copy, args);
    const int written = std::vsnprintf(buffer, room + 1, format, copy);
    va_end(copy);
    // vsnprintf returns the length the whole text would have had. With room for 10 characters and
    // a text of 25 it returns 25 while the buffer holds 10, so the smaller number is appended. A
    // negative result, an encoding error, appends nothing.
    if (written > 0)
        line.append(buffer, std::min(static_cast<size_t>(written), room));
}

void append_printf(std::string& line, const char* format, ...) QVPF_PRINTF_FORMAT(2, 3);
void append_printf(std::string& line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    append_formatted(line, format, args);
    va_end(args);
}

// Both forms are padded to at least eight characters, the width of the blanks written when the ID
// is switched off.
void append_id(std::string& line, DWORD id, uint32_t radix)
{
    if (radix == 16)
        append_printf(line, "%08X", static_cast<unsigned>(id));
    else
        append_printf(line, "%8d", static_cast<int>(id));
}

} // namespace

// Switched-off fields become blanks, so the columns stay put. With IDs of at most eight characters
// the prefix is 23 + 2 + 8 + 2 + 8 + 2 + 16 + 2 = 63 characters; a known level word brings it to
// 70, where the indentation starts.
std::string pmc_log_format_line(const char* category, const CPmcLogLineFormat& format,
                                uint32_t level, const char* message_format, va_list args)
{
    std::string line;
    line.reserve(128);
    if (format.format_flags & kPmcLogTimeStamp) {
        SYSTEMTIME now{};
        GetLocalTime(&now);
        append_printf(line, "%04d/%02d/%02d %02d:%02d:%02d:%03d", now.wYear, now.wMonth, now.wDay,
                      now.wHour, now.wMinute, now.wSecond, now.wMilliseconds);
    } else {
        line.append(23, ' ');
    }
    line += ", ";
    if (format.format_flags & kPmcLogProcessId)
        append_id(line, GetCurrentProcessId(), format.radix);
    else
        line.append(8, ' ');
    line += ", ";
    if (format.format_flags & kPmcLogThreadId)
        append_id(line, GetCurrentThreadId(), format.radix);
    else
        line.append(8, ' ');
    line += ", ";
    // Pads a short name to 16 characters and cuts a longer one there.
    append_printf(line, "%-16.16s", category);
    line += ", ";
    line += level_word(level);
    // Indentation is four spaces a step; a huge count only fills the line.
    const size_t indent =
        std::min(static_cast<size_t>(format.indentation) * 4, kPmcLogMaxLine - line.size());
    // An indentation of 3 adds 12 spaces. When the spaces use up the room, append_formatted finds
    // the line full and drops the message.
    line.append(indent, ' ');
    if (message_format)
        append_formatted(line, message_format, args);
    else
        append_printf(line, "%s", "(client was about to output null message...)");
    return line;
}

// A failed lookup still writes null to *out, but a null argument leaves it untouched. No reference
// is counted: the pointer is only borrowed.
int32_t pmc_log_answer_query(const char* iid, void** out, void* found)
{
    if (!iid || !out)
        return kPmcLogBadArgument;
    *out = found;
    return found ? kPmcLogOk : kPmcLogNoInterface;
}

// ---- CPmcLogCategory

CPmcLogCategory::CPmcLogCategory(std::string name) : m_name(std::move(name)) {}

// A void* carries no type, so each branch first converts to the class that the identifier stands
// for. The caller must cast back to that same class, since another base may lie at another
// address.
void* CPmcLogCategory::find_interface(const char* iid)
{
    if (std::strcmp(iid, kPmcLogObjectIid) == 0)
        return static_cast<IPmcLogObject*>(this);
    if (std::strcmp(iid, kPmcLogCategoryIid) == 0)
        return static_cast<IPmcLogCategory*>(this);
    if (std::strcmp(iid, kPmcLogCategoryOwnerIid) == 0)
        return this;
    return nullptr;
}

int32_t CPmcLogCategory::query_interface(const char* iid, void** out)
{
    // find_interface compares without a null check, so it runs only when both arguments are
    // present.
    return pmc_log_answer_query(iid, out, iid && out ? find_interface(iid) : nullptr);
}

// Sinks are told apart by display name, not by address: a second sink with a known name is
// ignored, still with kPmcLogOk. The category keeps the bare pointer and never deletes it, so a
// sink must live as long as it is listed.
int32_t CPmcLogCategory::add_sink(IPmcLogSink* sink)
{
    if (!sink)
        return kPmcLogBadArgument;
    CPmcLockGuard guard(m_lock);
    const bool present = std::any_of(m_sinks.begin(), m_sinks.end(), [&](IPmcLogSink* kept) {
        return std::strcmp(kept->display_name(), sink->display_name()) == 0;
    });
    if (!present)
        m_sinks.push_back(sink);
    return kPmcLogOk;
}

// write_v tests the mask bit by bit; a mask of 0 silences the category.
int32_t CPmcLogCategory::set_level_mask(uint32_t mask)
{
    return set_format_field(&CPmcLogLineFormat::level_mask, mask);
}

uint32_t CPmcLogCategory::get_level_mask() const
{
    return format_field(&CPmcLogLineFormat::level_mask);
}

int32_t CPmcLogCategory::set_indentation(uint32_t count)
{
    return set_format_field(&CPmcLogLineFormat::indentation, count);
}

uint32_t CPmcLogCategory::get_indentation() const
{
    return format_field(&CPmcLogLineFormat::indentation);
}

int32_t CPmcLogCategory::set_format_flags(uint32_t flags)
{
    return set_format_field(&CPmcLogLineFormat::format_flags, flags);
}

uint32_t CPmcLogCategory::get_format_flags() const
{
    return format_field(&CPmcLogLineFormat::format_flags);
}

int32_t CPmcLogCategory::set_radix(uint32_t radix)
{
    // Checked before anything is stored, so a refused radix leaves the old one in force.
    if (radix != 10 && radix != 16)
        return kPmcLogBadArgument;
    return set_format_field(&CPmcLogLineFormat::radix, radix);
}

uint32_t CPmcLogCategory::get_radix() const
{
    return format_field(&CPmcLogLineFormat::radix);
}

// The getters share this one locked read; the member pointer picks the field.
uint32_t CPmcLogCategory::format_field(uint32_t CPmcLogLineFormat::*field) const
{
    CPmcLockGuard guard(m_lock);
    return m_format.*field;
}

int32_t CPmcLogCategory::set_format_field(uint32_t CPmcLogLineFormat::*field, uint32_t value)
{
    CPmcLockGuard guard(m_lock);
    m_format.*field = value;
    return kPmcLogOk;
}

int32_t CPmcLogCategory::write(uint32_t level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int32_t result = write_v(level, format, args);
    va_end(args);
    return result;
}

// The lock is held from the mask test to the last sink, so lines of one category reach its sinks
// one after another and the list cannot change during the loop. A sink must not log back into the
// same category: its thread may re-enter the lock, and the calls would nest.
int32_t CPmcLogCategory::write_v(uint32_t level, const char* format, va_list args)
{
    CPmcLockGuard guard(m_lock);
    // A masked level counts as success and costs no formatting.
    if ((level & m_format.level_mask) == 0)
        return kPmcLogOk;
    const std::string line = pmc_log_format_line(m_name.c_str(), m_format, level, format, args);
    // A failing sink does not keep the line from the others.
    int32_t result = kPmcLogOk;
    // With several failing sinks the status of the last failure is returned.
    for (IPmcLogSink* sink : m_sinks) {
        const int32_t status = sink->write(line.c_str());
        if (status != kPmcLogOk)
            result = status;
    }
    return result;
}

// Replaces the format but only adds to the sinks already present. The inner block releases the
// lock before add_sink takes it again for each sink.
void CPmcLogCategory::copy_from(const CPmcLogLineFormat& format,
                                const std::vector<IPmcLogSink*>& sinks)
{
    {
        CPmcLockGuard guard(m_lock);
        m_format = format;
    }
    for (IPmcLogSink* sink : sinks)
        (void)add_sink(sink);
}

CPmcLogLineFormat CPmcLogCategory::line_format() const
{
    CPmcLockGuard guard(m_lock);
    return m_format;
}

// Returns a copy of the list, which the caller can walk without the lock; the sinks themselves are
// shared.
std::vector<IPmcLogSink*> CPmcLogCategory::sinks() const
{
    CPmcLockGuard guard(m_lock);
    return m_sinks;
}

// ---- CPmcLogRootCategory

CPmcLogRootCategory::CPmcLogRootCategory() : CPmcLogCategory("All") {}

// Unlike the base class, the root does not answer kPmcLogCategoryOwnerIid, but it does answer the
// writer and root identifiers.
void* CPmcLogRootCategory::find_interface(const char* iid)
{
    if (std::strcmp(iid, kPmcLogObjectIid) == 0)
        return static_cast<IPmcLogObject*>(this);
    if (std::strcmp(iid, kPmcLogCategoryIid) == 0 || std::strcmp(iid, kPmcLogWriterIid) == 0)
        return static_cast<IPmcLogCategory*>(this);
    if (std::strcmp(iid, kPmcLogRootIid) == 0)
        return this;
    return nullptr;
}

// Applies a change to the root first and, only if the root accepts it, to the attached categories,
// whose own results are ignored. The list stays locked throughout, and each category's own lock is
// taken inside it.
template <typename Apply>
int32_t CPmcLogRootCategory::apply_to_all(Apply apply)
{
    CPmcLockGuard guard(m_attached_lock);
    const int32_t result = apply(static_cast<CPmcLogCategory&>(*this));
    if (result != kPmcLogOk)
        return result;
    for (CPmcLogCategory* category : m_attached)
        (void)apply(*category);
    return kPmcLogOk;
}

int32_t CPmcLogRootCategory::add_sink(IPmcLogSink* sink)
{
    // The qualified call bypasses the virtual function. A plain c.add_sink would, for the root
    // itself, land here again and never end.
    return apply_to_all([&](CPmcLogCategory& c) { return c.CPmcLogCategory::add_sink(sink); });
}

int32_t CPmcLogRootCategory::set_level_mask(uint32_t mask)
{
    return apply_to_all(
        [&](CPmcLogCategory& c) { return c.CPmcLogCategory::set_level_mask(mask); });
}

int32_t CPmcLogRootCategory::set_indentation(uint32_t count)
{
    return apply_to_all(
        [&](CPmcLogCategory& c) { return c.CPmcLogCategory::set_indentation(count); });
}

int32_t CPmcLogRootCategory::set_format_flags(uint32_t flags)
{
    return apply_to_all(
        [&](CPmcLogCategory& c) { return c.CPmcLogCategory::set_format_flags(flags); });
}

int32_t CPmcLogRootCategory::set_radix(uint32_t radix)
{
    // For a radix of 8 the root refuses first, so no attached category is touched.
    return apply_to_all([&](CPmcLogCategory& c) { return c.CPmcLogCategory::set_radix(radix); });
}

// The new category takes over the root's present format and sinks, and follows later changes made
// through the root. Only the pointer is kept, so it must be detached before it is destroyed.
int32_t CPmcLogRootCategory::attach(CPmcLogCategory* category)
{
    if (!category)
        return kPmcLogBadArgument;
    // Copying and listing happen under one lock: a change through the root comes either before the
    // copy or after the category is listed, and is not missed.
    CPmcLockGuard guard(m_attached_lock);
    category->copy_from(line_format(), sinks());
    m_attached.push_back(category);
    return kPmcLogOk;
}

// The category keeps the format and sinks it has; only later changes of the root pass it by.
int32_t CPmcLogRootCategory::detach(CPmcLogCategory* category)
{
    CPmcLockGuard guard(m_attached_lock);
    const auto found = std::find(m_attached.begin(), m_attached.end(), category);
    if (found == m_attached.end())
        return kPmcLogNotFound;
    m_attached.erase(found);
    return kPmcLogOk;
}

// Attached categories are dropped from the list but keep their settings, and the sinks are
// forgotten, not destroyed.
void CPmcLogRootCategory::reset_defaults()
{
    CPmcLockGuard guard(m_attached_lock);
    m_attached.clear();
    // Taken after the list lock, the same order as in apply_to_all; the reverse order could
    // deadlock with it.
    CPmcLockGuard own(m_lock);
    m_format = CPmcLogLineFormat{};
    m_sinks.clear();
}

// ---- CPmcLogNullCategory

int32_t CPmcLogNullCategory::query_interface(const char* iid, void** out)
{
    void* found = nullptr;
    // Answers the object, category and writer identifiers, so a caller asking for a writer gets a
    // usable object here too; other identifiers give kPmcLogNoInterface.
    if (iid && out) {
        if (std::strcmp(iid, kPmcLogObjectIid) == 0)
            found = static_cast<IPmcLogObject*>(this);
        else if (std::strcmp(iid, kPmcLogCategoryIid) == 0 ||
                 std::strcmp(iid, kPmcLogWriterIid) == 0)
            found = static_cast<IPmcLogCategory*>(this);
    }
    return pmc_log_answer_query(iid, out, found);
}
