// The base of every logger object: interface queries by textual identifier.
#pragma once

#include <cstdint>

// Status codes of the logger.
constexpr int32_t kPmcLogOk = 0;
constexpr int32_t kPmcLogBadArgument = -2; // missing argument, radix other than 10 or 16
constexpr int32_t kPmcLogNoMemory = -3;
constexpr int32_t kPmcLogNoInterface = -4;     // unknown interface identifier
constexpr int32_t kPmcLogNotFound = -6;        // no category has the name
constexpr int32_t kPmcLogLineTooLarge = -7;    // a line larger than a file sink's maximum size
constexpr int32_t kPmcLogCannotOpenFile = -10; // the log file cannot be opened or created

// Interface identifiers answered by query_interface.
constexpr const char* kPmcLogObjectIid = "da74598a-9178-43c9-86c6-cee9988f1b7f";
constexpr const char* kPmcLogCategoryIid = "5fe5b960-6b6f-11d5-82ea-00e02941dfe1";
constexpr const char* kPmcLogCategoryOwnerIid = "d638c730-6b6f-11d5-82ea-00e02941dfe1";
constexpr const char* kPmcLogWriterIid = "a1fc9560-6b6f-11d5-82ea-00e02941dfe1";
constexpr const char* kPmcLogRootIid = "34430190-6b77-11d5-82ea-00e02941dfe1";
constexpr const char* kPmcLogSinkIid = "13102460-7602-11d5-82f1-00e02941dfe1";
constexpr const char* kPmcLogFileSinkIid = "2fb9f6c0-7602-11d5-82f1-00e02941dfe1";

class IPmcLogObject
{
public:
    // 0 and the interface in *out; -2 for a null identifier or out-pointer (*out untouched for a
    // null identifier), -4 and null for an identifier this object does not have. The interface
    // is lent: it lives as long as the object.
    [[nodiscard]] virtual int32_t query_interface(const char* iid, void** out) = 0;

protected:
    ~IPmcLogObject() = default;
};
