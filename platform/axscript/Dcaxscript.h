/*
 * Gives hosts, script engines and debuggers one set of COM-style interfaces, flags and identifiers
 * to compile against. A host hands an engine its IActiveScriptSite, names its objects and feeds
 * code through IActiveScriptParse; the engine calls back into the site for those objects and to
 * report state and errors. A source-context cookie ties in the debugging half:
 * IDebugDocumentHelper yields it for a block of text, the host passes it in with the code, and
 * errors bring it back so that the place can be found in the document. Parameters use QString,
 * Variant and bool, so the vtables match only code built against these declarations.
 */
#pragma once
// Active Scripting and Active Debugging interfaces on our COM layer: what a host
// and a script engine say to each other, and what a debugger sees of a process.
// Declarations only; the behaviour lives in the engines and hosts.
#include "platform/com/Com.h"
#include "platform/variant/Variant.h"
#include <QString>
#include <cstdint>

namespace vel {

using SCRIPTSTATE = int32_t;
// The numbers do not follow the engine's life: INITIALIZED is 5 but comes before STARTED, which is
// 1. Compare for equality; state >= SCRIPTSTATE_STARTED would also take in CLOSED and INITIALIZED.
inline constexpr SCRIPTSTATE SCRIPTSTATE_UNINITIALIZED = 0;
inline constexpr SCRIPTSTATE SCRIPTSTATE_STARTED = 1;
inline constexpr SCRIPTSTATE SCRIPTSTATE_CONNECTED = 2;
inline constexpr SCRIPTSTATE SCRIPTSTATE_DISCONNECTED = 3;
inline constexpr SCRIPTSTATE SCRIPTSTATE_CLOSED = 4;
inline constexpr SCRIPTSTATE SCRIPTSTATE_INITIALIZED = 5;

using SCRIPTTHREADSTATE = int32_t;
inline constexpr SCRIPTTHREADSTATE SCRIPTTHREADSTATE_NOTINSCRIPT = 0;
inline constexpr SCRIPTTHREADSTATE SCRIPTTHREADSTATE_RUNNING = 1;

using SCRIPTTHREADID = uint32_t;
// Reserved values at the top of the range for the calling thread, the engine's base thread and all
// its threads; a real id has to stay below 0xFFFFFFFD.
inline constexpr SCRIPTTHREADID SCRIPTTHREADID_CURRENT = 0xFFFFFFFD;
inline constexpr SCRIPTTHREADID SCRIPTTHREADID_BASE = 0xFFFFFFFE;
inline constexpr SCRIPTTHREADID SCRIPTTHREADID_ALL = 0xFFFFFFFF;

// Bits for AddNamedItem, joined with |: ISVISIBLE, ISSOURCE and GLOBALMEMBERS give 0x0E. ISSOURCE
// offers the item's events to scripts, and GLOBALMEMBERS lets them use its members unqualified.
inline constexpr uint32_t SCRIPTITEM_ISVISIBLE = 0x00000002;
inline constexpr uint32_t SCRIPTITEM_ISSOURCE = 0x00000004;
inline constexpr uint32_t SCRIPTITEM_GLOBALMEMBERS = 0x00000008;
inline constexpr uint32_t SCRIPTITEM_ISPERSISTENT = 0x00000040;
inline constexpr uint32_t SCRIPTITEM_CODEONLY = 0x00000200;
inline constexpr uint32_t SCRIPTITEM_NOCODE = 0x00000400;

// Bits of GetItemInfo's returnMask: they tell the site which of its two out pointers is wanted,
// and 3 asks for both.
inline constexpr uint32_t SCRIPTINFO_IUNKNOWN = 0x00000001;
inline constexpr uint32_t SCRIPTINFO_ITYPEINFO = 0x00000002;

// A separate set, for IActiveScriptParse. ISVISIBLE and ISPERSISTENT have the same values as in
// SCRIPTITEM, but 0x01, 0x20 and 0x80 have no counterpart there, so the two sets must not be
// mixed.
inline constexpr uint32_t SCRIPTTEXT_DELAYEXECUTION = 0x00000001;
inline constexpr uint32_t SCRIPTTEXT_ISVISIBLE = 0x00000002;
inline constexpr uint32_t SCRIPTTEXT_ISEXPRESSION = 0x00000020;
inline constexpr uint32_t SCRIPTTEXT_ISPERSISTENT = 0x00000040;
inline constexpr uint32_t SCRIPTTEXT_HOSTMANAGESSOURCE = 0x00000080;

// RAISEEXCEPTION goes with the EXCEPINFO argument of InterruptScriptThread.
inline constexpr uint32_t SCRIPTINTERRUPT_DEBUG = 0x00000001;
inline constexpr uint32_t SCRIPTINTERRUPT_RAISEEXCEPTION = 0x00000002;

// Returned by an engine for an error it has already reported to the site.
inline constexpr HRESULT SCRIPT_E_REPORTED = MakeHResult(0x80020101);

using HWND = uint32_t;  // the same as the forms layer's window handle

// ---- engine and host ----
struct IActiveScriptSite;
struct IActiveScriptError;

// The engine as its host drives it. The usual order is SetScriptSite, IActiveScriptParse::InitNew,
// named items and code, SetScriptState to run, and Close at the end. Declaration order fixes the
// vtable, so moving or inserting a method means rebuilding both callers and implementers.
struct IActiveScript : IUnknown {
    static constexpr TGUID IID = MakeGUID("{BB1A2AE1-A4F9-11CF-8F20-00805F2CD064}");
    using Base = IUnknown;
    virtual HRESULT SetScriptSite(IActiveScriptSite *site) = 0;
    virtual HRESULT GetScriptSite(const TGUID &iid, void **obj) = 0;
    // CONNECTED also hooks scripts up to the events of ISSOURCE items; STARTED runs code without
    // them.
    virtual HRESULT SetScriptState(SCRIPTSTATE state) = 0;
    virtual HRESULT GetScriptState(SCRIPTSTATE *state) = 0;
    // Engine and site usually hold references to each other, so releasing the host's pointer is
    // not enough to end the engine: Close makes it let go of the site.
    virtual HRESULT Close() = 0;
    // Passes a name and no object; the engine asks the site's GetItemInfo for the object when it
    // needs it.
    virtual HRESULT AddNamedItem(const QString &name, uint32_t flags) = 0;
    virtual HRESULT AddTypeLib(const TGUID &libId, uint32_t major, uint32_t minor, uint32_t flags) = 0;
    // itemName empty: the global module.
    virtual HRESULT GetScriptDispatch(const QString &itemName, IDispatch **disp) = 0;
    virtual HRESULT GetCurrentScriptThreadID(SCRIPTTHREADID *id) = 0;
    virtual HRESULT GetScriptThreadID(uint32_t win32ThreadId, SCRIPTTHREADID *id) = 0;
    virtual HRESULT GetScriptThreadState(SCRIPTTHREADID id, SCRIPTTHREADSTATE *state) = 0;
    // Meant to be called from another thread while a script runs; id may be one of the reserved
    // SCRIPTTHREADID values.
    virtual HRESULT InterruptScriptThread(SCRIPTTHREADID id, const EXCEPINFO *info, uint32_t flags) = 0;
    virtual HRESULT Clone(IActiveScript **script) = 0;
};

struct IActiveScriptParse : IUnknown {
    static constexpr TGUID IID = MakeGUID("{BB1A2AE2-A4F9-11CF-8F20-00805F2CD064}");
    using Base = IUnknown;
    virtual HRESULT InitNew() = 0;
    // For event code: itemName, subItemName and eventName say which event it answers, and name
    // receives what the engine called the handler.
    virtual HRESULT AddScriptlet(const QString &defaultName, const QString &code, const QString &itemName,
                                 const QString &subItemName, const QString &eventName, const QString &delimiter,
                                 uint32_t sourceContextCookie, uint32_t startingLine, uint32_t flags, QString *name,
                                 EXCEPINFO *info) = 0;
    // result is filled for SCRIPTTEXT_ISEXPRESSION (may be null otherwise).
    virtual HRESULT ParseScriptText(const QString &code, const QString &itemName, IUnknown *context,
                                    const QString &delimiter, uint32_t sourceContextCookie, uint32_t startingLine,
                                    uint32_t flags, Variant *result, EXCEPINFO *info) = 0;
};

struct IActiveScriptError : IUnknown {
    static constexpr TGUID IID = MakeGUID("{EAE1BA61-A4ED-11CF-8F20-00805F2CD064}");
    using Base = IUnknown;
    virtual HRESULT GetExceptionInfo(EXCEPINFO *info) = 0;
    // All zero-based.
    virtual HRESULT GetSourcePosition(uint32_t *sourceContext, uint32_t *lineNumber, int32_t *charPosition) = 0;
    virtual HRESULT GetSourceLineText(QString *line) = 0;
};

// The host's side. These calls arrive from inside the host's own calls to the engine, so an
// implementation must bear being entered again.
struct IActiveScriptSite : IUnknown {
    static constexpr TGUID IID = MakeGUID("{DB01A1E3-A42B-11CF-8F20-00805F2CD064}");
    using Base = IUnknown;
    virtual HRESULT GetLCID(LCID *lcid) = 0;
    // Pointers handed out here carry a reference, which the engine releases.
    virtual HRESULT GetItemInfo(const QString *name, uint32_t returnMask, IUnknown **item, ITypeInfo **typeInfo) = 0;
    virtual HRESULT GetDocVersionString(QString *version) = 0;
    virtual HRESULT OnScriptTerminate(const Variant *result, const EXCEPINFO *info) = 0;
    virtual HRESULT OnStateChange(SCRIPTSTATE state) = 0;
    // S_OK says the host has dealt with the error. The failed call may then return
    // SCRIPT_E_REPORTED, which tells the host not to show it a second time.
    virtual HRESULT OnScriptError(IActiveScriptError *error) = 0;
    // Enter and leave come in pairs and can nest, so a host that tracks them needs a counter, not
    // a flag.
    virtual HRESULT OnEnterScript() = 0;
    virtual HRESULT OnLeaveScript() = 0;
};

// An optional part of the site, found by QueryInterface: it gives the engine an owner window for
// its message boxes.
struct IActiveScriptSiteWindow : IUnknown {
    static constexpr TGUID IID = MakeGUID("{D10F6761-83E9-11CF-8F20-00805F2CD064}");
    using Base = IUnknown;
    virtual HRESULT GetWindow(HWND *window) = 0;
    virtual HRESULT EnableModeless(bool enable) = 0;
};

// ---- debugging ----
struct IDebugApplication;
struct IDebugApplicationNode;
struct IDebugDocumentContext;
struct IDebugStackFrame;
struct IDebugCodeContext;
struct IDebugDocument;
struct IDebugDocumentText;
struct IActiveScriptErrorDebug;

struct IActiveScriptSiteDebug : IUnknown {
    static constexpr TGUID IID = MakeGUID("{51973C11-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IUnknown;
    // charOffset counts from the start of the block that sourceContext names, not of the document:
    // in a block defined at 40, offset 5 is document position 45.
    virtual HRESULT GetDocumentContextFromPosition(uint32_t sourceContext, uint32_t charOffset, uint32_t numChars,
                                                   IDebugDocumentContext **context) = 0;
    virtual HRESULT GetApplication(IDebugApplication **app) = 0;
    virtual HRESULT GetRootApplicationNode(IDebugApplicationNode **node) = 0;
    virtual HRESULT OnScriptErrorDebug(IActiveScriptErrorDebug *error, bool *enterDebugger,
                                       bool *callOnScriptErrorWhenContinuing) = 0;
};

// Extends the plain error, so Base is IActiveScriptError and not IUnknown. Base has to follow the
// real parent when an interface is moved.
struct IActiveScriptErrorDebug : IActiveScriptError {
    static constexpr TGUID IID = MakeGUID("{51973C12-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IActiveScriptError;
    virtual HRESULT GetDocumentContext(IDebugDocumentContext **context) = 0;
    virtual HRESULT GetStackFrame(IDebugStackFrame **frame) = 0;
};

struct IDebugDocumentInfo : IUnknown {
    static constexpr TGUID IID = MakeGUID("{51973C1F-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IUnknown;
    virtual HRESULT GetName(int32_t kind, QString *name) = 0;
};

// Adds no methods, but its own IID lets a caller hold a document and ask by QueryInterface whether
// it has text.
struct IDebugDocument : IDebugDocumentInfo {
    static constexpr TGUID IID = MakeGUID("{51973C21-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IDebugDocumentInfo;
};

struct IDebugDocumentText : IDebugDocument {
    static constexpr TGUID IID = MakeGUID("{51973C22-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IDebugDocument;
    virtual HRESULT GetSize(uint32_t *lines, uint32_t *chars) = 0;
    // Positions count characters from the start of the document; maxChars bounds one call, so long
    // text can be read in steps.
    virtual HRESULT GetText(uint32_t charPosition, QString *text, uint32_t maxChars) = 0;
};

// A place in code, where IDebugDocumentContext is a place in text. For a breakpoint a debugger
// goes from text to code: EnumCodeContexts first, then SetBreakPoint on what comes out.
struct IDebugCodeContext : IUnknown {
    static constexpr TGUID IID = MakeGUID("{51973C13-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IUnknown;
    virtual HRESULT GetDocumentContext(IDebugDocumentContext **context) = 0;
    virtual HRESULT SetBreakPoint(int32_t state) = 0;
};

// Follows the COM enumerator rule: with 3 items left, Next(4) fills 3 slots, sets fetched to 3 and
// returns S_FALSE. The caller releases the pointers it got.
struct IEnumDebugCodeContexts : IUnknown {
    static constexpr TGUID IID = MakeGUID("{51973C1D-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IUnknown;
    virtual HRESULT Next(uint32_t count, IDebugCodeContext **items, uint32_t *fetched) = 0;
    virtual HRESULT Skip(uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
};

struct IDebugDocumentContext : IUnknown {
    static constexpr TGUID IID = MakeGUID("{51973C28-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IUnknown;
    virtual HRESULT GetDocument(IDebugDocument **document) = 0;
    virtual HRESULT EnumCodeContexts(IEnumDebugCodeContexts **contexts) = 0;
};

// Evaluation is asynchronous: Start, then wait until QueryIsComplete stops returning S_FALSE, and
// only then fetch the result.
struct IDebugExpression : IUnknown {
    static constexpr TGUID IID = MakeGUID("{51973C14-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IUnknown;
    virtual HRESULT Start() = 0;
    virtual HRESULT Abort() = 0;
    virtual HRESULT QueryIsComplete() = 0;
    // Two codes: the return value tells whether the result could be fetched, *result whether the
    // expression itself succeeded.
    virtual HRESULT GetResultAsString(HRESULT *result, QString *text) = 0;
};

struct IDebugStackFrame : IUnknown {
    static constexpr TGUID IID = MakeGUID("{51973C17-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IUnknown;
    virtual HRESULT GetCodeContext(IDebugCodeContext **context) = 0;
    virtual HRESULT GetDescriptionString(bool longForm, QString *text) = 0;
    virtual HRESULT GetLanguageString(bool longForm, QString *text) = 0;
};

struct IEnumDebugStackFrames : IUnknown {
    static constexpr TGUID IID = MakeGUID("{51973C1E-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IUnknown;
    virtual HRESULT Next(uint32_t count, IDebugStackFrame **items, uint32_t *fetched) = 0;
    virtual HRESULT Skip(uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
};

// Nodes form the tree a debugger shows. GetParent leads from a document up to the application's
// root, where the parent is null.
struct IDebugApplicationNode : IUnknown {
    static constexpr TGUID IID = MakeGUID("{51973C34-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IUnknown;
    // The node class in ProcessDebugManager.cpp ignores kind and gives the same name for any
    // value.
    virtual HRESULT GetName(int32_t kind, QString *name) = 0;
    virtual HRESULT GetParent(IDebugApplicationNode **parent) = 0;
    virtual HRESULT ChildCount(uint32_t *count) = 0;
};

struct IApplicationDebugger : IUnknown {
    static constexpr TGUID IID = MakeGUID("{51973C2A-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IUnknown;
    virtual HRESULT QueryAlive() = 0;
    virtual HRESULT onDebugOutput(const QString &text) = 0;
    virtual HRESULT onClose() = 0;
};

struct IDebugApplication : IUnknown {
    static constexpr TGUID IID = MakeGUID("{51973C32-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IUnknown;
    virtual HRESULT SetName(const QString &name) = 0;
    virtual HRESULT GetName(QString *name) = 0;
    virtual HRESULT CauseBreak() = 0;
    virtual HRESULT Close() = 0;
    virtual HRESULT GetRootNode(IDebugApplicationNode **node) = 0;
    // There is one debugger slot and no cookie, which is why DisconnectDebugger takes no argument.
    virtual HRESULT ConnectDebugger(IApplicationDebugger *debugger) = 0;
    virtual HRESULT DisconnectDebugger() = 0;
};

// Document attributes.
inline constexpr uint32_t TEXT_DOC_ATTR_READONLY = 0x00000001;

// Holds one document's text and its script blocks. Init comes before Attach, as it supplies the
// application that Attach joins; the text is then added and blocks are defined over character
// ranges of it.
struct IDebugDocumentHelper : IUnknown {
    static constexpr TGUID IID = MakeGUID("{51973C26-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IUnknown;
    virtual HRESULT Init(IDebugApplication *app, const QString &shortName, const QString &longName,
                         uint32_t docAttr) = 0;
    virtual HRESULT Attach(IDebugDocumentHelper *parent) = 0;
    virtual HRESULT Detach() = 0;
    virtual HRESULT AddUnicodeText(const QString &text) = 0;
    virtual HRESULT SetDocumentAttr(uint32_t attr) = 0;
    // Yields the block's source-context cookie.
    virtual HRESULT DefineScriptBlock(uint32_t charOffset, uint32_t chars, IActiveScript *engine, bool scriptlet,
                                      uint32_t *sourceContext) = 0;
    // The way back from a cookie to its range: a block defined with offset 40 and 20 characters
    // gives charPos 40 and chars 20.
    virtual HRESULT GetScriptBlockInfo(uint32_t sourceContext, IActiveScript **engine, uint32_t *charPos,
                                       uint32_t *chars) = 0;
    virtual HRESULT CreateDebugDocumentContext(uint32_t charPos, uint32_t chars,
                                               IDebugDocumentContext **context) = 0;
    virtual HRESULT GetDebugApplicationNode(IDebugApplicationNode **node) = 0;
    virtual HRESULT BringDocumentToTop() = 0;
};

struct IProcessDebugManager : IUnknown {
    static constexpr TGUID IID = MakeGUID("{51973C2F-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IUnknown;
    virtual HRESULT CreateApplication(IDebugApplication **app) = 0;
    virtual HRESULT GetDefaultApplication(IDebugApplication **app) = 0;
    virtual HRESULT AddApplication(IDebugApplication *app, uint32_t *cookie) = 0;
    virtual HRESULT RemoveApplication(uint32_t cookie) = 0;
    // outer is for COM aggregation; TProcessDebugManager refuses one that is not null.
    virtual HRESULT CreateDebugDocumentHelper(IUnknown *outer, IDebugDocumentHelper **helper) = 0;
};

struct IMachineDebugManager : IUnknown {
    static constexpr TGUID IID = MakeGUID("{51973C2C-CB0C-11D0-B5C9-00A0244A0E7A}");
    using Base = IUnknown;
    virtual HRESULT AddApplication(IDebugApplication *app, uint32_t *cookie) = 0;
    virtual HRESULT RemoveApplication(uint32_t cookie) = 0;
};

// ---- type information of a script's global module ----
// What a host reads of the module's variables (GetTypeInfo on the script dispatch).
struct TYPEATTR {
    // The counts bound the indexes: GetFuncName takes 0 to cFuncs - 1, GetVarDesc 0 to cVars - 1.
    uint32_t cFuncs = 0;
    uint32_t cVars = 0;
};
struct VARDESC {
    DISPID memid = DISPID_UNKNOWN;
};
// To list a module's variables, take cVars from GetTypeAttr, call GetVarDesc for each index and
// pass its memid to GetNames. The same DISPID then reads the value through the script's dispatch.
struct IScriptTypeInfo : ITypeInfo {
    static constexpr TGUID IID = MakeGUID("{7E3B9C41-5F2A-4D8E-9C61-0A4B2D7E8F10}");
    using Base = ITypeInfo;
    // The structure is lent, not given: hand it back to the same object with ReleaseTypeAttr, and
    // a VARDESC with ReleaseVarDesc, instead of deleting it.
    virtual HRESULT GetTypeAttr(TYPEATTR **attr) = 0;
    virtual void ReleaseTypeAttr(TYPEATTR *attr) = 0;
    virtual HRESULT GetVarDesc(uint32_t index, VARDESC **desc) = 0;
    virtual void ReleaseVarDesc(VARDESC *desc) = 0;
    // names is an array with room for maxNames strings; count receives how many were filled.
    virtual HRESULT GetNames(DISPID memid, QString *names, uint32_t maxNames, uint32_t *count) = 0;
    // The name of procedure index (0 .. cFuncs - 1).
    virtual HRESULT GetFuncName(uint32_t index, QString *name) = 0;
};

// The enumerator behind For Each over a collection (its _NewEnum, DISPID_NEWENUM).
struct IEnumVARIANT : IUnknown {
    static constexpr TGUID IID = MakeGUID("{00020404-0000-0000-C000-000000000046}");
    using Base = IUnknown;
    // S_FALSE when fewer than count were left.
    virtual HRESULT Next(uint32_t count, Variant *items, uint32_t *fetched) = 0;
    virtual HRESULT Skip(uint32_t count) = 0;
    virtual HRESULT Reset() = 0;
    // The copy starts at the current position, and the two then move independently.
    virtual HRESULT Clone(IEnumVARIANT **copy) = 0;
};

// ---- identifiers ----
inline constexpr TGUID IID_IActiveScript = IActiveScript::IID;
inline constexpr TGUID IID_IActiveScriptParse = IActiveScriptParse::IID;
inline constexpr TGUID IID_IActiveScriptSite = IActiveScriptSite::IID;
inline constexpr TGUID IID_IActiveScriptSiteWindow = IActiveScriptSiteWindow::IID;
inline constexpr TGUID IID_IActiveScriptSiteDebug = IActiveScriptSiteDebug::IID;
inline constexpr TGUID IID_IActiveScriptError = IActiveScriptError::IID;
inline constexpr TGUID IID_IProcessDebugManager = IProcessDebugManager::IID;

inline constexpr TGUID CLSID_ProcessDebugManager = MakeGUID("{78A51822-51F4-11D0-8F20-00805F2CD064}");
inline constexpr TGUID CLSID_MachineDebugManager = MakeGUID("{0C0A3666-30C9-11D0-8F20-00805F2CD064}");

// Despite the prefix these are the class ids of the engines themselves. The encoded variants
// differ from the plain ones in a single digit, as in B54F3741 and B54F3743, so copy them with
// care.
inline constexpr TGUID CATID_VBScript = MakeGUID("{B54F3741-5B07-11CF-A4B0-00AA004A55E8}");
inline constexpr TGUID CATID_VBScriptEncode = MakeGUID("{B54F3743-5B07-11CF-A4B0-00AA004A55E8}");
inline constexpr TGUID CATID_JScript = MakeGUID("{F414C260-6AC0-11CF-B6D1-00AA00BBBB58}");
inline constexpr TGUID CATID_JScriptEncode = MakeGUID("{F414C262-6AC0-11CF-B6D1-00AA00BBBB58}");
inline constexpr TGUID CATID_PythonScript = MakeGUID("{DF630910-1C1D-11D0-AE36-8C0F5E000000}");
inline constexpr TGUID CATID_PerlScript = MakeGUID("{F8D77580-0F09-11D0-AA61-3C284E000000}");
inline constexpr TGUID CATID_CypressEnable = MakeGUID("{3C6F3220-4A4A-11D0-89EB-444553540001}");

} // namespace vel
