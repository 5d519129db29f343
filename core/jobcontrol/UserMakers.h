// The makers that tell the device who prints and under which account: the login user, the client
// name, the job owner and its password, the account (domain) ID, the billing ID and its password,
// and the user name of held jobs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/jobcontrol/CJclCommandMaker.h"

namespace Qvpf {

// Own key "LUNA": an application's login name (entry 32), else the record's user name; a name of
// blanks only becomes "UnknownUser".
class CLoginUserMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "CNAM": the host name (entry 5, at most 15 units) checked against "PJLInfo" "CNAM";
// "UnknownHost" when it fails.
class CClientNameMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "JOAU" while accounting is on (not in the free mode): an application's job owner, the
// popup's or the entered name of the account record, else the login user.
class CJobOwnerMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;

private:
    // `entered`: a name the user typed (a failing check sends "UnknownUser"); else the login name
    // (a failing check, or "UnknownUser" itself, sends nothing).
    void Write(std::string& out, std::u16string value, bool entered);
};

// The job owner password and the account ID share their rule: while accounting is on (not in
// the free mode), an application's value, else empty under billing, else the popup's or the
// record's field.
class CAccountIdentityMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void WriteIdentity(std::string& out, std::string_view key, uint32_t overrideId,
                       size_t popupOffset, size_t offset, size_t units) const;
};

// Own key "JOEP": the job owner password as the record keeps it (scrambled); empty under billing.
class CJobOwnerPasswordMaker : public CAccountIdentityMaker
{
public:
    using CAccountIdentityMaker::CAccountIdentityMaker;

protected:
    void Make(std::string& out) override;
};

// Own key "DAID": the account ID; empty under billing.
class CDomainIdMaker : public CAccountIdentityMaker
{
public:
    using CAccountIdentityMaker::CAccountIdentityMaker;

protected:
    void Make(std::string& out) override;
};

// Own keys "ACID" and "ACEP": the billing ID and its password (scrambled) when the billing
// identities travel; not for fax jobs.
class CAccountIdMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

// Quoted SET line "USERNAME" of secure and sample jobs: the secure-print user ID, else the login
// name where the device's accounting asks for it.
class CUserNameMaker : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    void Make(std::string& out) override;
};

} // namespace Qvpf
