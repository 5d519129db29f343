// Fuzz target: the credentials prompt component's answer read into the record. The answer is the
// component's, whatever it wrote into its 1024 bytes: every field must stay terminated within its
// capacity, and a field is either its former text or a value the answer holds.
//
// Input: the answer buffer's bytes (cut or padded to 1024); the first byte chooses the newer or
// the older component and whether the password is scrambled.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/FuzzFile.h"
#include "ui/docevent/CDocEvent.h"
#include "ui/docevent/CredentialsPrompt.h"

namespace {

bool Terminated(const char16_t* field, size_t capacity)
{
    for (size_t i = 0; i < capacity; ++i)
        if (field[i] == 0)
            return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t mode = data[0];
    char answer[Qvpf::kCredentialsAnswerSize] = {};
    std::memcpy(answer, data + 1, std::min<size_t>(size - 1, sizeof(answer)));
    Qvpf::CredentialsPromptResult record{};
    std::memcpy(record.userId, u"former", 14);
    Qvpf::CredentialsPrompt prompt((mode & 1) != 0, record);
    prompt.Bind(nullptr, (mode & 2) != 0);
    Qvpf::ReadCredentialsAnswer(prompt, answer);
    QvFuzz::Require(answer[sizeof(answer) - 1] == 0 && answer[sizeof(answer) - 2] == 0);
    QvFuzz::Require(Terminated(record.userId, 33) && Terminated(record.password, 179) &&
                    Terminated(record.accountId, 33) && Terminated(record.domain, 65));
    if ((mode & 2) == 0)
        QvFuzz::Require(record.domain[0] == 0);
    const std::u16string userId(record.userId);
    if (userId != u"former") {
        // A value the answer holds after "UserID=".
        QvFuzz::Require(std::string(answer, sizeof(answer)).find("UserID=") != std::string::npos);
    }
    return 0;
}
