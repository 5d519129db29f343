// The device-information object's job lists, character sets and job cancelling.
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "devmgmt/api/CPSWDevInfo.h"
#include "devmgmt/api/CPSWDevInfoRows.h"
#include "devmgmt/api/PSWStatus.h"

using namespace NPSWDevInfoRows;

namespace {

constexpr const char* kJobColumns[] = {
    "1.3.6.1.4.1.32473.1.8.59.6.1.1.4",  "1.3.6.1.4.1.32473.1.8.59.6.1.1.9",
    "1.3.6.1.4.1.32473.1.8.59.6.1.1.10", "1.3.6.1.4.1.32473.1.8.59.16.1.1.5",
    "1.3.6.1.4.1.32473.1.8.59.16.1.1.6", "1.3.6.1.4.1.32473.1.8.59.6.1.1.5",
    "1.3.6.1.4.1.32473.1.8.59.6.1.1.6",  "1.3.6.1.4.1.32473.1.8.59.10.1.1.7",
    "1.3.6.1.4.1.32473.1.8.59.6.1.1.3",  "1.3.6.1.4.1.32473.1.8.59.10.1.1.10",
    "1.3.6.1.4.1.32473.1.8.59.16.1.1.4", "1.3.6.1.4.1.32473.1.8.59.16.1.1.7"};
// Position of column 7 of table 10 in kJobColumns. Its cell gives a text, and its row index
// carries the job identifier, so this must move along with the list.
constexpr size_t kJobIdColumn = 7;
constexpr uint32_t kJobTypes[] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
constexpr int32_t kKindSeparator = 17;
constexpr const char* kDeviceTextColumn = "1.3.6.1.4.1.32473.1.8.51.5.1.1.4";
constexpr const char* kCancelColumn = "1.3.6.1.4.1.32473.1.8.76.3.2.1.1";
constexpr int32_t kCancelValue = 1414;
// Octets of a job identifier on the wire at most; a longer one is no identifier of a job.
constexpr size_t kMaxJobIdLength = 255;
// Bounds only what decode_job_id() takes from a row index; cancel_job() accepts identifiers up to
// kMaxJobIdLength.
constexpr size_t kMaxJobIdOctets = 8;

// One pair per selector: the column naming the localization in use, and the column that gives the
// character set of a localization.
struct CCharSetColumns
{
    const char* localization;
    const char* char_set;
};
constexpr CCharSetColumns kCharSetColumns[] = {
    {"1.3.6.1.2.1.43.5.1.1.2", "1.3.6.1.2.1.43.7.1.1.4"},
    {"1.3.6.1.4.1.32473.1.8.51.3.1.1.1", "1.3.6.1.4.1.32473.1.8.51.4.1.1.7"},
};

// DateAndTime: year in two unsigned octets, then month to seconds as signed octets.
PSWDateTime date_time(const CRowView& row, size_t i)
{
    // Seven octets reach as far as the seconds; the tenths and the time zone that DateAndTime may
    // add are not read.
    uint8_t octets[7] = {};
    row.octets(i, octets, sizeof octets);
    PSWDateTime out{};
    // High octet first: 7 and 232 give 7 * 256 + 232 = 2024.
    out.year = static_cast<int16_t>(octets[0] * 256 + octets[1]);
    int16_t* const fields[] = {&out.month, &out.day, &out.hour, &out.minute, &out.second};
    for (size_t f = 0; f < std::size(fields); ++f)
        *fields[f] = static_cast<int8_t>(octets[2 + f]);
    return out;
}

} // namespace

// Example: "1.3.65.66.67" loses the device index 1 and the length 3, and the octets 65, 66, 67
// become the identifier. The length is skipped without being compared with the octets that follow.
int32_t CPSWDevInfo::decode_job_id(const char* index, char* field, size_t capacity)
{
    // Emptied first, so the early returns, the conversion error among them, leave an empty text
    // instead of old contents.
    psw_copy_text(field, capacity, "");
    if (index == nullptr)
        return kPSWOk;
    // Device index and length first, then the octets.
    const char* at = index;
    for (int skip = 0; skip < 2; ++skip) {
        at = std::strchr(at, '.');
        if (at == nullptr)
            return kPSWOk;
        ++at;
    }
    uint8_t octets[kMaxJobIdOctets] = {};
    size_t count = 0;
    // Ends at the last sub-identifier, after a trailing dot or at eight octets; whatever follows
    // the eighth is not looked at, not even for values above 255.
    while (at != nullptr && *at != '\0' && count < kMaxJobIdOctets) {
        uint32_t value = 0;
        if (!first_subid(at, &value) || value > 255)
            return kPSWConversionError;
        octets[count++] = static_cast<uint8_t>(value);
        at = std::strchr(at, '.');
        if (at != nullptr)
            ++at;
    }
    int32_t code = 0;
    // The octets are wrapped in an octet-string value so that text_into() treats them like a text
    // cell read from the device.
    const CPmcOwned<IPmsValue> text(pms_create_value(kPmsOctetString, &code));
    if (text == nullptr)
        return code;
    code = text->set_octets(octets, count);
    if (code == 0)
        CRowView::text_into(text.get(), field, capacity);
    return code;
}

std::string CPSWDevInfo::encode_job_id(std::string_view job_id)
{
    std::string instance = "101." + std::to_string(job_id.size());
    for (const char c : job_id)
        instance += "." + std::to_string(static_cast<unsigned char>(c));
    return instance;
}

// Reads one full instance with a request of its own, which lets read_char_set() call it while it
// is still going through the rows of its walk.
int32_t CPSWDevInfo::get_index_integer(const char* oid, int32_t* value) const
{
    COwnedRequest request;
    if (const int32_t code = open_request(&request.get_data, nullptr); code != 0)
        return code;
    if (const int32_t code = request.get_data->add_oid_string(oid, false); code != 0) {
        log_error("pGetData->add_oid_string()");
        return code;
    }
    return request.get_data->get_integer(value);
}

int32_t CPSWDevInfo::get_device_text(uint32_t table_index, int32_t value, char* field,
                                     size_t capacity) const
{
    char oid[128] = {};
    // The instance is table index, value, character set: 1, 5 and 3 append ".1.5.3" to the column.
    // The character set is the member as it stands, so it has to be read beforehand;
    // get_number_of_job_info() sees to that. Even with the longest numbers the text takes under 70
    // of the 128 bytes.
    std::snprintf(oid, sizeof oid, "%s.%u.%d.%d", kDeviceTextColumn, table_index, value,
                  m_char_set_private);
    COwnedRequest request;
    if (const int32_t code = open_request(&request.get_data, nullptr); code != 0)
        return code;
    if (const int32_t code = request.get_data->add_oid_string(oid, false); code != 0) {
        log_error("pGetData->add_oid_string()");
        return code;
    }
    return request.get_data->get_string(field, capacity);
}

int32_t CPSWDevInfo::read_char_set(uint32_t selector)
{
    // The selector is not checked here; callers pass only 0 or 1.
    const CCharSetColumns& columns = kCharSetColumns[selector];
    int32_t& member = selector == 0 ? m_char_set_printer : m_char_set_private;
    COwnedRequest request;
    if (const int32_t code = open_request(&request.get_data, nullptr); code != 0)
        return code;
    const char* const walked[] = {columns.localization};
    if (const int32_t code = walk_columns(*request.get_data, walked, 1, &request.rows); code != 0)
        return code;
    // Two steps per row: the row gives a device index and its localization, and together they name
    // the cell holding the character set. Device 1 with localization 2 reads instance ".1.2". With
    // several devices the last one read decides the member.
    return for_each_row(*request.rows, [&](const IPmsPdu& row) {
        const CRowView view(row, walked, 1);
        uint32_t device = 0;
        const char* index = view.index(0);
        // A row without a usable index is passed over, not treated as a failure.
        if (index == nullptr || !first_subid(index, &device))
            return kPSWOk;
        char oid[128] = {};
        std::snprintf(oid, sizeof oid, "%s.%u.%d", columns.char_set, device, view.integer(0));
        int32_t value = 0;
        const int32_t code = get_index_integer(oid, &value);
        // Stored only on success, so a failed lookup keeps the last good value.
        if (code == kPSWOk)
            member = value;
        return code;
    });
}

int32_t CPSWDevInfo::get_char_set(uint32_t selector, int32_t* value)
{
    if (selector > 1 || value == nullptr)
        return kPSWInvalidArgument;
    if (const int32_t code = read_char_set(selector); code != kPSWOk)
        return code;
    *value = selector == 0 ? m_char_set_printer : m_char_set_private;
    return kPSWOk;
}

// Builds one job from cells of several tables and sends up to three further requests for its
// texts, so a long job list costs many round trips. The first failing step ends the job.
int32_t CPSWDevInfo::fill_job(const IPmsPdu& row, PSWJobInfo& job) const
{
    const CRowView view(row, kJobColumns, std::size(kJobColumns), false);
    job.job_type = type_code(view.value(0), "1.3.6.1.4.1.32473.1.8.58.2.", kJobTypes);
    job.kind_value = view.integer(1);
    job.value_10 = view.integer(2);
    job.value_16_5 = view.unsigned_integer(3);
    job.value_16_6 = view.unsigned_integer(4);
    // These cells hold a number, not the text itself; the number and the first sub-identifier of
    // the cell's index lead get_device_text() to the text.
    struct
    {
        size_t column;
        char* field;
    } const texts[] = {{5, job.text_6_5}, {6, job.text_6_6}, {kJobIdColumn, job.text_10_7}};
    for (const auto& text : texts) {
        uint32_t table_index = 0;
        const char* index = view.index(text.column);
        // A cell of another column has no text of this job.
        if (index == nullptr || !first_subid(index, &table_index))
            continue;
        // One capacity, that of text_6_5, is passed for all three fields, so text_6_6 and
        // text_10_7 must not be smaller.
        if (const int32_t code = get_device_text(table_index, view.integer(text.column), text.field,
                                                 sizeof job.text_6_5);
            code != kPSWOk)
            return code;
    }
    if (const int32_t code = decode_job_id(view.index(kJobIdColumn), job.job_id, sizeof job.job_id);
        code != kPSWOk)
        return code;
    view.text(8, job.text_6_3);
    job.date_time_1 = date_time(view, 9);
    job.date_time_2 = date_time(view, 10);
    job.date_time_3 = date_time(view, 11);
    return kPSWOk;
}

int32_t CPSWDevInfo::get_number_of_job_info(uint32_t kind, int32_t* count)
{
    if (kind > 2 || count == nullptr)
        return kPSWInvalidArgument;
    // The job texts are looked up by this character set. A value other than 0 is reused by later
    // calls; get_char_set(1) reads it afresh.
    if (m_char_set_private == 0)
        if (const int32_t code = read_char_set(1); code != kPSWOk)
            return code;
    m_jobs.clear();
    COwnedRequest request;
    if (const int32_t code = open_request(&request.get_data, nullptr); code != 0)
        return code;
    if (const int32_t code =
            walk_columns(*request.get_data, kJobColumns, std::size(kJobColumns), &request.rows);
        code != 0)
        return code;
    const int32_t code = for_each_row(*request.rows, [&](const IPmsPdu& row) {
        PSWJobInfo job{};
        if (const int32_t filled = fill_job(row, job); filled != kPSWOk)
            return filled;
        // The filter runs after the job is filled, so a job of the unwanted kind still costs its
        // requests and can still fail the read.
        const bool separated = job.kind_value == kKindSeparator;
        if (kind == 0 || (kind == 1 && !separated) || (kind == 2 && separated))
            m_jobs.push_back(job);
        return kPSWOk;
    });
    if (code == kPSWOk)
        *count = static_cast<int32_t>(m_jobs.size());
    return code;
}

int32_t CPSWDevInfo::get_job_info(int32_t index, PSWJobInfo* info) const
{
    const auto at = static_cast<uint32_t>(index);
    if (info == nullptr)
        return kPSWInvalidArgument;
    if (at >= m_jobs.size())
        return kPSWIndexOutOfRange;
    *info = m_jobs[at];
    return kPSWOk;
}

int32_t CPSWDevInfo::cancel_job(const char* job_id)
{
    if (job_id == nullptr)
        return kPSWInvalidArgument;
    // Looks at 256 characters at most. A result of 256 means no terminator among them, so 255 is
    // the longest identifier accepted.
    const size_t length = psw_field_length(job_id, kMaxJobIdLength + 1);
    if (length > kMaxJobIdLength)
        return kPSWInvalidArgument;
    // Never a guessed community: without a configured or given one nothing is sent.
    if (m_write_community[0] == '\0') {
        log_error("no write community");
        return kPSWInvalidArgument;
    }
    const std::string instance = encode_job_id(std::string_view(job_id, length));
    COwnedRequest request;
    // The write community is passed explicitly; with null the request would go out under the read
    // community.
    if (const int32_t code = open_request(&request.get_data, m_write_community); code != 0)
        return code;
    if (const int32_t code =
            request.get_data->add_oid_value(kCancelColumn, instance.c_str(), kCancelValue);
        code != 0) {
        log_error("pGetData->add_oid_string()");
        return code;
    }
    // Nothing reaches the device before this call; the steps above only prepare the request. The
    // job snapshot is not changed, so the list has to be read again to see the effect.
    const int32_t code = request.get_data->set_data();
    if (code != 0)
        log_error("pGetData->set_data()");
    return code;
}
