// The credentials prompt's client side.
#include "ui/docevent/CredentialsPrompt.h"

#include <charconv>
#include <cstring>
#include <span>

#include "ui/docevent/AccountingPrompts.h"
#include "ui/docevent/CDocEvent.h"
#include "ui/extension/MultiSz.h"
#include "ui/extension/PrinterExtension.h"
#include "platform/WinModule.h"
#include "platform/WinString.h"

namespace Qvpf {

namespace {

constexpr UINT kLanguageString = 8308;
constexpr int kLanguageChars = 1024;

// One input field as declared to the component: the flags choose the character and empty-value
// rules, the two limits become the length rule.
struct CFieldRow
{
    const char* name;
    uint32_t flags;
    uint32_t minimum;
    uint32_t maximum;
};

constexpr CFieldRow kNewerFields[] = {
    {"UserID", 0x31, 1, 32},
    {"Password", 0x02, 0, 128},
    {"AccountID", 0x12, 0, 32},
    {"Domain", 0x02, 0, 64},
};
// Unlike the newer set, this one has no Domain and limits the password to 4 to 12 characters,
// though its NullValid rule still admits an empty one.
constexpr CFieldRow kOlderFields[] = {
    {"UserID", 0x31, 1, 32},
    {"Password", 0x02, 4, 12},
    {"AccountID", 0x12, 0, 32},
};
// The written NUL ends the last name and the literal's own NUL forms the empty string that ends
// the list. The names must match the field table beside it.
constexpr char kNewerOrder[] = "UserID\0Password\0AccountID\0Domain\0";
constexpr char kOlderOrder[] = "UserID\0Password\0AccountID\0";

// The order of the tests decides when several bits are set: 0x31 contains 0x01 and takes the
// double-byte range, while 0x12 falls through to the ASCII one.
const char* CodeRangeRule(uint32_t flags)
{
    if ((flags & kFieldDoubleByte) != 0)
        return "CodeRange=0x20-0x7e,0xa1-0xdf,0x8140-0xfcfc";
    if ((flags & kFieldUpperHalf) != 0)
        return "CodeRange=0xa0-0xff";
    if ((flags & kFieldAscii) != 0)
        return "CodeRange=0x20-0x7e";
    if ((flags & kFieldDigits) != 0)
        return "CodeRange=0x30-0x39";
    return "";
}

// The language the extension names (its string 8308, else the executable's); 0 without a number.
int32_t PromptLanguage()
{
    // The string is read from the extension's module, which is why RunCredentialsDialog loads the
    // extension before asking for the language.
    WCHAR text[kLanguageChars + 1] = {};
    const int length =
        LoadStringW(Qvps::PrinterExtensionModule(), kLanguageString, text, kLanguageChars + 1);
    int32_t language = 0;
    std::string digits;
    // One character outside 0 to 9 rejects the whole string, so "1041" gives 1041 but "1041 "
    // gives 0.
    for (int i = 0; i < length; ++i) {
        if (text[i] < u'0' || text[i] > u'9')
            return 0;
        digits += static_cast<char>(text[i]);
    }
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), language);
    // An empty string, as when the resource is absent, and a number too large for 32 bits both end
    // as an error here and give 0.
    return error == std::errc() ? language : 0;
}

} // namespace

bool IsCredentialsPromptAvailable()
{
    const HRESULT initialized = CoInitialize(nullptr);
    IUnknown* component = nullptr;
    const bool made = SUCCEEDED(CoCreateInstance(kOlderCredentialsPromptClass, nullptr,
                                                 CLSCTX_INPROC_SERVER,
                                                 kOlderCredentialsPromptInterface,
                                                 reinterpret_cast<void**>(&component))) &&
                      component != nullptr;
    // The object has to be released while COM is still initialised on this thread.
    if (component != nullptr)
        component->Release();
    // S_FALSE, for a thread already initialised, counts as success and needs its own uninitialise.
    // A failed call, such as one on a thread with another apartment model, must not be balanced.
    if (SUCCEEDED(initialized))
        CoUninitialize();
    return made;
}

bool PromptCredentials(CredentialsPrompt& prompt, HWND parent, int32_t& cancelled)
{
    ICredentialsPrompt* component = nullptr;
    bool newer = false;
    // The newer component is preferred; the older one is tried only when this fails. Which one was
    // made decides the field table, the order list and how the domain is filled.
    if (SUCCEEDED(CoCreateInstance(kCredentialsPromptClass, nullptr, CLSCTX_INPROC_SERVER,
                                   kCredentialsPromptInterface,
                                   reinterpret_cast<void**>(&component))) &&
        component != nullptr) {
        newer = true;
    } else {
        component = nullptr;
        if (FAILED(CoCreateInstance(kOlderCredentialsPromptClass, nullptr, CLSCTX_INPROC_SERVER,
                                    kOlderCredentialsPromptInterface,
                                    reinterpret_cast<void**>(&component))))
            component = nullptr;
    }
    // Both failed creations leave the pointer null, so this one test covers them. The caller's COM
    // initialisation is given back here as well.
    if (component == nullptr) {
        CoUninitialize();
        return false;
    }
    prompt.Bind(component, newer);
    const bool confirmed = RunCredentialsDialog(prompt, parent, cancelled);
    // Unbound before the release, so the prompt does not keep a pointer to a component that may be
    // gone.
    prompt.Bind(nullptr, false);
    component->Release();
    CoUninitialize();
    return confirmed;
}

// Works on the component PromptCredentials has bound, and fails if there is none. The first field
// the component refuses ends the run before a dialog is shown.
bool RunCredentialsDialog(CredentialsPrompt& prompt, HWND parent, int32_t& cancelled)
{
    ICredentialsPrompt* component = prompt.Component();
    if (component == nullptr)
        return false;
    (void)Qvps::LoadPrinterExtension();
    (void)component->SetLanguage(PromptLanguage());
    const bool newer = prompt.IsNewer();
    const std::span<const CFieldRow> fields =
        newer ? std::span<const CFieldRow>(kNewerFields) : std::span<const CFieldRow>(kOlderFields);
    for (const CFieldRow& field : fields)
        if (!AddCredentialsField(prompt, field.name, field.flags, field.minimum, field.maximum))
            return false;
    char answer[kCredentialsAnswerSize] = {};
    const int32_t shown =
        component->ShowDialog(parent, newer ? kNewerOrder : kOlderOrder, answer, sizeof(answer));
    // Other nonzero answers also return false but leave `cancelled` as it was, so a caller that
    // sets it to 0 first can tell a cancel from a failure.
    if (shown == 1)
        cancelled = 1;
    if (shown != 0)
        return false;
    ReadCredentialsAnswer(prompt, answer);
    return true;
}

bool AddCredentialsField(CredentialsPrompt& prompt, const char* name, uint32_t flags,
                         uint32_t minimum, uint32_t maximum)
{
    Qvps::CMultiSzA rules;
    BuildFieldRules(rules, flags, minimum, maximum);
    return prompt.Component() != nullptr && prompt.Component()->AddField(name, rules.Data()) == 0;
}

// For UserID, with flags 0x31 and limits 1 and 32, the list is the double-byte CodeRange,
// "ValidLength=1-32" and "NullValid=False".
void BuildFieldRules(Qvps::CMultiSzA& rules, uint32_t flags, uint32_t minimum, uint32_t maximum)
{
    rules.Assign(nullptr);
    (void)rules.Add(CodeRangeRule(flags));
    (void)rules.Add(BuildValidLengthRule(minimum, maximum).c_str());
    (void)rules.Add((flags & kFieldRequired) != 0 ? "NullValid=False" : "NullValid=True");
}

std::string BuildValidLengthRule(uint32_t minimum, uint32_t maximum)
{
    return "ValidLength=" + std::to_string(minimum) + "-" + std::to_string(maximum);
}

bool GetCredentialsField(const Qvps::CMultiSzPairA& pairs, const char* name,
                         char16_t* destination, size_t destinationBytes)
{
    const char* value = pairs.GetValue(name);
    if (value == nullptr || destination == nullptr)
        return false;
    const size_t length = std::strlen(value);
    // Counts two bytes for each source byte plus the NUL: a 32-byte value needs 66. Double-byte
    // text becomes fewer wide characters than it has bytes, so this may refuse a value that would
    // just fit.
    if (destinationBytes < 2 * (length + 1))
        return false;
    std::u16string wide(length + 1, u'\0');
    const size_t converted = mbstowcs(wide.data(), value, length + 1);
    // Bytes that are not valid in the current C locale fail here, before the destination is
    // written.
    if (converted == static_cast<size_t>(-1))
        return false;
    std::memcpy(destination, wide.data(), (converted + 1) * sizeof(char16_t));
    return true;
}

void ReadCredentialsAnswer(CredentialsPrompt& prompt, char* answer)
{
    // One NUL ends a string that runs to the end of the buffer, the other ends the list, so
    // parsing stops inside it.
    answer[kCredentialsAnswerSize - 2] = 0;
    answer[kCredentialsAnswerSize - 1] = 0;
    Qvps::CMultiSzPairA pairs('=');
    pairs.Assign(answer);
    // The field results below are ignored: a name absent from the answer, or a value that does not
    // fit, leaves that part of the record unchanged.
    CredentialsPromptResult& record = prompt.Result();
    (void)GetCredentialsField(pairs, "UserID", record.userId, sizeof(record.userId));
    (void)GetCredentialsField(pairs, "AccountID", record.accountId, sizeof(record.accountId));
    // The password goes from wide to 8-bit text, is encoded, and is widened again for the record.
    // If a conversion or the encoding fails, the record's password stays as it was.
    if (prompt.ScramblesPassword()) {
        char16_t password[179] = {};
        if (GetCredentialsField(pairs, "Password", password, sizeof(password))) {
            char narrow[179] = {};
            // At most 178 bytes are written into 179, so the zero-filled last element still ends
            // the text.
            const size_t bytes = wcstombs(narrow, password, 178);
            if (bytes == 0) {
                // An empty password stays empty, never an encoding of nothing.
                std::memset(record.password, 0, sizeof(record.password));
            } else if (bytes != static_cast<size_t>(-1)) {
                char encoded[kEncodedCredentialSize] = {};
                if (EncodeCredentialText(narrow, encoded) == 1) {
                    char16_t wide[179] = {};
                    if (mbstowcs(wide, encoded, 178) != static_cast<size_t>(-1))
                        std::memcpy(record.password, wide, sizeof(record.password));
                }
            }
        }
    } else {
        (void)GetCredentialsField(pairs, "Password", record.password, sizeof(record.password));
    }
    // The older component has no Domain field, so the record's domain is cleared rather than
    // keeping an earlier value.
    if (prompt.IsNewer())
        (void)GetCredentialsField(pairs, "Domain", record.domain, sizeof(record.domain));
    else
        std::memset(record.domain, 0, sizeof(record.domain));
}

} // namespace Qvpf
