// Fixed-capacity lists of 8-bit strings, one after the other and ended by an empty one: the rule
// lists the credentials prompt declares and the "name=value" answers it reads back.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Qvps {

class CMultiSzA
{
public:
    static constexpr size_t kCapacity = 3072;

    CMultiSzA() = default;
    explicit CMultiSzA(char separator) : m_separator(separator) {}
    virtual ~CMultiSzA() = default;

    // The cursor's next string (the cursor starts at the first); null at the end.
    virtual const char* Next();
    // Appends a string; false for an empty one or one that leaves no room for the closing NUL.
    virtual bool Add(const char* text);
    virtual bool Contains(const char* text) const;
    // Appends a whole list when it fits in the room left; false otherwise, nothing appended.
    virtual bool AddList(const char* list);
    // The string at the position; null outside the count.
    [[nodiscard]] virtual const char* At(int32_t index) const;

    // Replaces the content with a list; one whose strings do not fit (3072 bytes with its
    // closing NUL) leaves the list empty. Reading stops there, so an unended list is read no
    // further than that.
    void Assign(const char* list);

    [[nodiscard]] int32_t Count() const { return m_count; }
    [[nodiscard]] const char* Data() const { return m_buffer; }
    [[nodiscard]] char Separator() const { return m_separator; }

protected:
    // The position of the string after the one at `position`; `m_end` when there is none.
    [[nodiscard]] size_t After(size_t position) const;
    // The position of the string `index` strings on; `m_end` past the last.
    [[nodiscard]] size_t Skip(size_t position, size_t strings) const;

    char m_buffer[kCapacity] = {};
    int32_t m_count = 0;
    size_t m_cursor = 0;
    size_t m_end = 0;
    char m_separator = 0;
};

// Name and value pairs: with separator 0 two strings (name, then value), with a separator one
// string "name<separator>value". The count counts names and values: 2 a pair.
class CMultiSzPairA : public CMultiSzA
{
public:
    using CMultiSzA::CMultiSzA;

    // Over a whole pair.
    const char* Next() override { return NextPair(); }
    // Pairs are only assigned.
    bool Add(const char*) override { return false; }
    bool Contains(const char* name) const override { return HasName(name); }
    bool AddList(const char*) override { return false; }
    [[nodiscard]] const char* At(int32_t index) const override { return PairAt(index); }
    // The first entry naming it: with separator 0 any string equal to it (a value too), else a
    // string of the name followed by the separator or its end.
    [[nodiscard]] virtual const char* FindName(const char* name) const;

    const char* NextPair();
    [[nodiscard]] bool HasName(const char* name) const;
    // The pair `index` pairs on; callers stay below the pair count.
    [[nodiscard]] const char* PairAt(int32_t index) const;
    // The value of the name; with separator 0 only a name (an even position) has one.
    [[nodiscard]] const char* GetValue(const char* name) const;

private:
    [[nodiscard]] size_t StringsPerPair() const { return m_separator == 0 ? 2 : 1; }
};

} // namespace Qvps
