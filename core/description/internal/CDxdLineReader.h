// The tokenizer of the description text: characters of one open file into logical lines of
// at most three fields. Used by the parser only; defined here whole so that its per-character
// steps inline into the line loop.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>

#include "core/util/CQvFile.h"
#include "core/util/TextConvert.h"

namespace Qvpf {

class CDxdLineReader
{
public:
    // One open text file and the part of it read ahead. An include sets the including file's
    // source aside while the included file is read.
    struct Source
    {
        CQvFile file;
        std::u16string path;
        std::unique_ptr<std::byte[]> buffer;
        size_t capacity = 0;
        size_t position = 0;
        size_t end = 0;
        bool exhausted = false;
    };

    // Character classes.
    enum class CharClass
    {
        Quote = 0,
        OpenGroup = 1,
        CloseGroup = 2,
        OpenBrace = 3,
        CloseBrace = 4,
        Other = 5, // the end-of-file value -1 too
        Blank = 6,
        LineEnd = 7,
        Escape = 8,
    };

    // Drops any pushed-back character and opens the file for reading.
    [[nodiscard]] bool OpenFile(const std::u16string& path)
    {
        m_pushedBack = -1;
        auto source = std::make_unique<Source>();
        if (!source->file.Open(path, CQvFile::kModeRead)) {
            m_source.reset();
            return false;
        }
        source->path = path;
        // Small files need no more than their size (one byte more sees the end at once).
        source->capacity = std::min<size_t>(size_t{source->file.GetSize()} + 1, kReadAhead);
        source->buffer = std::make_unique_for_overwrite<std::byte[]>(source->capacity);
        m_source = std::move(source);
        return true;
    }
    void CloseFile() { m_source.reset(); }
    std::unique_ptr<Source> SetAside() { return std::move(m_source); }
    void Restore(std::unique_ptr<Source> source) { m_source = std::move(source); }
    // The path of the open file; empty when none is open.
    std::u16string Path() const { return m_source ? m_source->path : std::u16string(); }

    // The bytes every file read from now on may take together; reading past them raises
    // std::invalid_argument("<path> is past the text limit of a load").
    void SetByteBudget(uint64_t bytes) { m_bytesLeft = bytes; }
    // Takes bytes read by other means from the budget; false (nothing taken) when they exceed it.
    [[nodiscard]] bool Consume(uint64_t bytes)
    {
        if (bytes > m_bytesLeft)
            return false;
        m_bytesLeft -= bytes;
        return true;
    }

    // The fields of the line last read (index 0 to 2).
    const std::string& Field(size_t index) const { return m_fields[index]; }

    // Reads the next logical line; false at the end of the file.
    bool ReadLine()
    {
        for (std::string& f : m_fields)
            f.clear();
        m_fieldIndex = 0;
        m_groupDepth = 0;
        if (IsEof())
            return false;
        int32_t state = kBetweenFields;
        while (state != kLineComplete) {
            int32_t c = GetChar();
            c = SkipComment(c, state);
            if (IsLineEnd(c) && state != kInQuotes) {
                state = kBetweenFields;
                break;
            }
            if (m_fieldIndex < 3) {
                switch (state) {
                case kBetweenFields:
                    state = OnFieldGapChar(c);
                    break;
                case kInToken:
                    state = OnTokenChar(c);
                    break;
                case kInGroup:
                    state = OnGroupChar(c);
                    break;
                default:
                    state = OnQuotedChar(c);
                    break;
                }
            }
            if (IsEof())
                break;
        }
        if (state != kBetweenFields)
            ++m_fieldIndex;
        return true;
    }

private:
    // Tokenizer states; there is no state 4.
    static constexpr int32_t kLineComplete = 0;
    static constexpr int32_t kBetweenFields = 1;
    static constexpr int32_t kInToken = 2;
    static constexpr int32_t kInGroup = 3;
    static constexpr int32_t kInQuotes = 5;

    // Text is read ahead in blocks of at most this size.
    static constexpr size_t kReadAhead = 64 * 1024;

    static constexpr std::array<CharClass, 257> MakeClassTable()
    {
        std::array<CharClass, 257> table{};
        for (auto& c : table)
            c = CharClass::Other;
        auto at = [&](int c) -> CharClass& { return table[static_cast<size_t>(c + 1)]; };
        at('"') = CharClass::Quote;
        at('(') = CharClass::OpenGroup;
        at(')') = CharClass::CloseGroup;
        at('{') = CharClass::OpenBrace;
        at('}') = CharClass::CloseBrace;
        at(' ') = CharClass::Blank;
        at('\t') = CharClass::Blank;
        at('\r') = CharClass::LineEnd;
        at('\n') = CharClass::LineEnd;
        at('%') = CharClass::Escape;
        return table;
    }

    static CharClass ClassifyChar(int32_t c)
    {
        static constexpr std::array<CharClass, 257> kClasses = MakeClassTable();
        if (c < -1 || c > 255)
            return CharClass::Other;
        return kClasses[static_cast<size_t>(c + 1)];
    }
    static bool IsLineEnd(int32_t c) { return c == '\r' || c == '\n'; }

    // One byte; a zero byte adds nothing.
    static void AppendChar(std::string& field, int32_t c)
    {
        if (c != 0)
            field.push_back(static_cast<char>(c & 0xFF));
    }

    bool Refill()
    {
        Source& s = *m_source;
        if (s.exhausted)
            return false;
        const uint32_t read = s.file.Read(std::span(s.buffer.get(), s.capacity));
        // A failed read counts as the end: the text cannot continue past it.
        if (read == 0) {
            s.exhausted = true;
            return false;
        }
        if (!Consume(read))
            throw std::invalid_argument(WideToUtf8(s.path) + " is past the text limit of a load");
        s.position = 0;
        s.end = read;
        return true;
    }

    // The pushed-back character if there is one, else the next byte; -1 at the end.
    int32_t GetChar()
    {
        if (m_pushedBack != -1) {
            const int32_t c = m_pushedBack;
            m_pushedBack = -1;
            return c;
        }
        if (!m_source)
            return -1;
        Source& s = *m_source;
        if (s.position == s.end && !Refill())
            return -1;
        return static_cast<int32_t>(s.buffer[s.position++]);
    }

    // Keeps one character for the next GetChar, unless one is pending already.
    void UngetChar(int32_t c)
    {
        if (m_pushedBack == -1)
            m_pushedBack = c;
    }

    // At the end of the file; a pushed-back character does not count.
    bool IsEof()
    {
        if (!m_source)
            return true;
        if (m_source->position < m_source->end)
            return false;
        return !Refill();
    }

    int32_t OnFieldGapChar(int32_t c)
    {
        switch (ClassifyChar(c)) {
        case CharClass::Quote:
            return kInQuotes;
        case CharClass::OpenGroup:
            AppendChar(m_fields[m_fieldIndex], c);
            m_groupDepth = 1;
            return kInGroup;
        case CharClass::OpenBrace:
        case CharClass::CloseBrace:
            if (m_fieldIndex == 0)
                AppendChar(m_fields[0], c);
            else
                UngetChar(c);
            return kLineComplete;
        case CharClass::Blank:
        case CharClass::LineEnd:
            return kBetweenFields;
        default:
            AppendChar(m_fields[m_fieldIndex], c);
            return kInToken;
        }
    }

    int32_t OnTokenChar(int32_t c)
    {
        switch (ClassifyChar(c)) {
        case CharClass::Quote:
            ++m_fieldIndex;
            m_groupDepth = 0;
            return kInQuotes;
        case CharClass::OpenGroup:
            AppendChar(m_fields[m_fieldIndex], c);
            m_groupDepth = 1;
            return kInGroup;
        case CharClass::OpenBrace:
        case CharClass::CloseBrace:
            if (m_fieldIndex == 0 && m_fields[0].empty())
                AppendChar(m_fields[0], c);
            else
                UngetChar(c);
            return kLineComplete;
        case CharClass::Blank:
        case CharClass::LineEnd:
            ++m_fieldIndex;
            m_groupDepth = 0;
            return kBetweenFields;
        default:
            AppendChar(m_fields[m_fieldIndex], c);
            return kInToken;
        }
    }

    int32_t OnGroupChar(int32_t c)
    {
        switch (ClassifyChar(c)) {
        case CharClass::OpenGroup:
            AppendChar(m_fields[m_fieldIndex], c);
            ++m_groupDepth;
            return kInGroup;
        case CharClass::CloseGroup:
            AppendChar(m_fields[m_fieldIndex], c);
            if (--m_groupDepth == 0) {
                ++m_fieldIndex;
                return kBetweenFields;
            }
            return kInGroup;
        case CharClass::Blank:
        case CharClass::LineEnd:
            return kInGroup;
        default:
            AppendChar(m_fields[m_fieldIndex], c);
            return kInGroup;
        }
    }

    int32_t OnQuotedChar(int32_t c)
    {
        switch (ClassifyChar(c)) {
        case CharClass::Quote:
            if (m_escape) {
                AppendChar(m_fields[m_fieldIndex], c);
                m_escape = false;
                return kInQuotes;
            }
            ++m_fieldIndex;
            m_escape = false;
            return kBetweenFields;
        case CharClass::Escape:
            if (m_escape) {
                AppendChar(m_fields[m_fieldIndex], c);
                m_escape = false;
            } else {
                m_escape = true;
            }
            return kInQuotes;
        default:
            AppendChar(m_fields[m_fieldIndex], c);
            m_escape = false;
            return kInQuotes;
        }
    }

    // "*%" and "//" start a comment outside quoted text, also inside tokens and groups. The
    // character after the marker is dropped unseen, then the rest of the line up to its first line
    // end. After a carriage return, or the line feed of a CR LF pair, the character that follows is
    // handed on: the line feed that ends the line, or with the marker right before CR LF the first
    // character of the next line, which so continues this one. A comment that ends at a lone line
    // feed hands on that line feed instead, so that in a line-feed-only file the next line stays a
    // line of its own; and one that runs into the end of the file hands on a line end, never the
    // end-of-file value.
    int32_t SkipComment(int32_t c, int32_t state)
    {
        if (state == kInQuotes || (c != '*' && c != '/'))
            return c;
        const int32_t second = GetChar();
        if (!((c == '*' && second == '%') || (c == '/' && second == '/'))) {
            UngetChar(second);
            return c;
        }
        int32_t previous = GetChar();
        if (previous == '\n' || previous == -1)
            return '\n';
        int32_t end = -1;
        while (!IsEof()) {
            const int32_t d = GetChar();
            if (IsLineEnd(d)) {
                end = d;
                break;
            }
            previous = d;
        }
        if (end == -1 || (end == '\n' && previous != '\r'))
            return '\n';
        const int32_t after = GetChar();
        return after == -1 ? end : after;
    }

    std::string m_fields[3];
    int32_t m_fieldIndex = 0;
    int32_t m_groupDepth = 0;
    int32_t m_pushedBack = -1;
    bool m_escape = false; // a percent sign in quoted text makes the next character literal
    uint64_t m_bytesLeft = UINT64_MAX;
    std::unique_ptr<Source> m_source;
};

} // namespace Qvpf
