// The query interface of a device description: entries by keyword, by keyword and value, the
// n-th of a keyword, and their values.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/description/DxdNodeRef.h"
#include "platform/WinTypes.h"

namespace Qvpf {

// Every query takes a parent reference: null for the top-level list, else the entry whose block
// list is meant (no list for index 0 or an entry without a block). Keywords carry their ':' and
// are compared byte for byte. Value pointers point into the description and stay valid as long
// as it exists. No query raises an error.
class CDeviceDescription_PlugIn
{
public:
    CDeviceDescription_PlugIn();
    CDeviceDescription_PlugIn(const CDeviceDescription_PlugIn&) = delete;
    CDeviceDescription_PlugIn& operator=(const CDeviceDescription_PlugIn&) = delete;
    virtual ~CDeviceDescription_PlugIn();

    // Appends a reference to every entry of the list with the keyword. Always 0; the base finds
    // nothing.
    virtual HRESULT FindNodes(const DxdNodeRef* parent, const char* keyword,
                              std::vector<DxdNodeRef>& nodes) const;
    // Appends the value of every entry whose keyword equals the keyword, or with the prefix flag
    // starts with it. Always 0.
    virtual HRESULT GetChildValues(const DxdNodeRef* parent, std::vector<std::string>& values,
                                   const char* keyword, bool prefix) const = 0;
    // The values of the matching entries as a null-terminated array owned by the description
    // (the same array on every call); no match gives an empty array, count 0 and S_OK. E_FAIL
    // for a null keyword.
    virtual HRESULT GetValues(const DxdNodeRef* parent, const char* const** values, DWORD* count,
                              const char* keyword, bool prefix) const = 0;
    // Where the entry's block list starts: 1 for null, 0 for index 0 or no block. Base: 0.
    virtual uint32_t GetFirstChildIndex(const DxdNodeRef* node) const;
    // The first entry with the keyword and the value: S_OK, or E_INVALIDARG when there is none.
    // For `*Feature:` the parent is ignored and the top-level features answer (E_FAIL when the
    // value is not among them). E_FAIL for a null argument, E_INVALIDARG for an empty keyword.
    virtual HRESULT FindNode(const DxdNodeRef* parent, DxdNodeRef* node, const char* keyword,
                             const char* value) const = 0;
    // The n-th entry with the keyword, counting from 0: S_OK, or E_INVALIDARG when there is
    // none. E_FAIL for a null argument, E_INVALIDARG for an empty keyword.
    virtual HRESULT FindNthNode(const DxdNodeRef* parent, DxdNodeRef* node, const char* keyword,
                                uint32_t n) const = 0;
    // The value of the node with the index; null for an index outside the node table or one that
    // is not an entry. Base: null.
    virtual const char* GetValueByIndex(uint32_t index) const;
    virtual const char* GetNodeValue(const DxdNodeRef* node) const;
    // Stores the node's value when asked for, and its length with the terminating zero when the
    // value is asked for as well; a null reference stores nothing. Always 0.
    virtual HRESULT GetNodeValueLen(const DxdNodeRef* node, const char** value,
                                    DWORD* length) const = 0;
    // The value (and optionally its length with the zero) of the n-th entry with the keyword:
    // S_OK, or the failure of the search. E_INVALIDARG for a null value pointer or keyword, or
    // an empty keyword.
    virtual HRESULT GetValueOf(const DxdNodeRef* parent, const char** value, DWORD* length,
                               const char* keyword, uint32_t n) const = 0;
    // Splits a value at '(', ',' and ')' into trimmed tokens (blanks: space, line feed), so
    // LIST(A, B) gives LIST, A, B. False for a null value.
    virtual bool SplitValue(const char* value, std::vector<std::string>& tokens) const;

    // The source stamp of the description files (0 until set).
    virtual void SetStamp(int32_t stamp) { m_stamp = stamp; }
    virtual int32_t GetStamp() const { return m_stamp; }
    // Keeps the folder of the path with its trailing '\'; unchanged for a path without one.
    virtual void SetBaseDirectory(const std::u16string& path);
    virtual std::u16string GetBaseDirectory() const { return m_baseDirectory; }

    // A number unique to this object within the process and never reused, so caches can tell a
    // description from a later one that happens to take its address.
    uint64_t Serial() const { return m_serial; }

private:
    const uint64_t m_serial;
    std::u16string m_baseDirectory;
    int32_t m_stamp = 0;
};

} // namespace Qvpf
