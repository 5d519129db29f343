// Writes a printer model's device-data pair (.DDD and .cdd) from objects given in code or in a
// text source: headers, information-block fields, papers, trays, fonts, geometry and raw objects
// of any kind, each placed in the file its entry names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace QvTools {

enum class EDdFile
{
    Ddd,
    Cdd
};

// The file byte of a kind-table entry: 2 is the .DDD file, any other value the .cdd.
inline constexpr uint8_t kDdFileDdd = 2;
inline constexpr uint8_t kDdFileCdd = 1;

// A stored string: ANSI text (stored complemented), or a resource string of DLL `dll` (1 the
// primary one, n the (n-1)th of information field 35) with ID `id`.
struct DdStoredString
{
    std::string text;
    uint16_t dll = 0;
    uint16_t id = 0;
    [[nodiscard]] bool IsNone() const { return text.empty() && dll == 0; }
    [[nodiscard]] std::vector<uint8_t> Encode() const;
};

struct DdTypedSpec
{
    uint8_t type = 0;
    std::vector<uint8_t> raw; // the stored value; for type 6 the encoded string
};

struct DdPaperSpec
{
    DdStoredString name;
    uint8_t flag = 0;
    uint16_t geometry[4] = {}; // slots 1 to 4; slot 4 0 = none
    uint16_t mediaCode = 0;
    uint16_t valueB = 0;
    uint8_t flag2 = 0;
    uint16_t valueC = 0;
};

struct DdTraySpec
{
    DdStoredString name;
    uint16_t geometry = 0;
    uint16_t valueA = 0;
    std::vector<uint16_t> papers;
    std::vector<uint16_t> values;
    uint8_t flag = 0;
    DdStoredString text;
};

struct DdFontSpec
{
    DdStoredString name;
    DdStoredString text;
    std::vector<DdStoredString> list1;
    std::vector<DdStoredString> list2;
    std::vector<uint8_t> skipped;
    std::vector<uint8_t> data;
    uint16_t valueD = 0;
    std::vector<DdTypedSpec> values;
};

struct DdGeometrySpec
{
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The bytes after {u32, u16 key} of an object of a kind this writer does not model.
struct DdRawSpec
{
    std::vector<uint8_t> bytes;
};

struct DdFileHeader
{
    std::string identification;
    std::string version = "QVDD:1.0.0"; // text, ':', major, separator, minor, separator, build
    uint32_t formatVersion = 1280;
    std::string deviceName;
};

class CDdWriter
{
public:
    DdFileHeader& Header(EDdFile file) { return m_headers[Index(file)]; }
    // A field's stored bytes as the information block holds them (with its count and sizes).
    void SetInfoField(EDdFile file, uint16_t field, std::vector<uint8_t> stored);
    void SetInfoU16s(EDdFile file, uint16_t field, const std::vector<uint16_t>& values);
    void SetInfoStrings(EDdFile file, uint16_t field, const std::vector<DdStoredString>& values);

    void AddGeometry(uint8_t fileByte, uint16_t key, DdGeometrySpec spec);
    void AddPaper(uint8_t fileByte, uint16_t key, DdPaperSpec spec);
    void AddTray(uint16_t kind, uint8_t fileByte, uint16_t key, DdTraySpec spec);
    void AddFont(uint8_t fileByte, uint16_t key, DdFontSpec spec);
    void AddRaw(uint16_t kind, uint8_t fileByte, uint16_t key, DdRawSpec spec);

    // The bytes of one file of the pair.
    [[nodiscard]] std::vector<uint8_t> Build(EDdFile file) const;
    // Writes the pair: the .DDD path given and the .cdd beside it.
    [[nodiscard]] bool Write(const std::filesystem::path& dddPath) const;

private:
    using Spec = std::variant<DdGeometrySpec, DdPaperSpec, DdTraySpec, DdFontSpec, DdRawSpec>;
    struct Object
    {
        uint16_t kind;
        uint8_t fileByte;
        uint16_t key;
        Spec spec;
    };
    static size_t Index(EDdFile file) { return file == EDdFile::Ddd ? 0 : 1; }
    [[nodiscard]] std::vector<uint8_t> InfoBlock(EDdFile file) const;
    [[nodiscard]] std::vector<uint8_t> Encode(const Object& object, uint32_t format) const;

    DdFileHeader m_headers[2];
    std::map<uint16_t, std::vector<uint8_t>> m_info[2];
    std::vector<Object> m_objects;
};

// Reads a text source into the writer: one statement a line, '#' comments. An error names the
// line.
[[nodiscard]] bool ParseDdSource(std::istream& in, CDdWriter& writer, std::string& error);

} // namespace QvTools
