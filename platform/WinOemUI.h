// The user-interface plug-in interface of the Unidrv and PostScript core drivers: the plug-in's
// IPrintOemUI2 object, the print-ticket provider, the property-sheet protocol of the common UI,
// printer events and job attributes.
//
// The machine's UI side (platform/emu/EmuUiDriver.h) loads the plug-in named by [OEMFiles]
// OEMConfigFile1 of the first .ini file among the driver's dependent files and calls it as the
// core does:
// - load: DllGetClassObject(CLSID_OEMUI), CreateInstance(IID_IPrintOemUI2), PublishDriverInterface
//   with the core helper (IPrintCoreHelperUni or IPrintCoreHelperPS), then again with the core UI
//   (IPrintCoreUI2) under PostScript, GetInfo (OEMGI_GETSIGNATURE, OEMGI_GETVERSION), DevMode
//   (OEMDM_SIZE, OEMDM_DEFAULT, OEMDM_MERGE for an application's DEVMODE); the print-ticket
//   provider through DllGetClassObject(CLSID_OEMPTPROVIDER) and its helper hand-over;
// - sheets: at INIT the core's standard pages first: HideStandardUI, and unless hidden
//   CommonUIProp (a counting call, then one with room for the plug-in's items after the core's);
//   then DocumentPropertySheets or DevicePropertySheets with PROPSHEETUI_INFO, reasons INIT,
//   GET_INFO_HEADER, SET_RESULT, DESTROY in that order; pages come back through pfnComPropSheet;
// - DeviceCapabilitiesW: the core's own answer passed as dwOld, kept when the plug-in answers
//   E_NOTIMPL;
// - PrinterEvent, UpgradePrinter, QueryJobAttributes when asked.
#pragma once

#include "platform/WinCom.h"
#include "platform/WinModule.h"
#include "platform/WinOemDm.h"
#include "platform/WinOemUni.h"
#include "platform/WinPrintCore.h"
#include "platform/WinPrintTicket.h"
#include "platform/WinTypes.h"
#include "platform/WinUser.h"

// The common UI's property-sheet protocol.
#define PROPSHEETUI_INFO_VERSION 0x0100
#define PROPSHEETUI_REASON_INIT 0
#define PROPSHEETUI_REASON_GET_INFO_HEADER 1
#define PROPSHEETUI_REASON_DESTROY 2
#define PROPSHEETUI_REASON_SET_RESULT 3
#define PROPSHEETUI_REASON_GET_ICON 4

// Functions of the common UI's callback (pfnComPropSheet).
#define CPSFUNC_ADD_HPROPSHEETPAGE 0
#define CPSFUNC_ADD_PROPSHEETPAGEW 1
#define CPSFUNC_ADD_PCOMPROPSHEETUIA 2
#define CPSFUNC_ADD_PCOMPROPSHEETUIW 3
#define CPSFUNC_ADD_PFNPROPSHEETUIA 4
#define CPSFUNC_ADD_PFNPROPSHEETUIW 5
#define CPSFUNC_DELETE_HCOMPROPSHEET 6
#define CPSFUNC_SET_HSTARTPAGE 7
#define CPSFUNC_GET_PAGECOUNT 8
#define CPSFUNC_SET_RESULT 9
// What a sheet ended with (SETRESULT_INFO.Result, function 9's lParam2).
#define CPSUI_CANCEL 0
#define CPSUI_OK 1

// OEMUIPSPARAM.dwFlags
#define DM_NOPERMISSION 0x00000001 // device sheet: the user may not change settings
#define DM_ADVANCED 0x00000010
#define DM_NOPERMISSION_DOC 0x00000020 // document sheet: the user may not change settings
#define DM_USER_DEFAULT 0x00000040     // document sheet: the printing preferences

using PFNCOMPROPSHEET = LONG_PTR(CALLBACK*)(HANDLE hComPropSheet, UINT Function, LPARAM lParam1,
                                            LPARAM lParam2);

// What each sheet call carries; lParamInit points at the OEMUIPSPARAM of the sheet.
struct PROPSHEETUI_INFO
{
    WORD cbSize;
    WORD Version; // PROPSHEETUI_INFO_VERSION
    WORD Flags;
    WORD Reason; // PROPSHEETUI_REASON_
    HANDLE hComPropSheet;
    PFNCOMPROPSHEET pfnComPropSheet;
    LPARAM lParamInit;
    ULONG_PTR UserData;
    ULONG_PTR Result;
};
using PPROPSHEETUI_INFO = PROPSHEETUI_INFO*;

// Reason GET_INFO_HEADER: lParam points at it.
struct PROPSHEETUI_INFO_HEADER
{
    WORD cbSize;
    WORD Flags;
    LPWSTR pTitle;
    HWND hWndParent;
    HINSTANCE hInst;
    ULONG_PTR IconID;
};
using PPROPSHEETUI_INFO_HEADER = PROPSHEETUI_INFO_HEADER*;

// Reason SET_RESULT: lParam points at it; Result is what the sheet ended with (CPSUI_OK).
struct SETRESULT_INFO
{
    WORD cbSize;
    WORD wReserved;
    HANDLE hSetResult;
    LRESULT Result;
};
using PSETRESULT_INFO = SETRESULT_INFO*;

// The sheet's parameters from the core.
struct OEMUIPSPARAM
{
    DWORD cbSize;
    POEMUIOBJ poemuiobj;
    HANDLE hPrinter;
    PWSTR pPrinterName;
    HANDLE hModule;
    HANDLE hOEMHeap;
    PDEVMODEW pPublicDM;
    PVOID pOEMDM;
    PVOID pOEMUserData;
    DWORD dwFlags;
    PVOID pOemEntry;
};
using POEMUIPSPARAM = OEMUIPSPARAM*;

// The common UI's tree items. The core hands CommonUIProp its own items and room for the
// plug-in's; what the items point at (names, types, extensions) stays the owner's. The tree page
// refuses a record whose cbSize is not its own, and shows no option for a Sel outside Count.

// OPTTYPE.Type: how an item's selection is shown and changed.
#define TVOT_2STATES 0
#define TVOT_3STATES 1
#define TVOT_UDARROW 2 // Sel a number; OPTPARAM[1] IconID the least, lParam the most
#define TVOT_TRACKBAR 3
#define TVOT_SCROLLBAR 4
#define TVOT_LISTBOX 5
#define TVOT_COMBOBOX 6 // Sel the index of an OPTPARAM, pData its text
#define TVOT_EDITBOX 7
#define TVOT_PUSHBUTTON 8 // pressing it calls back with CPSUICB_REASON_PUSHBUTTON
#define TVOT_CHKBOX 9     // Sel 0 or 1, OPTPARAM[0] pData the text

// OPTPARAM.Flags
#define OPTPF_HIDE 0x01
#define OPTPF_DISABLED 0x02
#define OPTPF_ICONID_AS_HICON 0x04

// OPTPARAM.Style of a push button
#define PUSHBUTTON_TYPE_DLGPROC 0
#define PUSHBUTTON_TYPE_CALLBACK 1

// One option of an item's type.
struct OPTPARAM
{
    WORD cbSize;
    BYTE Flags; // OPTPF_
    BYTE Style;
    LPWSTR pData;
    ULONG_PTR IconID;
    LPARAM lParam;
    ULONG_PTR dwReserved[2];
};
using POPTPARAM = OPTPARAM*;
static_assert(sizeof(OPTPARAM) == 48);
static_assert(offsetof(OPTPARAM, pData) == 8);
static_assert(offsetof(OPTPARAM, lParam) == 24);

// An item's type and its Count options.
struct OPTTYPE
{
    WORD cbSize;
    BYTE Type; // TVOT_
    BYTE Flags;
    WORD Count;
    WORD BegCtrlID;
    POPTPARAM pOptParam;
    WORD Style;
    WORD wReserved[3];
    ULONG_PTR dwReserved[3];
};
using POPTTYPE = OPTTYPE*;
static_assert(sizeof(OPTTYPE) == 48);
static_assert(offsetof(OPTTYPE, pOptParam) == 8);

// An item's extension check box (OPTIF_ECB_CHECKED is its state).
struct EXTCHKBOX
{
    WORD cbSize;
    WORD Flags;
    LPWSTR pTitle;
    LPWSTR pSeparator; // a text or a string id of the core
    LPWSTR pCheckedName;
    ULONG_PTR IconID;
    WORD wReserved[4];
    ULONG_PTR dwReserved[2];
};
using PEXTCHKBOX = EXTCHKBOX*;
static_assert(sizeof(EXTCHKBOX) == 64);

// An item's extension push button (OPTIF_EXT_IS_EXTPUSH); without a dialog the core calls back
// with CPSUICB_REASON_EXTPUSH.
struct EXTPUSH
{
    WORD cbSize;
    WORD Flags;
    LPWSTR pTitle;
    union {
        DLGPROC DlgProc;
        FARPROC pfnCallBack;
    };
    ULONG_PTR IconID;
    union {
        WORD DlgTemplateID;
        HANDLE hDlgTemplate;
    };
    ULONG_PTR dwReserved[3];
};
using PEXTPUSH = EXTPUSH*;
static_assert(sizeof(EXTPUSH) == 64);
struct OIEXT;
struct OPTITEM
{
    WORD cbSize;
    BYTE Level;
    BYTE DlgPageIdx;
    DWORD Flags; // OPTIF_
    ULONG_PTR UserData;
    LPWSTR pName;
    union {
        LONG Sel;
        LPWSTR pSel;
    };
    union {
        EXTCHKBOX* pExtChkBox;
        EXTPUSH* pExtPush;
    };
    OPTTYPE* pOptType;
    DWORD HelpIndex;
    BYTE DMPubID;
    BYTE UserItemID;
    WORD wReserved;
    OIEXT* pOIExt;
    ULONG_PTR dwReserved[3];
};
using POPTITEM = OPTITEM*;
static_assert(sizeof(OPTITEM) == 88);
static_assert(offsetof(OPTITEM, pName) == 16);
static_assert(offsetof(OPTITEM, pOptType) == 40);
static_assert(offsetof(OPTITEM, DMPubID) == 52);

// OPTITEM.Flags
#define OPTIF_COLLAPSE 0x00000001
#define OPTIF_HIDE 0x00000002
#define OPTIF_CALLBACK 0x00000004
#define OPTIF_CHANGED 0x00000008
#define OPTIF_CHANGEONCE 0x00000010
#define OPTIF_DISABLED 0x00000020
#define OPTIF_ECB_CHECKED 0x00000040
#define OPTIF_EXT_HIDE 0x00000080
#define OPTIF_EXT_DISABLED 0x00000100
#define OPTIF_SEL_AS_HICON 0x00000200
#define OPTIF_EXT_IS_EXTPUSH 0x00000400

// What the common UI tells an item's callback.
#define CPSUICB_REASON_SEL_CHANGED 0
#define CPSUICB_REASON_PUSHBUTTON 1
#define CPSUICB_REASON_ECB_CHANGED 2
#define CPSUICB_REASON_DLGPROC 3
#define CPSUICB_REASON_UNDO_CHANGES 4
#define CPSUICB_REASON_EXTPUSH 5
#define CPSUICB_REASON_APPLYNOW 6
#define CPSUICB_REASON_OPTITEM_SETFOCUS 7
#define CPSUICB_REASON_ITEMS_REVERTED 8
#define CPSUICB_REASON_ABOUT 9
#define CPSUICB_REASON_SETACTIVE 10
#define CPSUICB_REASON_KILLACTIVE 11

// The callback's answers.
#define CPSUICB_ACTION_NONE 0
#define CPSUICB_ACTION_OPTIF_CHANGED 1
#define CPSUICB_ACTION_REINIT_ITEMS 2
#define CPSUICB_ACTION_NO_APPLY_EXIT 3
#define CPSUICB_ACTION_ITEMS_APPLIED 4

// One call of an item's callback: pOptItem and cOptItem are the whole tree, pCurItem the item.
struct CPSUICBPARAM
{
    WORD cbSize;
    WORD Reason; // CPSUICB_REASON_
    HWND hDlg;
    POPTITEM pOptItem;
    WORD cOptItem;
    WORD Flags;
    POPTITEM pCurItem;
    union {
        LONG OldSel;
        LPWSTR pOldSel;
    };
    ULONG_PTR UserData;
    ULONG_PTR Result;
};
using PCPSUICBPARAM = CPSUICBPARAM*;
static_assert(sizeof(CPSUICBPARAM) == 64);
static_assert(offsetof(CPSUICBPARAM, pCurItem) == 32);

// The callback of a common-UI page of the caller's own (COMPROPSHEETUI.pfnCallBack); answers
// CPSUICB_ACTION_.
using _CPSUICALLBACK = LONG(CALLBACK*)(PCPSUICBPARAM pCPSUICBParam);

// COMPROPSHEETUI.Flags
#define CPSUIF_UPDATE_PERMISSION 0x0001 // the user may change the items
#define CPSUIF_ICONID_AS_HICON 0x0002
#define CPSUIF_ABOUT_CALLBACK 0x0004

// DLGPAGE.DlgTemplateID of the core's own tree page.
#define DP_STD_TREEVIEWPAGE 0xFFFF

// One page of a common-UI page description.
struct DLGPAGE
{
    WORD cbSize;
    WORD Flags;
    DLGPROC DlgProc;
    LPWSTR pTabName;
    ULONG_PTR IconID;
    union {
        WORD DlgTemplateID;
        HANDLE hDlgTemplate;
    };
};
using PDLGPAGE = DLGPAGE*;
static_assert(sizeof(DLGPAGE) == 40);

// A common-UI page of OPTITEM records (function 3, CPSFUNC_ADD_PCOMPROPSHEETUIW): the core shows
// the items as a tree page titled by the first DLGPAGE's pTabName, and calls pfnCallBack with
// UserData for the items with OPTIF_CALLBACK.
struct COMPROPSHEETUI
{
    WORD cbSize;
    WORD Flags; // CPSUIF_
    HINSTANCE hInstCaller;
    LPWSTR pCallerName;
    ULONG_PTR UserData;
    LPWSTR pHelpFile;
    _CPSUICALLBACK pfnCallBack;
    POPTITEM pOptItem;
    PDLGPAGE pDlgPage;
    WORD cOptItem;
    WORD cDlgPage;
    ULONG_PTR IconID;
    LPWSTR pOptItemName; // the tree's root caption
    WORD CallerVersion;
    WORD OptItemVersion;
    ULONG_PTR dwReserved[4];
};
using PCOMPROPSHEETUI = COMPROPSHEETUI*;
static_assert(sizeof(COMPROPSHEETUI) == 128);
static_assert(offsetof(COMPROPSHEETUI, pOptItem) == 48);
static_assert(offsetof(COMPROPSHEETUI, cOptItem) == 64);
static_assert(offsetof(COMPROPSHEETUI, pOptItemName) == 80);

// CommonUIProp's modes: the items of the document sheet or of the device sheet.
#define OEMCUIP_DOCPROP 1
#define OEMCUIP_PRNPROP 2

struct OEMCUIPPARAM;
// The plug-in's callback for its own items; answers CPSUICB_ACTION_.
using OEMCUIPCALLBACK = LONG(APIENTRY*)(PCPSUICBPARAM, OEMCUIPPARAM*);

// CommonUIProp's parameters. The core asks twice: first with no room (pOEMOptItems null) for
// the count the plug-in sets in cOEMOptItems, then, when it set one, with that many zeroed items
// after its own, which the plug-in fills, naming its callback in OEMCUIPCallback.
struct OEMCUIPPARAM
{
    DWORD cbSize;
    POEMUIOBJ poemuiobj;
    HANDLE hPrinter;
    PWSTR pPrinterName;
    HANDLE hModule;
    HANDLE hOEMHeap; // the sheet's heap: what the plug-in allocates for its items
    PDEVMODEW pPublicDM;
    PVOID pOEMDM;
    DWORD dwFlags; // as OEMUIPSPARAM.dwFlags
    POPTITEM pDrvOptItems;
    DWORD cDrvOptItems;
    POPTITEM pOEMOptItems;
    DWORD cOEMOptItems;
    PVOID pOEMUserData;
    OEMCUIPCALLBACK OEMCUIPCallback;
};
using POEMCUIPPARAM = OEMCUIPPARAM*;

// PrinterEvent's events.
#define PRINTER_EVENT_CONFIGURATION_CHANGE 0
#define PRINTER_EVENT_ADD_CONNECTION 1
#define PRINTER_EVENT_DELETE_CONNECTION 2
#define PRINTER_EVENT_INITIALIZE 3
#define PRINTER_EVENT_DELETE 4
#define PRINTER_EVENT_CACHE_REFRESH 5

// UpgradePrinter's level-1 information.
struct DRIVER_UPGRADE_INFO_1
{
    LPWSTR pPrinterName;
    LPWSTR pOldDriverDirectory;
};

// QueryJobAttributes at level 4.
#define DONT_SEND_EXTRA_PAGES_FOR_DUPLEX 0x00000002
struct ATTRIBUTE_INFO_4
{
    DWORD dwJobNumberOfPagesPerSide;
    DWORD dwDrvNumberOfPagesPerSide;
    DWORD dwNupBorderFlags;
    DWORD dwJobPageOrderFlags;
    DWORD dwDrvPageOrderFlags;
    DWORD dwJobNumberOfCopies;
    DWORD dwDrvNumberOfCopies;
    DWORD dwColorOptimization;
    short dmPrintQuality;
    short dmYResolution;
    DWORD dwDuplexFlags;
    DWORD dwNupDirection;
    DWORD dwBookletFlags;
    DWORD dwScalingPercentX;
    DWORD dwScalingPercentY;
};
static_assert(sizeof(ATTRIBUTE_INFO_4) == 56);

struct DEVQUERYPRINT_INFO;
using PDEVQUERYPRINT_INFO = DEVQUERYPRINT_INFO*;

struct IPrintOemUI : public IPrintOemCommon
{
    // The core helper, then (PostScript) the core UI: each call hands one object to ask.
    virtual HRESULT STDMETHODCALLTYPE PublishDriverInterface(IUnknown* pIUnknown) = 0;
    virtual HRESULT STDMETHODCALLTYPE CommonUIProp(DWORD dwMode, POEMCUIPPARAM pOemCUIPParam) = 0;
    // lParam by reason: GET_INFO_HEADER a PROPSHEETUI_INFO_HEADER, SET_RESULT a SETRESULT_INFO.
    // The answer is the sheet's result (also stored in pPSUIInfo->Result).
    virtual HRESULT STDMETHODCALLTYPE DocumentPropertySheets(PPROPSHEETUI_INFO pPSUIInfo,
                                                             LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE DevicePropertySheets(PPROPSHEETUI_INFO pPSUIInfo,
                                                           LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE DevQueryPrintEx(POEMUIOBJ poemuiobj,
                                                      PDEVQUERYPRINT_INFO pDQPInfo,
                                                      PDEVMODEW pPublicDM, PVOID pOEMDM) = 0;
    // dwOld: the core's own answer; *dwResult replaces it on success, E_NOTIMPL keeps it.
    virtual HRESULT STDMETHODCALLTYPE DeviceCapabilities(POEMUIOBJ poemuiobj, HANDLE hPrinter,
                                                         PWSTR pDeviceName, WORD wCapability,
                                                         PVOID pOutput, PDEVMODEW pPublicDM,
                                                         PVOID pOEMDM, DWORD dwOld,
                                                         DWORD* dwResult) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpgradePrinter(DWORD dwLevel, PBYTE pDriverUpgradeInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE PrinterEvent(PWSTR pPrinterName, INT iDriverEvent,
                                                   DWORD dwFlags, LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE DriverEvent(DWORD dwDriverEvent, DWORD dwLevel,
                                                  LPBYTE pDriverInfo, LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryColorProfile(HANDLE hPrinter, POEMUIOBJ poemuiobj,
                                                        PDEVMODEW pPublicDM, PVOID pOEMDM,
                                                        ULONG ulQueryMode, VOID* pvProfileData,
                                                        ULONG* pcbProfileData,
                                                        FLONG* pflProfileData) = 0;
    virtual HRESULT STDMETHODCALLTYPE FontInstallerDlgProc(HWND hWnd, UINT usMsg, WPARAM wParam,
                                                           LPARAM lParam) = 0;
    virtual HRESULT STDMETHODCALLTYPE UpdateExternalFonts(HANDLE hPrinter, HANDLE hHeap,
                                                          PWSTR pwstrCartridges) = 0;
};

struct IPrintOemUI2 : public IPrintOemUI
{
    virtual HRESULT STDMETHODCALLTYPE QueryJobAttributes(HANDLE hPrinter, PDEVMODEW pDevmode,
                                                         DWORD dwLevel, LPBYTE lpAttributeInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE HideStandardUI(DWORD dwMode) = 0;
    virtual HRESULT STDMETHODCALLTYPE DocumentEvent(HANDLE hPrinter, HDC hdc, INT iEsc, ULONG cbIn,
                                                    PVOID pvIn, ULONG cbOut, PVOID pvOut,
                                                    INT* piResult) = 0;
};

// The standard classes of a user-interface plug-in and of its print-ticket provider.
inline constexpr CLSID CLSID_OEMUI = {
    0xABCE80D7, 0x9F46, 0x11D1, {0x88, 0x2A, 0x00, 0xC0, 0x4F, 0xB9, 0x61, 0xEC}};
inline constexpr CLSID CLSID_OEMPTPROVIDER = {
    0x91723892, 0x45D2, 0x48E2, {0x9E, 0xC9, 0x56, 0x23, 0x79, 0xDA, 0xF9, 0x92}};
inline constexpr IID IID_IPrintOemUI = {
    0xC6A7A9D0, 0x774C, 0x11D1, {0x94, 0x7F, 0x00, 0xA0, 0xC9, 0x06, 0x40, 0xB8}};
inline constexpr IID IID_IPrintOemUI2 = {
    0x292515F9, 0xB54B, 0x489B, {0x92, 0x75, 0xBA, 0xB5, 0x68, 0x21, 0x39, 0x5E}};
