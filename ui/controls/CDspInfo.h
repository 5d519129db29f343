// The display-information models between a control and its feature: display name and state,
// and by the kind of feature an option list with option states, a text, or a number with its
// range; read from and written to the data manager, directly or through the constraint engine.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Qvpf {

class CCstMessageCreator;
class ICstHandler;
class IDataMgr;

// Display states of a feature: shown and enabled unless disabled (7) or hidden (8).
inline constexpr int32_t kDspStateNormal = 0;
inline constexpr int32_t kDspStateChecked = 6;
inline constexpr int32_t kDspStateDisabled = 7;
inline constexpr int32_t kDspStateHidden = 8;
inline constexpr int32_t kDspStateAction11 = 9;

// States of one option.
inline constexpr int32_t kOptionSilent = 1;
inline constexpr int32_t kOptionChange = 2;
inline constexpr int32_t kOptionSelection = 3;
inline constexpr int32_t kOptionMarked = 4;
inline constexpr int32_t kOptionNotAllowed = 5;

class CDspInfo
{
public:
    // `target` null: the data manager's constraint handler.
    CDspInfo(IDataMgr* dataMgr, ICstHandler* target) : m_dataMgr(dataMgr), m_target(target) {}
    virtual ~CDspInfo() = default;
    CDspInfo(const CDspInfo&) = delete;
    CDspInfo& operator=(const CDspInfo&) = delete;

    // Binds to the feature: its display name read, the state 0; false for the keyword held.
    virtual bool SetFeature(const std::string& keyword);
    // The state from the feature's constraint action; true when it changed.
    virtual bool UpdateState();
    virtual bool UpdateOptions() { return false; }
    // SetFeature, UpdateState and UpdateOptions; true when any changed something.
    virtual bool UpdateAll(const std::string& keyword);
    // Reads the current value; true when it changed.
    virtual bool LoadValue() { return false; }
    // Writes the held value without constraint checks; true when written.
    virtual bool StoreValue() { return false; }
    // Changes through the constraint engine with messages from the creator; true when the change
    // stands.
    virtual bool SelectValue(CCstMessageCreator* /*creator*/, int32_t /*value*/) { return false; }
    virtual bool SelectOption(CCstMessageCreator* /*creator*/, uint32_t /*shownIndex*/)
    {
        return false;
    }
    [[nodiscard]] virtual const std::string& GetFeatureName() const { return m_feature; }
    [[nodiscard]] virtual const std::u16string& GetFeatureDisplayName() const
    {
        return m_displayName;
    }
    [[nodiscard]] virtual int32_t GetState() const { return m_state; }
    [[nodiscard]] virtual uint32_t GetOptionCount() const { return 0; }
    [[nodiscard]] virtual const std::string& GetOptionKey(uint32_t /*index*/) const
    {
        return m_valueKey;
    }
    [[nodiscard]] virtual const std::u16string& GetOptionText(uint32_t /*index*/) const
    {
        return m_valueText;
    }
    [[nodiscard]] virtual int32_t GetOptionState(uint32_t /*index*/) const { return 0; }
    [[nodiscard]] virtual uint32_t GetCurrentIndex() const { return 0; }
    virtual void SetCurrentIndex(uint32_t /*index*/) {}
    // Options before `index` that are not hidden.
    [[nodiscard]] virtual uint32_t CountShown(uint32_t /*index*/) const { return 0; }
    // The index of the n-th option that is not hidden; 0 when there is none.
    [[nodiscard]] virtual uint32_t IndexFromShown(uint32_t /*n*/) const { return 0; }
    [[nodiscard]] virtual uint32_t FindByText(const std::u16string& /*text*/) const { return 0; }
    // From the current index, the next (wrapping) whose state is 0 to 3; the current index when
    // none is.
    [[nodiscard]] virtual uint32_t NextSelectable() const { return 0; }
    [[nodiscard]] virtual int32_t GetMaxLength() const { return 0; }
    [[nodiscard]] virtual int32_t GetMinLength() const { return 0; }
    [[nodiscard]] virtual const std::u16string& GetText() const { return m_valueText; }
    virtual void SetText(const std::u16string& /*text*/) {}
    [[nodiscard]] virtual int32_t GetMaxValue() const { return 0; }
    [[nodiscard]] virtual int32_t GetMinValue() const { return 0; }
    [[nodiscard]] virtual int32_t GetValue() const { return 0; }
    virtual void SetValue(int32_t /*value*/) {}
    [[nodiscard]] virtual IDataMgr* GetDataMgr() const { return m_dataMgr; }
    [[nodiscard]] virtual ICstHandler* GetSettingsTarget() const;

protected:
    void SetState(int32_t state) { m_state = state; }
    // The first value of the feature's attribute as a decimal number; false when absent.
    bool ReadNumberAttribute(const char* attribute, int32_t& value, size_t* textLength = nullptr);

private:
    IDataMgr* m_dataMgr;
    ICstHandler* m_target;
    std::string m_feature;
    std::u16string m_displayName;
    int32_t m_state = 0;
    std::string m_valueKey;
    std::u16string m_valueText;
};

// One option of a list.
struct DspOption
{
    std::string keyword;
    std::u16string text;
    int32_t state = 0;
};

class CDspInfo_Select : public CDspInfo
{
public:
    using CDspInfo::CDspInfo;

    // The option list is reloaded on a new keyword, and for the same keyword unless the feature's
    // "NeedOptionUpdate" is false.
    bool SetFeature(const std::string& keyword) override;
    bool UpdateOptions() override;
    bool LoadValue() override;
    bool StoreValue() override;
    bool SelectOption(CCstMessageCreator* creator, uint32_t shownIndex) override;
    [[nodiscard]] uint32_t GetOptionCount() const override
    {
        return static_cast<uint32_t>(m_options.size());
    }
    [[nodiscard]] const std::string& GetOptionKey(uint32_t index) const override;
    [[nodiscard]] const std::u16string& GetOptionText(uint32_t index) const override;
    [[nodiscard]] int32_t GetOptionState(uint32_t index) const override;
    [[nodiscard]] uint32_t GetCurrentIndex() const override { return m_current; }
    void SetCurrentIndex(uint32_t index) override { m_current = index; }
    [[nodiscard]] uint32_t CountShown(uint32_t index) const override;
    [[nodiscard]] uint32_t IndexFromShown(uint32_t n) const override;
    [[nodiscard]] uint32_t FindByText(const std::u16string& text) const override;
    [[nodiscard]] uint32_t NextSelectable() const override;

    virtual void AddOption(std::string keyword, std::u16string text, int32_t state);
    virtual void ClearOptions();
    // Replaces the list only when the feature's list differs in count, keywords or texts.
    virtual bool RefreshOptions();
    virtual bool LoadOptions(std::vector<DspOption>& options);

protected:
    [[nodiscard]] const std::vector<DspOption>& Options() const { return m_options; }

private:
    std::vector<DspOption> m_options;
    uint32_t m_current = 0;
};

// The typed text of a feature with its length limits, for the kinds that keep one.
template <typename Base>
class CDspInfoTextHolder : public Base
{
public:
    using Base::Base;

    [[nodiscard]] int32_t GetMaxLength() const override { return m_maxLength; }
    [[nodiscard]] int32_t GetMinLength() const override { return m_minLength; }
    [[nodiscard]] const std::u16string& GetText() const override { return m_text; }
    void SetText(const std::u16string& text) override { m_text = text; }

protected:
    // Binds as the base does, then empties the text and reads "*MaxLength:" and "*MinLength:".
    bool BindText(const std::string& keyword);
    // The feature's current text kept; false when it is the one already kept.
    bool ReloadText();
    bool StoreKeptText();

private:
    int32_t m_maxLength = 0;
    int32_t m_minLength = 0;
    std::u16string m_text;
};

// An option feature whose value may also be free text.
class CDspInfo_SelectText : public CDspInfoTextHolder<CDspInfo_Select>
{
public:
    using CDspInfoTextHolder::CDspInfoTextHolder;

    bool SetFeature(const std::string& keyword) override { return BindText(keyword); }
    // The typed text is the value; the index is the option with that text, else the count.
    bool LoadValue() override;
    bool StoreValue() override { return StoreKeptText(); }
};

class CDspInfo_Text : public CDspInfoTextHolder<CDspInfo>
{
public:
    using CDspInfoTextHolder::CDspInfoTextHolder;

    bool SetFeature(const std::string& keyword) override { return BindText(keyword); }
    bool LoadValue() override { return ReloadText(); }
    bool StoreValue() override { return StoreKeptText(); }
};

class CDspInfo_Value : public CDspInfo
{
public:
    using CDspInfo::CDspInfo;

    // Limits from "*MaxValue:" and "*MinValue:"; the text length is the longer value's.
    bool SetFeature(const std::string& keyword) override;
    bool LoadValue() override;
    bool StoreValue() override;
    bool SelectValue(CCstMessageCreator* creator, int32_t value) override;
    [[nodiscard]] int32_t GetMaxLength() const override { return m_maxLength; }
    [[nodiscard]] int32_t GetMinLength() const override { return m_minLength; }
    [[nodiscard]] int32_t GetMaxValue() const override { return m_maxValue; }
    [[nodiscard]] int32_t GetMinValue() const override { return m_minValue; }
    [[nodiscard]] int32_t GetValue() const override { return m_value; }
    void SetValue(int32_t value) override { m_value = value; }

private:
    int32_t m_maxLength = 1;
    int32_t m_minLength = 1;
    int32_t m_maxValue = 0;
    int32_t m_minValue = 0;
    int32_t m_value = 0;
};

// A new, unbound model of the class the feature's description calls for: options with
// "*MaxLength:" SelectText, options Select; else "*MaxValue:" Value, "*MaxLength:" Text, or the
// plain model.
[[nodiscard]] std::unique_ptr<CDspInfo> CreateDspInfo(IDataMgr* dataMgr, const std::string& keyword,
                                                      ICstHandler* target);

// The name the user gave a user-defined option (the setting `option` + "_CustomName"); false
// when it cannot be read or is empty.
bool GetCustomName(IDataMgr* dataMgr, const std::string& option, std::u16string& name);

} // namespace Qvpf
