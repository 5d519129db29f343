// What the XML fuzz targets share: the text a run's bytes stand for. An odd first byte takes the
// rest as UTF-16LE code units, an even one as UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/WinNls.h"

inline std::u16string XmlInputText(const uint8_t* data, size_t size)
{
    std::u16string text;
    if (size == 0)
        return text;
    if ((data[0] & 1) != 0) {
        for (size_t i = 1; i + 1 < size; i += 2)
            text.push_back(static_cast<char16_t>(data[i] | (data[i + 1] << 8)));
        return text;
    }
    const auto* bytes = reinterpret_cast<const char*>(data) + 1;
    const int count = static_cast<int>(size - 1);
    text.resize(size);
    text.resize(static_cast<size_t>(
        count == 0 ? 0
                   : MultiByteToWideChar(CP_UTF8, 0, bytes, count, text.data(),
                                         static_cast<int>(text.size()))));
    return text;
}
