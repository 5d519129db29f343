// The customer name makers of RDK headers: the customer flag and the two name fields users type,
// sent when the device's customer-name switch is on.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/jobcontrol/CJclCommandMaker.h"

namespace Qvpf {

// The gate all three share: not a form job, `pfsst_RE4520` "On" and a non-empty `OMRUName`.
class CCustomerNameMakerBase : public CJclCommandMaker
{
public:
    using CJclCommandMaker::CJclCommandMaker;

protected:
    [[nodiscard]] bool IsCustomerNameOn() const;
    // Own key `key` with the feature's text cut to its "*MaxLength:": UTF-16 units in UTF-8
    // headers, ANSI bytes (never half a double-byte character) otherwise. Nothing when the text
    // is empty or the limit does not read.
    void WriteName(std::string& out, std::string_view key, const std::string& feature) const;

private:
    [[nodiscard]] std::optional<uint16_t> FeatureMaxLength(const std::string& feature) const;
};

// Own key "MSCF": "ON".
class CMscfMaker : public CCustomerNameMakerBase
{
public:
    using CCustomerNameMakerBase::CCustomerNameMakerBase;

protected:
    void Make(std::string& out) override;
};

// Own key "SFNA": the `TAVIName` text.
class CSfnaMaker : public CCustomerNameMakerBase
{
public:
    using CCustomerNameMakerBase::CCustomerNameMakerBase;

protected:
    void Make(std::string& out) override;
};

// Own key "SSNA": the `OMRUName` text.
class CSsnaMaker : public CCustomerNameMakerBase
{
public:
    using CCustomerNameMakerBase::CCustomerNameMakerBase;

protected:
    void Make(std::string& out) override;
};

} // namespace Qvpf
