// The special pages' seams: empty sets, an empty list, no rule.
#include "ui/sheet/SpecialPagesSeams.h"

#include <atomic>

namespace Qvpf {

namespace {

// Gives the special-pages tab a list and a rule set to call before real ones are registered. Each
// getter goes through an atomic slot that starts with a do-nothing default, so callers always get
// a reference. Registering replaces the slot's content, and registering null brings the default
// back.
class CEmptySpecialPagesList final : public ISpecialPagesList
{
public:
    void LoadFromSettings(IDataMgr& /*data*/) override {}
};

class CNoSpecialPagesRules final : public ISpecialPagesRules
{
public:
    void RebuildSPConstraintSets(CSPConstraintMgr& /*manager*/, IDataMgr& /*data*/) override {}
    void RunSpecialPagesRules(IDataMgr& /*data*/) override {}
};

ISpecialPagesList& EmptyList(int /*key*/)
{
    // One shared object serves whatever key is asked for.
    static CEmptySpecialPagesList list;
    return list;
}

std::atomic<SpecialPagesListLookup>& ListSlot()
{
    static std::atomic<SpecialPagesListLookup> lookup{&EmptyList};
    return lookup;
}

ISpecialPagesRules* NoRules()
{
    static CNoSpecialPagesRules none;
    return &none;
}

std::atomic<ISpecialPagesRules*>& RulesSlot()
{
    static std::atomic<ISpecialPagesRules*> rules{NoRules()};
    return rules;
}

} // namespace

CSPConstraintMgr& CSPConstraintMgr::GetInstance()
{
    static CSPConstraintMgr manager;
    return manager;
}

ISpecialPagesList& GetSpecialPagesList(int key)
{
    return ListSlot().load()(key);
}

void RegisterSpecialPagesLists(SpecialPagesListLookup lookup)
{
    ListSlot().store(lookup != nullptr ? lookup : &EmptyList);
}

ISpecialPagesRules& GetSpecialPagesRules()
{
    return *RulesSlot().load();
}

void RegisterSpecialPagesRules(ISpecialPagesRules* rules)
{
    // Only the pointer is kept, so a registered rules object must outlive its use here.
    RulesSlot().store(rules != nullptr ? rules : NoRules());
}

} // namespace Qvpf
