// The core driver's helper interfaces that a plug-in of the Unidrv or PostScript core calls:
// option get and set, enumeration of features and options, font substitution, PostScript
// attributes.
//
// The core behind them is the machine's own (platform/emu/EmuPrintCore.h): it reads the printer
// driver's GPD or PPD file and keeps its selections in its own block of the DEVMODE driver extra.
#pragma once

#include "platform/WinCom.h"
#include "platform/WinTypes.h"

// One feature and the option to give it.
struct PRINT_FEATURE_OPTION
{
    PCSTR pszFeature;
    PCSTR pszOption;
};
using PPRINT_FEATURE_OPTION = PRINT_FEATURE_OPTION*;

// Data types of an attribute answer (IPrintCoreHelperPS).
enum EATTRIBUTE_DATATYPE : DWORD
{
    kADT_UNKNOWN = 0,
    kADT_BOOL = 1,              // one BOOL (4 bytes)
    kADT_INT = 2,               // one INT
    kADT_LONG = 3,              // one LONG
    kADT_DWORD = 4,             // one DWORD
    kADT_ASCII = 5,             // 8-bit text; the size counts the terminating zero
    kADT_UNICODE = 6,           // UTF-16 text; the size in bytes counts the terminating zero
    kADT_BINARY = 7,            // bytes
    kADT_SIZE = 8,              // SIZE: width, height (micrometres for paper)
    kADT_RECT = 9,              // RECT (four LONGs)
    kADT_CUSTOMSIZEPARAMS = 10, // CUSTOMSIZEPARAM[CUSTOMPARAM_MAX]
};

// The custom page size parameters of a PPD (*ParamCustomPageSize), micrometres for the lengths.
#define CUSTOMPARAM_WIDTH 0
#define CUSTOMPARAM_HEIGHT 1
#define CUSTOMPARAM_WIDTHOFFSET 2
#define CUSTOMPARAM_HEIGHTOFFSET 3
#define CUSTOMPARAM_ORIENTATION 4
#define CUSTOMPARAM_MAX 5

struct CUSTOMSIZEPARAM
{
    LONG dwOrder;
    LONG lMinVal;
    LONG lMaxVal;
};
using PCUSTOMSIZEPARAM = CUSTOMSIZEPARAM*;
static_assert(sizeof(CUSTOMSIZEPARAM) == 12);

// SetOptions: bResolveConflicts is a BOOL here; the flag value is the same TRUE.
#define SETOPTIONS_FLAG_RESOLVE_CONFLICT 0x00000001
#define SETOPTIONS_FLAG_KEEP_CONFLICT 0x00000002

// SetOptions results (*pdwResult).
#define SETOPTIONS_RESULT_NO_CONFLICT 0
#define SETOPTIONS_RESULT_CONFLICT_RESOLVED 1
#define SETOPTIONS_RESULT_CONFLICT_REMAINED 2

// Exception code of an access violation.
#ifndef EXCEPTION_ACCESS_VIOLATION
#define EXCEPTION_ACCESS_VIOLATION (static_cast<DWORD>(0xC0000005u))
#endif

// No Windows name: what a core helper call answers where the real core driver would raise an
// access violation. Callers that guard GetOption and SetOptions with a structured handler treat
// it as the caught exception (and answer E_FAIL); nothing here raises a signal.
inline constexpr HRESULT PRINTCORE_E_ACCESS_VIOLATION =
    static_cast<HRESULT>(EXCEPTION_ACCESS_VIOLATION);

// Arguments common to every method:
// - A DEVMODE argument is the whole DEVMODE (public part, the core's block, the plug-in's
//   private part) with its size in bytes; null (size ignored) means the DEVMODE the helper is
//   bound to. E_INVALIDARG when neither is there, or when the DEVMODE does not hold the core's
//   block within its size.
// - Keywords are 8-bit, compared exactly.
// - Every returned name, array and data pointer belongs to the core and stays valid while the
//   helper lives; the caller never frees it.
struct IPrintCoreHelper : public IUnknown
{
    // The selected option of a feature: S_OK; E_INVALIDARG for a feature the core does not know
    // or null arguments.
    virtual HRESULT STDMETHODCALLTYPE GetOption(const DEVMODEW* pDevmode, DWORD cbSize,
                                                PCSTR pszFeatureRequested, PCSTR* ppszOption) = 0;

    // Selects the options of cPairs pairs in order. Stops at the first pair whose feature or
    // option is unknown (E_INVALIDARG; the earlier pairs stay written). With bResolveConflicts,
    // options that the core's constraints forbid next to the new selections are changed
    // (to the feature's default, else its first allowed option). *pcPairsWritten: pairs applied;
    // *pdwResult: a SETOPTIONS_RESULT_ code. Both outputs may be null.
    virtual HRESULT STDMETHODCALLTYPE SetOptions(DEVMODEW* pDevmode, DWORD cbSize,
                                                 BOOL bResolveConflicts,
                                                 const PRINT_FEATURE_OPTION* pFOPairs, DWORD cPairs,
                                                 PDWORD pcPairsWritten, PDWORD pdwResult) = 0;

    // The options of a feature that the current selections forbid; S_OK with a count of 0 and a
    // null list when none is.
    virtual HRESULT STDMETHODCALLTYPE EnumConstrainedOptions(const DEVMODEW* pDevmode, DWORD cbSize,
                                                             PCSTR pszFeatureKeyword,
                                                             const PCSTR** pConstrainedOptionList,
                                                             DWORD* pdwNumOptions) = 0;

    // The selected feature/option pairs that forbid an option; S_OK with a count of 0 when it is
    // allowed.
    virtual HRESULT STDMETHODCALLTYPE WhyConstrained(const DEVMODEW* pDevmode, DWORD cbSize,
                                                     PCSTR pszFeatureKeyword,
                                                     PCSTR pszOptionKeyword,
                                                     const PRINT_FEATURE_OPTION** ppFOConstraints,
                                                     DWORD* pdwNumOptions) = 0;

    // Every feature keyword of the description, the core's own '%' features included, in
    // description order.
    virtual HRESULT STDMETHODCALLTYPE EnumFeatures(const PCSTR** pFeatureList,
                                                   DWORD* pdwNumFeatures) = 0;

    // The option keywords of a feature in description order; E_INVALIDARG for an unknown
    // feature; E_NOTIMPL for a feature whose value is free text (such as "%CustomPageSize").
    virtual HRESULT STDMETHODCALLTYPE EnumOptions(PCSTR pszFeatureKeyword,
                                                  const PCSTR** pOptionList,
                                                  DWORD* pdwNumOptions) = 0;

    // The device font that stands for a TrueType font (names compared without regard to ASCII
    // case; the table starts from the GPD's *TTFS: entries, empty under PostScript): S_OK;
    // S_FALSE (and null) when the table has none for it.
    virtual HRESULT STDMETHODCALLTYPE GetFontSubstitution(PCWSTR pszTrueTypeFontName,
                                                          PCWSTR* ppszDevFontName) = 0;

    // Sets (or, with a null or empty device font, removes) a substitution in the core's table,
    // which every helper of the core shares; E_INVALIDARG for an empty TrueType name.
    virtual HRESULT STDMETHODCALLTYPE SetFontSubstitution(PCWSTR pszTrueTypeFontName,
                                                          PCWSTR pszDevFontName) = 0;

    // The machine's MSXML 6 objects (platform/WinMsXml.h): CLSID_DOMDocument60 and
    // CLSID_MXNamespaceManager60; REGDB_E_CLASSNOTREG for any other class.
    virtual HRESULT STDMETHODCALLTYPE CreateInstanceOfMSXMLObject(REFCLSID rclsid,
                                                                  LPUNKNOWN pUnkOuter,
                                                                  DWORD dwClsContext, REFIID riid,
                                                                  LPVOID* ppv) = 0;
};

// The Unidrv core's helper (a GPD behind it).
struct IPrintCoreHelperUni : public IPrintCoreHelper
{};

// The PostScript core's helper (a PPD behind it), with attribute queries. Each answers S_OK with
// the type (EATTRIBUTE_DATATYPE), a pointer to the core's data (valid while the helper lives)
// and its size in bytes; E_INVALIDARG, with a null pointer and size 0, for null arguments, an
// unknown feature or option, or an attribute the core does not answer there.
//
// Base attributes: "LanguageLevel", "Protocols"... any main keyword of the PPD as kADT_ASCII.
// Feature attributes: "DisplayName" (kADT_UNICODE: the translation, else the keyword; none for
// the core's own '%' features), "DefaultOption" (kADT_ASCII),
// "OpenGroupType" (kADT_ASCII: the OpenGroup the feature sits in, "" when none), "OpenUIType"
// (kADT_ASCII: "PickOne", "PickMany", "Boolean").
// Option attributes: "DisplayName" (kADT_UNICODE); for PageSize options "PaperDimension"
// (kADT_SIZE, micrometres), "ImageableArea" (kADT_RECT: four LONGs in memory order left,
// bottom, right, top, micrometres from the top left corner of the paper, so RECT.top holds the
// lower edge and RECT.bottom the upper one); for "CustomPageSize" of PageSize,
// "ParamCustomPageSize" (kADT_CUSTOMSIZEPARAMS) and "HWMargins" (kADT_RECT, micrometres, left,
// bottom, right, top).
struct IPrintCoreHelperPS : public IPrintCoreHelper
{
    virtual HRESULT STDMETHODCALLTYPE GetBaseAttribute(PCSTR pszAttribute, DWORD* pdwDataType,
                                                       PBYTE* ppbData, DWORD* pcbSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetFeatureAttribute(PCSTR pszFeatureKeyword,
                                                          PCSTR pszAttribute, DWORD* pdwDataType,
                                                          PBYTE* ppbData, DWORD* pcbSize) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetOptionAttribute(PCSTR pszFeatureKeyword,
                                                         PCSTR pszOptionKeyword, PCSTR pszAttribute,
                                                         DWORD* pdwDataType, PBYTE* ppbData,
                                                         DWORD* pcbSize) = 0;
};

// The core driver's object for a user-interface plug-in's calls; opaque to the plug-in.
struct OEMUIOBJ
{
    DWORD cbSize;
    void* pOemUIProcs;
};
using POEMUIOBJ = OEMUIOBJ*;

// The PostScript core's user-interface helper, as far as the plug-ins call it.
struct IPrintCoreUI2 : public IUnknown
{
    // pmszFeatureOptionBuf: cbIn bytes of zero-terminated strings, feature then option of each
    // pair, ending with an empty string. With SETOPTIONS_FLAG_KEEP_CONFLICT the selections are
    // taken as given. E_INVALIDARG for a null object or buffer, a list not ended within cbIn, an
    // unknown feature, or flags without SETOPTIONS_FLAG_KEEP_CONFLICT or
    // SETOPTIONS_FLAG_RESOLVE_CONFLICT. *pdwResult (may be null): a SETOPTIONS_RESULT_ code.
    virtual HRESULT STDMETHODCALLTYPE SetOptions(POEMUIOBJ poemuiobj, DWORD dwFlags,
                                                 PCSTR pmszFeatureOptionBuf, DWORD cbIn,
                                                 PDWORD pdwResult) = 0;
};

// The base helper; the rendering plug-in asks the Unidrv core for its helper by this id.
inline constexpr IID IID_IPrintCoreHelper = {
    0xA89EC53E, 0x3905, 0x49C6, {0x9C, 0x1A, 0xC0, 0xA8, 0x81, 0x17, 0xFD, 0xB6}};
// The ids a user-interface plug-in asks of the core.
inline constexpr IID IID_IPrintCoreHelperUni = {
    0x7E8E51D6, 0xE5EE, 0x4426, {0x81, 0x7B, 0x95, 0x8B, 0x94, 0x44, 0xEB, 0x79}};
inline constexpr IID IID_IPrintCoreHelperPS = {
    0xC2C14F6F, 0x95D3, 0x4D63, {0x96, 0xCF, 0x6B, 0xD9, 0xE6, 0xC9, 0x07, 0xC2}};
inline constexpr IID IID_IPrintCoreUI2 = {
    0x085CCFCA, 0x3ADF, 0x4C9E, {0xB4, 0x91, 0xD8, 0x51, 0xA6, 0xED, 0xC9, 0x97}};
