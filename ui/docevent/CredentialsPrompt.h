// The outside credentials prompt component: which class is made, the fields it is given with
// their input rules, and the answer kept in the caller's fixed record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/WinCom.h"
#include "platform/WinTypes.h"

namespace Qvps {
class CMultiSzA;
class CMultiSzPairA;
} // namespace Qvps

namespace Qvpf {

struct CredentialsPromptResult;

// The newer component's class and interface, then the older one's.
inline constexpr CLSID kCredentialsPromptClass = {
    0x8970D370, 0x46AA, 0x4BA5, {0x80, 0x7D, 0x62, 0x55, 0x99, 0xB5, 0xD5, 0xFF}};
inline constexpr IID kCredentialsPromptInterface = {
    0x5DC6B71B, 0x245B, 0x4CDE, {0xB7, 0x1C, 0xFB, 0x79, 0xDC, 0x7A, 0xD1, 0x4F}};
inline constexpr CLSID kOlderCredentialsPromptClass = {
    0xF2A5AEC9, 0x686E, 0x4C95, {0xBD, 0x6D, 0xDD, 0x58, 0xDD, 0x40, 0xE3, 0xA7}};
inline constexpr IID kOlderCredentialsPromptInterface = {
    0xF8CEAD2F, 0xBF3E, 0x4DA0, {0xA9, 0x61, 0x29, 0x74, 0x14, 0xCF, 0xCA, 0x4C}};

// Both interfaces have these operations. Rules and field orders are 8-bit strings one after the
// other, ended by an empty one; the answer comes back in that form as "name=value" pairs.
// AddField answers 0 when the field is declared; ShowDialog 0 confirmed, 1 cancelled.
struct ICredentialsPrompt : IUnknown
{
    virtual int32_t STDMETHODCALLTYPE SetLanguage(int32_t language) = 0;
    virtual int32_t STDMETHODCALLTYPE Reserved() = 0;
    virtual int32_t STDMETHODCALLTYPE AddField(const char* name, const char* rules) = 0;
    virtual int32_t STDMETHODCALLTYPE ShowDialog(HWND parent, const char* order, char* answer,
                                                 uint32_t size) = 0;
};

inline constexpr uint32_t kCredentialsAnswerSize = 1024;

// Field flags: the first set bit of 0x01, 0x04, 0x02, 0x08 chooses the character rule; 0x20
// refuses the empty value.
inline constexpr uint32_t kFieldDoubleByte = 0x01;
inline constexpr uint32_t kFieldAscii = 0x02;
inline constexpr uint32_t kFieldUpperHalf = 0x04;
inline constexpr uint32_t kFieldDigits = 0x08;
inline constexpr uint32_t kFieldRequired = 0x20;

class CredentialsPrompt
{
public:
    CredentialsPrompt(bool scramblePassword, CredentialsPromptResult& result)
        : m_scramblePassword(scramblePassword), m_result(result)
    {}

    [[nodiscard]] bool ScramblesPassword() const { return m_scramblePassword; }
    [[nodiscard]] CredentialsPromptResult& Result() { return m_result; }
    [[nodiscard]] ICredentialsPrompt* Component() const { return m_component; }
    [[nodiscard]] bool IsNewer() const { return m_newer; }

    // Set only for one call of PromptCredentials.
    void Bind(ICredentialsPrompt* component, bool newer)
    {
        m_component = component;
        m_newer = newer;
    }

private:
    bool m_scramblePassword;
    CredentialsPromptResult& m_result;
    ICredentialsPrompt* m_component = nullptr;
    bool m_newer = false;
};

// The older component can be made (COM is initialised and uninitialised around the try).
[[nodiscard]] bool IsCredentialsPromptAvailable();

// True when the user confirmed and the record was filled. The caller has initialised COM on this
// thread; every path that reaches the creation uninitialises it once. `cancelled` becomes 1 only
// when the user cancelled.
bool PromptCredentials(CredentialsPrompt& prompt, HWND parent, int32_t& cancelled);
// The steps: the declarations, the dialog and the answer.
bool RunCredentialsDialog(CredentialsPrompt& prompt, HWND parent, int32_t& cancelled);
bool AddCredentialsField(CredentialsPrompt& prompt, const char* name, uint32_t flags,
                         uint32_t minimum, uint32_t maximum);
// The rule list of a field: its character rule, its length rule and its empty-value rule.
void BuildFieldRules(Qvps::CMultiSzA& rules, uint32_t flags, uint32_t minimum, uint32_t maximum);
// "ValidLength=<minimum>-<maximum>".
[[nodiscard]] std::string BuildValidLengthRule(uint32_t minimum, uint32_t maximum);
// The value of the pair into `destination` (its size in bytes) as wide text with its NUL; false,
// destination untouched, when there is none or it does not fit.
bool GetCredentialsField(const Qvps::CMultiSzPairA& pairs, const char* name,
                         char16_t* destination, size_t destinationBytes);
// The component's answer (kCredentialsAnswerSize bytes) into the record. Its last two bytes
// become NULs first: the component is not trusted to end its list inside the buffer.
void ReadCredentialsAnswer(CredentialsPrompt& prompt, char* answer);

} // namespace Qvpf
