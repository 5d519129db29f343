// Set-up of the end-to-end PSW tests: snmpsim with its request log and a write community that
// takes SETs, a reader of the data sets, and the builder of expected records as bytes.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "tests/devmgmt/snmp/AgentProcessSupport.h"
#include "tests/support/ByteDiff.h"

namespace NPswEndToEnd {

// One object of a data set: its tag ("2", "4", "4x", "6", "66", ...) and its value text.
struct CObject
{
    std::string oid, tag, value;
};

// A data set as snmpsim serves it: file order (sorted by OID), looked up by OID.
class CDataSet
{
public:
    explicit CDataSet(const std::string& path)
    {
        std::ifstream in(path);
        for (std::string line; std::getline(in, line);) {
            const size_t a = line.find('|');
            const size_t b = a == std::string::npos ? a : line.find('|', a + 1);
            if (b == std::string::npos)
                continue;
            m_index[line.substr(0, a)] = m_objects.size();
            m_objects.push_back(
                {line.substr(0, a), line.substr(a + 1, b - a - 1), line.substr(b + 1)});
        }
    }
    [[nodiscard]] bool empty() const { return m_objects.empty(); }
    [[nodiscard]] const CObject& at(const std::string& oid) const
    {
        static const CObject kMissing{};
        const auto found = m_index.find(oid);
        EXPECT_NE(found, m_index.end()) << oid;
        return found != m_index.end() ? m_objects[found->second] : kMissing;
    }
    [[nodiscard]] int64_t number(const std::string& oid) const
    {
        return std::strtoll(at(oid).value.c_str(), nullptr, 10);
    }
    [[nodiscard]] const std::string& text(const std::string& oid) const { return at(oid).value; }
    // The octets of a hex-tagged value.
    [[nodiscard]] std::vector<uint8_t> octets(const std::string& oid) const
    {
        const std::string& hex = at(oid).value;
        std::vector<uint8_t> out;
        for (size_t i = 0; i + 1 < hex.size(); i += 2)
            out.push_back(static_cast<uint8_t>(std::stoul(hex.substr(i, 2), nullptr, 16)));
        return out;
    }
    // The index texts of a column's rows, in walk order.
    [[nodiscard]] std::vector<std::string> rows(const std::string& column) const
    {
        std::vector<std::string> out;
        const std::string prefix = column + ".";
        for (const CObject& object : m_objects)
            if (object.oid.compare(0, prefix.size(), prefix) == 0)
                out.push_back(object.oid.substr(prefix.size()));
        return out;
    }

private:
    std::vector<CObject> m_objects;
    std::map<std::string, size_t> m_index;
};

// A caller's record as bytes, field by field, little-endian.
class CBytes
{
public:
    CBytes& i32(int64_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> shift));
        return *this;
    }
    CBytes& i16(int64_t value)
    {
        m_bytes.push_back(static_cast<uint8_t>(value));
        m_bytes.push_back(static_cast<uint8_t>(static_cast<uint64_t>(value) >> 8));
        return *this;
    }
    CBytes& u8(uint8_t value)
    {
        m_bytes.push_back(value);
        return *this;
    }
    // A zero-terminated text field: cut to capacity - 1 characters, unused bytes zero.
    CBytes& text(std::string_view value, size_t capacity)
    {
        const size_t kept = value.size() < capacity - 1 ? value.size() : capacity - 1;
        m_bytes.insert(m_bytes.end(), value.begin(), value.begin() + static_cast<ptrdiff_t>(kept));
        m_bytes.insert(m_bytes.end(), capacity - kept, 0);
        return *this;
    }
    // A field of size bytes: the first octets, zero-filled.
    CBytes& octets(const std::vector<uint8_t>& value, size_t size)
    {
        for (size_t i = 0; i < size; ++i)
            m_bytes.push_back(i < value.size() ? value[i] : 0);
        return *this;
    }
    CBytes& zeros(size_t size)
    {
        m_bytes.insert(m_bytes.end(), size, 0);
        return *this;
    }
    CBytes& append(const CBytes& other)
    {
        m_bytes.insert(m_bytes.end(), other.m_bytes.begin(), other.m_bytes.end());
        return *this;
    }
    CBytes& raw(const void* data, size_t size)
    {
        const auto* at = static_cast<const uint8_t*>(data);
        m_bytes.insert(m_bytes.end(), at, at + size);
        return *this;
    }
    [[nodiscard]] const std::vector<uint8_t>& bytes() const { return m_bytes; }

private:
    std::vector<uint8_t> m_bytes;
};

// Equal bytes, or the first differing offset.
inline testing::AssertionResult SameBytes(const CBytes& expected, const CBytes& actual)
{
    return QvTest::SameBytes(expected.bytes(), actual.bytes());
}

// snmpsim on 127.0.0.1 over the data sets, logging every request to a file. The community
// write_community serves a copy of the given objects whose SETs the agent takes and keeps.
class CLoggedSnmpSim : public NPmsTest::CSnmpSim
{
public:
    CLoggedSnmpSim(const std::string& data_folder, const std::string& write_community,
                   const std::vector<std::string>& writable_oids)
        : CSnmpSim("snmpsim-e2e", data_folder)
    {
        if (!m_installed)
            return;
        std::filesystem::create_directories(m_folder / "variation");
        // A variation that takes every SET of its objects (the packaged write cache refuses an
        // SNMPv1 INTEGER as another type).
        std::ofstream(m_folder / "variation" / "takeset.py")
            << "from pysnmp.proto import rfc1902\n"
               "values = {}\n"
               "def init(**context):\n"
               "    pass\n"
               "def variate(oid, tag, value, **context):\n"
               "    if not context['nextFlag'] and not context['exactMatch']:\n"
               "        return context['origOid'], tag, context['errorStatus']\n"
               "    if context['setFlag']:\n"
               "        values[str(oid)] = int(context['origValue'])\n"
               "    return oid, tag, rfc1902.Integer32(values.get(str(oid), int(value or 0)))\n"
               "def shutdown(**context):\n"
               "    pass\n";
        {
            std::ofstream out(m_folder / "data" / (write_community + ".snmprec"));
            for (const std::string& oid : writable_oids)
                out << oid << "|2:takeset|0\n";
            out << "1.3.6.2.1|2|0\n";
        }
        const std::string dir = folder();
        start("--variation-modules-dir='" + dir + "/variation' --logging-method=file:'" + dir +
              "/agent.log'");
    }

    // The agent's log lines so far.
    [[nodiscard]] std::vector<std::string> log_lines() const
    {
        std::ifstream in(m_folder / "agent.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
};

} // namespace NPswEndToEnd
