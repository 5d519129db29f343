// Resources of resource modules: string tables, binary resources, languages, the file format and
// its text source.
#include "platform/WinModule.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/WinNls.h"
#include "platform/emu/EmuResources.h"
#include "platform/kernel/internal/Machine.h"
#include "platform/modules/internal/ResourceImage.h"
#include "tests/support/TestFiles.h"

namespace {

// A LANGID keeps the primary language in its low ten bits and the sublanguage above them, so
// 0x0407 has primary language 0x07. The tests below use 0x0007 as the form of German without a
// sublanguage.
constexpr LANGID kEnUs = 0x0409;
constexpr LANGID kJaJp = 0x0411;
constexpr LANGID kDeDe = 0x0407;

// The span points into the caller's text and owns nothing. A literal turned into a string_view
// ends at its first NUL, so data with a NUL inside has to come from a std::string built with an
// explicit length.
std::span<const std::byte> Bytes(std::string_view text)
{
    return std::as_bytes(std::span(text.data(), text.size()));
}

// Returns null when loading fails, so callers assert on the result. A test that holds several
// modules at once must give different paths, because loading a path that is already loaded yields
// the existing module.
HMODULE LoadModule(const QvEmu::CResourceModuleBuilder& builder,
                   std::u16string_view path = u"C:\\Drivers\\res.dll")
{
    // EXPECT rather than ASSERT, because the fatal form returns without a value and does not
    // compile in a function that returns one.
    EXPECT_TRUE(builder.Save(path));
    // The altered search path flag needs an absolute path. The other flag maps the image without
    // running an entry point or loading imports, which is enough for reading resources.
    return LoadLibraryExW(std::u16string(path).c_str(), nullptr,
                          LOAD_WITH_ALTERED_SEARCH_PATH | DONT_RESOLVE_DLL_REFERENCES);
}

// Builds the result from the returned length, not from the terminator. A missing string has length
// 0 and reads the same as an empty one, and texts over 255 characters would be cut.
std::u16string LoadText(HMODULE module, UINT id)
{
    WCHAR buffer[256];
    const int length = LoadStringW(module, id, buffer, 256);
    return std::u16string(buffer, static_cast<size_t>(length));
}

std::vector<std::byte> ToBytes(const std::string& image)
{
    std::vector<std::byte> bytes(image.size());
    std::memcpy(bytes.data(), image.data(), image.size());
    return bytes;
}

// Writes the value lowest byte first whatever the host's byte order: 0x00010409 becomes 09 04 01
// 00. The caller must leave four bytes from the given position inside the image.
void PutU32(std::string& image, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

} // namespace

TEST(ResourceTest, LoadStringCopiesWithTruncationOrPointsIntoTheModule)
{
    QvEmu::CResourceModuleBuilder builder;
    // String tables hold bundles of 16 strings, with bundle id / 16 + 1 and slot id % 16. So 1200
    // is slot 0 of bundle 76, 0 and 15 are the two ends of bundle 1, 16 opens bundle 2, and 65535
    // is the last slot of bundle 4096.
    ASSERT_TRUE(builder.AddString(kEnUs, 1200, u"Paper size"));
    ASSERT_TRUE(builder.AddString(kEnUs, 0, u"zero"));
    ASSERT_TRUE(builder.AddString(kEnUs, 15, u"fifteen"));
    ASSERT_TRUE(builder.AddString(kEnUs, 16, u"sixteen"));
    ASSERT_TRUE(builder.AddString(kEnUs, 65535, u"last"));
    // Adding the same id and language again succeeds and replaces the text, so 1201 must read "A4"
    // below. The text source compiler is stricter and reports a repeated string as an error.
    ASSERT_TRUE(builder.AddString(kEnUs, 1201, u"replaced"));
    ASSERT_TRUE(builder.AddString(kEnUs, 1201, u"A4"));
    EXPECT_FALSE(builder.AddString(kEnUs, 65536, u"too far"));
    HMODULE module = LoadModule(builder);
    ASSERT_NE(module, nullptr);

    // bufferMax counts the terminator: 11 just holds the ten characters of "Paper size", 6 leaves
    // five for "Paper", and 1 leaves room for the NUL alone, with length 0.
    const struct
    {
        UINT id;
        int bufferMax;
        std::u16string text;
    } cases[] = {
        {1200, 64, u"Paper size"}, {1200, 11, u"Paper size"},
        {1200, 6, u"Paper"},       {1200, 1, u""},
        {0, 64, u"zero"},          {15, 64, u"fifteen"},
        {16, 64, u"sixteen"},      {65535, 64, u"last"},
        {1201, 64, u"A4"},         {1202, 64, u""}, // empty slot of an existing bundle
        {5000, 64, u""},                            // no such bundle
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        WCHAR buffer[64];
        // Filling with '#' makes a missing terminator show up in the comparison, where leftover
        // zeros could hide it.
        std::fill(std::begin(buffer), std::end(buffer), u'#');
        const int length = LoadStringW(module, cases[i].id, buffer, cases[i].bufferMax);
        EXPECT_EQ(length, static_cast<int>(cases[i].text.size()));
        EXPECT_EQ(std::u16string(buffer), cases[i].text);
    }

    // bufferMax 0: a read-only pointer to the text in the module, not NUL-terminated.
    const WCHAR* text = nullptr;
    // In this mode the buffer argument is really the address of a pointer that receives the text,
    // hence the cast. The returned 10 is the only way to know where the text ends.
    ASSERT_EQ(LoadStringW(module, 1200, reinterpret_cast<LPWSTR>(&text), 0), 10);
    EXPECT_EQ(std::u16string(text, 10), u"Paper size");
    EXPECT_EQ(text[10], 2); // what follows is the length of string 1201 ("A4"), not a NUL
    EXPECT_EQ(LoadStringW(module, 1200, nullptr, 10), 0);

    // The resource side of a text: the driver's 8192-character buffer cuts longer strings.
    ASSERT_TRUE(builder.AddString(kEnUs, 7000, std::u16string(9000, u'x')));
    // The builder still holds the earlier strings, so the second module contains them as well as
    // 7000. It is saved under a new path and the first module is released before that.
    ASSERT_TRUE(FreeLibrary(module));
    module = LoadModule(builder, u"C:\\Drivers\\long.dll");
    std::vector<WCHAR> big(8192);
    // Of the 9000 characters 8191 fit, and the last element, big[8191], takes the NUL.
    EXPECT_EQ(LoadStringW(module, 7000, big.data(), 8192), 8191);
    EXPECT_EQ(big[8191], 0);
}

TEST(ResourceTest, StringsFollowTheLanguageFallback)
{
    // German is asked for in five of the rows but is stored only in the fourth, as 0x0007, where
    // it wins over English. In the last row neither table is neutral or English, so 0x0411 wins
    // over 0x0804 as the smaller number.
    const struct
    {
        std::vector<std::pair<LANGID, std::u16string>> tables;
        LANGID uiLanguage;
        std::u16string expected;
    } cases[] = {
        {{{kEnUs, u"en"}, {kJaJp, u"ja"}}, kJaJp, u"ja"}, // the UI language
        {{{kEnUs, u"en"}, {kJaJp, u"ja"}}, kDeDe, u"en"}, // then English (US)
        {{{0x0000, u"neutral"}, {kJaJp, u"ja"}}, kDeDe, u"neutral"},
        {{{0x0007, u"de"}, {kEnUs, u"en"}}, kDeDe, u"de"}, // the primary language
        {{{0x0400, u"default"}, {kJaJp, u"ja"}}, kDeDe, u"default"},
        {{{kJaJp, u"ja"}, {0x0804, u"zh"}}, kDeDe, u"ja"}, // else the lowest language
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        QvEmu::CResourceModuleBuilder builder;
        for (const auto& [language, text] : cases[i].tables)
            ASSERT_TRUE(builder.AddString(language, 1, text));
        // The modules of earlier cases stay loaded, so the case index picks a letter for the file
        // name: case 0 gives langa.dll and case 5 gives langf.dll.
        HMODULE module =
            LoadModule(builder, u"C:\\Drivers\\lang" +
                                    std::u16string(1, u'a' + static_cast<char16_t>(i)) + u".dll");
        ASSERT_NE(module, nullptr);
        ASSERT_EQ(SetThreadUILanguage(cases[i].uiLanguage), cases[i].uiLanguage);
        EXPECT_EQ(LoadText(module, 1), cases[i].expected);
        // The UI language belongs to the thread, not to the module, so it is put back before the
        // next case and the next test.
        SetThreadUILanguage(0);
    }
}

TEST(ResourceTest, FindResourceExWithALanguageFallsBackOnlyToNeutral)
{
    QvEmu::CResourceModuleBuilder builder;
    // Name 1 exists in two full languages, name 2 only under the primary language 0x0007, and name
    // 3 only as neutral, so the name alone decides which fallback step a lookup can reach.
    ASSERT_TRUE(builder.AddResource(RT_RCDATA, MAKEINTRESOURCEW(1), kEnUs, Bytes("en")));
    ASSERT_TRUE(builder.AddResource(RT_RCDATA, MAKEINTRESOURCEW(1), kJaJp, Bytes("ja")));
    ASSERT_TRUE(builder.AddResource(RT_RCDATA, MAKEINTRESOURCEW(2), 0x0007, Bytes("de")));
    ASSERT_TRUE(builder.AddResource(RT_RCDATA, MAKEINTRESOURCEW(3), 0x0000, Bytes("neutral")));
    HMODULE module = LoadModule(builder);
    ASSERT_NE(module, nullptr);
    // An absent resource comes back as an empty string with the error code left for the caller.
    // The size must come from SizeofResource, since resource data has no terminator.
    auto bytesOf = [&](WORD name, WORD language) {
        HRSRC found = FindResourceExW(module, RT_RCDATA, MAKEINTRESOURCEW(name), language);
        if (found == nullptr)
            return std::string();
        return std::string(static_cast<const char*>(LockResource(LoadResource(module, found))),
                           SizeofResource(module, found));
    };
    EXPECT_EQ(bytesOf(1, kJaJp), "ja");
    EXPECT_EQ(bytesOf(1, kEnUs), "en");
    EXPECT_EQ(bytesOf(2, kDeDe), "de");
    EXPECT_EQ(bytesOf(3, kDeDe), "neutral");
    // LoadString would settle for English here, but an explicit language does not. This call stays
    // directly before the GetLastError check, because another API call in between could change the
    // error.
    EXPECT_EQ(bytesOf(1, kDeDe), "");
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_LANG_NOT_FOUND));
}

TEST(ResourceTest, BinaryResourcesByIdOrName)
{
    // The explicit length 10 keeps the embedded NUL and the byte after it; without it the string
    // would stop after eight bytes.
    const std::string logo("\x89PNG\r\n\x1A\n\0\x01", 10);
    QvEmu::CResourceModuleBuilder builder;
    ASSERT_TRUE(builder.AddResource(RT_RCDATA, MAKEINTRESOURCEW(101), kEnUs, Bytes("abc")));
    ASSERT_TRUE(builder.AddResource(u"PNG", u"Logo", kEnUs, Bytes(logo)));
    // "#200" is the text form of the numeric id 200, so the lookup further down finds this entry
    // by number. Empty data is accepted.
    ASSERT_TRUE(builder.AddResource(RT_DIALOG, u"#200", kEnUs, Bytes("")));
    // String bundles can only be made through AddString, so RT_STRING is refused here. A null type
    // amounts to id 0, and neither that nor an empty name can identify a resource.
    EXPECT_FALSE(builder.AddResource(RT_STRING, MAKEINTRESOURCEW(1), kEnUs, Bytes("x")));
    EXPECT_FALSE(builder.AddResource(nullptr, MAKEINTRESOURCEW(1), kEnUs, Bytes("x")));
    EXPECT_FALSE(builder.AddResource(RT_RCDATA, u"", kEnUs, Bytes("x")));
    HMODULE module = LoadModule(builder);
    ASSERT_NE(module, nullptr);

    HRSRC rc = FindResourceW(module, MAKEINTRESOURCEW(101), RT_RCDATA);
    ASSERT_NE(rc, nullptr);
    // "#10" is RT_RCDATA and "#101" the same id as before, so both spellings must lead to the same
    // handle.
    EXPECT_EQ(FindResourceW(module, u"#101", u"#10"), rc);
    HGLOBAL loaded = LoadResource(module, rc);
    // LoadResource already returns the address of the data, and LockResource passes it through
    // unchanged. That is why the checks below read from the loaded handle directly.
    EXPECT_EQ(LockResource(loaded), loaded);
    EXPECT_EQ(std::string(static_cast<const char*>(loaded), SizeofResource(module, rc)), "abc");
    EXPECT_EQ(reinterpret_cast<ULONG_PTR>(loaded) % 8, 0u);
    // For FreeResource, FALSE means success. The data belongs to the module and lasts as long as
    // the module stays loaded.
    EXPECT_FALSE(FreeResource(loaded));

    HRSRC png = FindResourceW(module, u"LOGO", u"png"); // names ignore case
    ASSERT_NE(png, nullptr);
    EXPECT_EQ(std::string(static_cast<const char*>(LoadResource(module, png)),
                          SizeofResource(module, png)),
              logo);
    HRSRC dialog = FindResourceW(module, MAKEINTRESOURCEW(200), RT_DIALOG);
    ASSERT_NE(dialog, nullptr);
    // An existing empty resource has a handle and size 0, so callers must test the handle to find
    // out whether a resource is missing.
    EXPECT_EQ(SizeofResource(module, dialog), 0u);

    // The type is looked up before the name: RT_BITMAP fails on the type, while 102 under
    // RT_RCDATA fails on the name. A valid module without resources gives the data error, and a
    // value that is no module gives the handle error.
    const struct
    {
        HMODULE module;
        LPCWSTR name, type;
        DWORD error;
    } failures[] = {
        {module, MAKEINTRESOURCEW(101), RT_BITMAP, ERROR_RESOURCE_TYPE_NOT_FOUND},
        {module, MAKEINTRESOURCEW(102), RT_RCDATA, ERROR_RESOURCE_NAME_NOT_FOUND},
        {module, u"Logo2", u"PNG", ERROR_RESOURCE_NAME_NOT_FOUND},
        {nullptr, MAKEINTRESOURCEW(101), RT_RCDATA, ERROR_RESOURCE_DATA_NOT_FOUND},
        {GetModuleHandleW(u"kernel32"), MAKEINTRESOURCEW(1), RT_VERSION,
         ERROR_RESOURCE_DATA_NOT_FOUND},
        {reinterpret_cast<HMODULE>(0x5550), MAKEINTRESOURCEW(1), RT_RCDATA, ERROR_INVALID_HANDLE},
    };
    for (size_t i = 0; i < std::size(failures); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(FindResourceW(failures[i].module, failures[i].name, failures[i].type), nullptr);
        EXPECT_EQ(GetLastError(), failures[i].error);
    }

    // A resource handle counts only with its own module.
    QvEmu::CResourceModuleBuilder other;
    ASSERT_TRUE(other.AddString(kEnUs, 1, u"other"));
    HMODULE otherModule = LoadModule(other, u"C:\\Drivers\\other.dll");
    EXPECT_EQ(LoadResource(otherModule, rc), nullptr);
    EXPECT_EQ(SizeofResource(otherModule, rc), 0u);
    // The address of a local variable is a readable pointer but no resource entry, so the handle
    // has to be checked against the module's entries and not merely for null.
    int stray = 0;
    EXPECT_EQ(LoadResource(module, reinterpret_cast<HRSRC>(&stray)), nullptr);
}

TEST(ResourceTest, MalformedImagesAreRefused)
{
    QvEmu::CResourceModuleBuilder builder;
    ASSERT_TRUE(builder.AddResource(RT_RCDATA, u"NAME", kEnUs, Bytes("payload")));
    const std::string good = builder.Image();
    // The untouched image must parse first; otherwise the refusals below could have a cause other
    // than the one change made to it.
    ASSERT_TRUE(QvPlatform::CResourceImage::Parse(ToBytes(good)));
    // The one entry lies at 16: type (a name reference), name, language, offset, size.
    const uint32_t nameRef = static_cast<uint8_t>(good[20]) | (static_cast<uint8_t>(good[21]) << 8);

    // The top bit of a type or name field marks a reference to a text record, and the remaining
    // bits are its offset in the file. The language field at 24 shares its four bytes with a
    // reserved half, so 0x00010409 keeps the language valid and spoils only the upper half. 0x2C
    // is 44, which is not a multiple of 8.
    const struct
    {
        const char* what;
        size_t at;
        uint32_t value;
        size_t cutTo;
    } cases[] = {
        {"version 2", 8, 2, 0},
        {"more entries than bytes", 12, 1000, 0},
        {"type id 0", 16, 0, 0},
        {"type id above 0xFFFF", 16, 0x10000, 0},
        {"name outside the file", 20, 0x80000000u | 0xFFFF0, 0},
        {"name record cut", 20, 0x80000000u | static_cast<uint32_t>(good.size() - 1), 0},
        {"empty name", 20, 0x80000000u | nameRef, 0}, // the record emptied below
        {"reserved not 0", 24, 0x00010409u, 0},
        {"data outside the file", 28, 0x10000, 0},
        {"data not aligned", 28, 0x2C, 0},
        {"data longer than the file", 32, 0x1000, 0},
        {"header cut", 0, 0, 12},
        {"data cut", 0, 0, good.size() - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string bad = good;
        // A nonzero cutTo shortens the image and leaves the row's position and value unused; the
        // other rows overwrite four bytes and keep the length. The cut to 12 ends inside the
        // header, since entries begin at 16.
        if (c.cutTo != 0) {
            bad.resize(c.cutTo);
        } else {
            PutU32(bad, c.at, c.value);
            if (std::string_view(c.what) == "empty name") {
                // The row has written the same reference back, so the damage is done here: masking
                // off the top bit gives the record's offset, and its first two bytes, the length,
                // become 0.
                const size_t record = nameRef & 0x7FFFFFFF;
                bad[record] = 0;
                bad[record + 1] = 0;
            }
        }
        EXPECT_FALSE(QvPlatform::CResourceImage::Parse(ToBytes(bad)));
    }

    // Two entries with the same type, name and language.
    std::vector<QvPlatform::CResourceItem> items(2);
    items[0].type.id = items[1].type.id = 10;
    items[0].name.name = u"a";
    items[1].name.name = u"b";
    std::string twice = QvPlatform::WriteResourceImage(items);
    ASSERT_TRUE(QvPlatform::CResourceImage::Parse(ToBytes(twice)));
    // Entries are 20 bytes long and start at 16, so the second is at 36, and the name field lies 4
    // bytes into an entry. Bytes 20 to 23 are copied over 40 to 43, and both entries then refer to
    // the record of "a".
    std::memcpy(twice.data() + 36 + 4, twice.data() + 16 + 4, 4); // second name := first
    EXPECT_FALSE(QvPlatform::CResourceImage::Parse(ToBytes(twice)));
}

TEST(ResourceTest, TextSourceCompilesToAModule)
{
    // The source names only "logo.bin"; the compiler finds it through the directory passed to it,
    // so the file has to exist before compiling.
    QvTest::WriteHostFile(u"C:\\src\\logo.bin", std::string("\x01\x02\x03", 3));
    // Covers a '#' that starts a comment next to one inside quotes that is plain text, escapes
    // next to raw UTF-8, and a line ending in CR LF. 1041 is 0x0411 in decimal, and a language
    // statement holds for the lines after it.
    const std::string source = "# Sample strings\n"
                               "language 0x0409\n"
                               "string 1200 \"Paper size\"   # a comment after a statement\n"
                               "string 1201 \"Say \\\"caf\\u00e9\\\"\\tnow\\\\\"\n"
                               "string 1202 \"\xE7\x94\xA8\xE7\xB4\x99\"\n"
                               "\n"
                               "language 1041\r\n"
                               "string 1200 \"A4 #1\"\n"
                               "resource RCDATA 101 hex \"00 ff 10\"\n"
                               "resource RCDATA LOGO file \"logo.bin\"\n"
                               "resource \"PNG\" 7 text \"bytes\"\n"
                               "resource 240 1 hex \"\"\n";
    QvEmu::CResourceModuleBuilder builder;
    std::string error;
    ASSERT_TRUE(
        QvEmu::CompileResourceSource(source, *QvPlatform::HostPathOf(u"C:\\src"), builder, error))
        << error;
    HMODULE module = LoadModule(builder);
    ASSERT_NE(module, nullptr);

    // String 1200 exists in both languages, so the thread's UI language decides which text comes
    // back; the same id is read again after the switch to Japanese.
    ASSERT_EQ(SetThreadUILanguage(kEnUs), kEnUs);
    EXPECT_EQ(LoadText(module, 1200), u"Paper size");
    EXPECT_EQ(LoadText(module, 1201), u"Say \"caf\u00e9\"\tnow\\");
    EXPECT_EQ(LoadText(module, 1202), u"\u7528\u7d19");
    ASSERT_EQ(SetThreadUILanguage(kJaJp), kJaJp);
    EXPECT_EQ(LoadText(module, 1200), u"A4 #1");
    SetThreadUILanguage(0);

    // The resources stand after "language 1041", so they are looked up with kJaJp. The lambda
    // returns a value and can therefore only use EXPECT.
    auto bytesOf = [&](LPCWSTR type, LPCWSTR name) {
        HRSRC found = FindResourceExW(module, type, name, kJaJp);
        EXPECT_NE(found, nullptr);
        return std::string(static_cast<const char*>(LoadResource(module, found)),
                           SizeofResource(module, found));
    };
    EXPECT_EQ(bytesOf(RT_RCDATA, MAKEINTRESOURCEW(101)), std::string("\x00\xff\x10", 3));
    EXPECT_EQ(bytesOf(RT_RCDATA, u"LOGO"), std::string("\x01\x02\x03", 3));
    EXPECT_EQ(bytesOf(u"PNG", MAKEINTRESOURCEW(7)), "bytes");
    // An empty hex text still creates a resource; the handle check inside bytesOf tells it apart
    // from a missing one.
    EXPECT_EQ(bytesOf(MAKEINTRESOURCEW(240), MAKEINTRESOURCEW(1)), "");
}

TEST(ResourceTest, TextSourceErrorsNameTheirLine)
{
    const struct
    {
        const char* source;
        const char* error;
    } cases[] = {
        {"strings 1 \"x\"", "line 1: unknown statement strings"},
        {"\nlanguage", "line 2: language takes one number up to 0xFFFF"},
        {"language 0x10000", "line 1: language takes one number up to 0xFFFF"},
        {"string x \"a\"", "line 1: string takes an id and a quoted text"},
        {"string 1 \"a", "line 1: missing closing quote"},
        {"string 1 \"a\\q\"", "line 1: unknown escape \\q"},
        {"string 1 \"\\u12\"", "line 1: \\u needs four hexadecimal digits"},
        {"string 1 \"a\"\nstring 1 \"b\"", "line 2: string 1 is given twice"},
        {"string 70000 \"a\"", "line 1: string id or text out of range"},
        {"resource RCDATA 1 hex \"abc\"", "line 1: hex takes pairs of hexadecimal digits"},
        {"resource WIDGET 1 hex \"00\"", "line 1: unknown resource type"},
        {"resource RCDATA 0 hex \"00\"", "line 1: bad resource name"},
        {"resource STRING 1 hex \"00\"", "line 1: unknown resource type"},
        {"resource 6 1 hex \"00\"", "line 1: resource type or name not allowed"},
        {"resource RCDATA 1 file \"none.bin\"", "line 1: cannot read none.bin"},
        {"resource RCDATA 1 blob \"00\"", "line 1: resource data is hex, file or text"},
        {"resource RCDATA a text \"1\"\nresource 10 A text \"2\"", "line 2: resource given twice"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        // A new builder for each case keeps strings accepted before an error from counting as
        // duplicates in a later case.
        QvEmu::CResourceModuleBuilder builder;
        std::string error;
        // The directory does not exist, so "none.bin" cannot be read. The message quotes the name
        // as written in the source, without the directory.
        EXPECT_FALSE(QvEmu::CompileResourceSource(c.source, "/nonexistent", builder, error));
        EXPECT_EQ(error, c.error);
    }
}
