// Status codes that the PSW functions return to their callers.
#pragma once

#include <cstdint>

constexpr int32_t kPSWOk = 0;
constexpr int32_t kPSWInitNoMemory = 3;   // PSWInit only: the handle cannot be allocated
constexpr int32_t kPSWBadController = -1; // controller description of an unknown form
constexpr int32_t kPSWInvalidArgument = -2;
constexpr int32_t kPSWNoMemory = -3;
constexpr int32_t kPSWNotSupported = -5;
constexpr int32_t kPSWNoValue = -7;        // an answer carried no value for an object
constexpr int32_t kPSWNoDevice = -8;       // no option or device-information object
constexpr int32_t kPSWV3NoValueKind = -10; // SNMPv3: no value kind, or only an engine probe
constexpr int32_t kPSWIndexOutOfRange = -11;
constexpr int32_t kPSWSnmpLibrary = -200; // SNMPv3: any other failure of the SNMP library
constexpr int32_t kPSWSocketCreate = -202;
constexpr int32_t kPSWTimeout = -203; // no answer on any try
constexpr int32_t kPSWReceiveFailed = -204;
constexpr int32_t kPSWSendFailed = -205;
constexpr int32_t kPSWMessageTooLarge = -211; // the request exceeds the maximum message size
constexpr int32_t kPSWTooBig = -212;          // tooBig, and the request cannot be split further
// A table walk reached its bound of rows, of requests per row, or of name length (a hostile or
// broken agent); the rows read so far stay.
constexpr int32_t kPSWWalkOutOfBounds = -213;
constexpr int32_t kPSWSecurityRefused = -214; // SNMPv3 security parameters refused
constexpr int32_t kPSWUndecodable = -250;
constexpr int32_t kPSWRequestIdMismatch = -251;
