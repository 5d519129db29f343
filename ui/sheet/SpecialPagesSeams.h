// What the special-pages tab calls of the special pages still to come: the process-wide
// constraint sets the add dialogs offer, the special-pages list being edited and its rules. The
// sets start empty, the list is empty (it reloads nothing) and no rule runs until the special
// pages register theirs.
#pragma once

#include <string>
#include <vector>

namespace Qvpf {

class IDataMgr;

// The option sets the special-pages dialogs may offer, filled by the rules' rebuild.
class CSPConstraintMgr
{
public:
    // The process's one manager, made on the first call.
    [[nodiscard]] static CSPConstraintMgr& GetInstance();

    std::vector<std::string> covers;
    std::vector<std::string> coverPrinting;
    std::vector<std::string> exceptionDuplex;
    std::vector<std::string> paperSize;
    std::vector<std::string> paperType;
};

// The special-pages list of one job.
class ISpecialPagesList
{
public:
    virtual ~ISpecialPagesList() = default;
    // (Re)reads the list from "SpecialPagesSummary".
    virtual void LoadFromSettings(IDataMgr& data) = 0;
    // Empties the list; true when it held elements.
    virtual bool DeleteAll() { return false; }
    virtual void SetUpdateState(int /*state*/) {}
    // The stored form of "SpecialPagesSummary".
    [[nodiscard]] virtual std::vector<unsigned char> SerializeSpecialPages() const { return {}; }
    // Several inserts (or exceptions) are edited together.
    [[nodiscard]] virtual bool IsMultiSelected(bool /*inserts*/) const { return false; }
};

// The special-pages rules over the edited list.
class ISpecialPagesRules
{
public:
    virtual ~ISpecialPagesRules() = default;
    // Clears the manager's five sets and evaluates them again.
    virtual void RebuildSPConstraintSets(CSPConstraintMgr& manager, IDataMgr& data) = 0;
    // Runs every rule once over the edited list and writes the rule flags.
    virtual void RunSpecialPagesRules(IDataMgr& data) = 0;
};

// The list for a key (0: the job's): an empty one until a list is registered.
[[nodiscard]] ISpecialPagesList& GetSpecialPagesList(int key);
using SpecialPagesListLookup = ISpecialPagesList& (*)(int key);
void RegisterSpecialPagesLists(SpecialPagesListLookup lookup);

// The rules: none (nothing rebuilt, nothing run) until rules are registered.
[[nodiscard]] ISpecialPagesRules& GetSpecialPagesRules();
void RegisterSpecialPagesRules(ISpecialPagesRules* rules);

} // namespace Qvpf
