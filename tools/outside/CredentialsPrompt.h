// The credentials prompt component's classes and interface as its stand-in serves them: the
// driver's own declarations.
#pragma once

#include "ui/docevent/CredentialsPrompt.h"

using Qvpf::ICredentialsPrompt;
using Qvpf::kCredentialsPromptClass;
using Qvpf::kCredentialsPromptInterface;
using Qvpf::kOlderCredentialsPromptClass;
using Qvpf::kOlderCredentialsPromptInterface;
