// The devices' script bindings as an application meets them: vil_devices and vil_fiscalmd
// loaded by name from the package list, a form read from its DFM text whose script
// handlers decide on a door controller's card and read a scale, a script selling on the
// fiscal printer, and nothing of the packages left once they are unloaded.
#include "devices/cashreg/sim/FiscalPrinterSimulator.h"
#include "devices/drivers/tests/DoorControllerSim.h"
#include "devices/drivers/tests/ScalesSim.h"
#include "turnstile/sim/ControllerSimulator.h"
#include "RequestRecord.h"
#include "engine/pascal/DelphiRunner.h"
#include "engine/registry/BindingUnit.h"
#include "engine/registry/CompWrapper.h"
#include "engine/registry/VarConv.h"
#include "engine/scripter/DCScripter.h"
#include "engine/scripter/Notifiers.h"
#include "engine/scripter/tests/ScriptText.h"
#include "platform/designer/DesignRegistry.h"
#include "platform/forms/Dialogs.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/CodePage.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include "project/app/KRApp.h"
#include "platform/serial/ComPort.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>

namespace vel::test {

namespace {

// The process's globals in a folder of the test, the packages listed in its package file
// by file name (found beside the program's libraries), loaded and unloaded by the loader.
class DevicePackages : public ::testing::Test {
protected:
    // The fiscal package stays mapped between its loads, as in a program that loads it
    // (the devices package is linked): type information made at a load outlives an unload.
    static void SetUpTestSuite()
    {
        // The handle sits in a function static that nothing closes, so the library's load count
        // cannot fall to zero when the loader lets go of its own reference. RTLD_NOW makes an
        // unresolved symbol fail here, with dlerror's text in the message, instead of at some
        // later first call.
        static void *const fiscal = dlopen(VEL_PACKAGE_DIR "/" VEL_FISCAL_PACKAGE, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(fiscal, nullptr) << dlerror();
    }
    void SetUp() override
    {
        // Both variables belong to the whole process and TearDown leaves them set; the log folder
        // is pointed at the new temporary folder again by the next SetUp.
        qputenv("CASHREG_READ_TIMEOUT_MS", "20");
        qputenv("VELMORA_LOG_DIR", Dir.filePath("logs").toUtf8());
        TDialogService::Instance().SetMode(TDialogService::dmHeadless);
        RegisterDelphiRunner();
        InitRegistry();
        // The globals exist already at this point, since the previous test's TearDown ends by
        // initializing them from the process. They are finalized first so that the test gets a set
        // built over its own folders.
        KRAppFinalize();
        KRAppInitialize({{Dir.filePath("user"), Dir.filePath("machine")},
                         QStringLiteral(VEL_PACKAGE_DIR "/velmora"), Dir.filePath("krlog.txt")});
        // The callback captures this, so the cookie has to be given back in TearDown before the
        // fixture is destroyed. Value is read as a TScriptErrorInfo only under the script error
        // code; other codes pass by untouched.
        Cookie = RegisterNotifier([this](TPersistent *, int Code, const void *Value, int) {
            if (Code == ScriptErrorNotifyCode)
                Errors << static_cast<const TScriptErrorInfo *>(Value)->ExcepInfo.bstrDescription;
        });
    }
    // Undoes SetUp in reverse: the notifier goes first, then the packages while the application's
    // globals are still up, then the globals themselves. A test may have unregistered the packages
    // already, as the first one does, so the second call has to find nothing left to do. The last
    // line leaves the process with its ordinary environment again.
    void TearDown() override
    {
        UnregisterNotifier(Cookie);
        PackageLoader->UnRegisterPackages();
        KRAppFinalize();
        KRAppInitialize(TKRAppEnvironment::FromProcess());
    }
    // An ASSERT that fails in here returns from this helper and not from the calling test, which
    // runs on with the failure recorded. Later errors about unknown classes or missing variables
    // are then consequences of this one.
    void LoadPackages()
    {
        const QString list = Dir.filePath("packages.ini");
        QFile f(list);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Packages]\r\n0=Devices," VEL_DEVICES_PACKAGE ",1\r\n1=Fiscal," VEL_FISCAL_PACKAGE ",1\r\n")
                    .toUtf8());
        // Closed before the loader opens the same path, because the text may still be in QFile's
        // buffer until then.
        f.close();
        PackageLoader->LoadIniConfig(list);
        ASSERT_EQ(PackageLoader->RegisteredPackageCount(), 2) << "both packages load";
    }
    // A scripter of the language over Module (may be null), running Text.
    TDCScripter *Run(TComponent *Module, const QString &Text)
    {
        // Module and event hooking are set before Run, so the script's procedures can serve as the
        // module's event handlers. Errors do not come back from here: they arrive through the
        // notifier, which is why callers look at FirstError next. The caller frees the scripter.
        auto *s = new TDCScripter(Module);
        s->SetLanguage(QStringLiteral("DelphiScript"));
        if (Module)
            s->SetModule(Module);
        SetScriptText(s, Text);
        s->SetHookAllEvents(true);
        s->Run();
        return s;
    }
    // QList::value gives an empty string when the list is empty, so an empty result stands for a
    // run without errors. Later errors are kept in the list but not shown, the first being the
    // cause of the rest as a rule.
    QString FirstError() const { return Errors.value(0); }

    // Deleted with the fixture, so after TearDown: the files are still there while the packages
    // and globals are being closed.
    QTemporaryDir Dir;
    QStringList Errors;
    int Cookie = 0;
};

// A form read from its text, as a project's form item gives it.
TForm *ReadForm(const QString &Dfm)
{
    // The buffer works on this array through a pointer, so the array has to stay alive until
    // ReadComponent is done.
    QByteArray binary = ObjectTextToBinary(Dfm);
    QBuffer buffer(&binary);
    buffer.open(QIODevice::ReadOnly);
    // Made without an owner, so the test that asks for the form frees it. ReadComponent fills this
    // instance.
    auto *form = new TForm(nullptr);
    ReadComponent(buffer, form);
    return form;
}

// Keeps the order of the classes, so the comparisons below check the order on the palette as well
// as the names.
QStringList ClassNames(const QList<TClass> &Classes)
{
    QStringList names;
    for (TClass c : Classes)
        names << c->ClassName();
    return names;
}

// Counts the registry before the load and again after the unload, and expects the same figures and
// the same class list. In between, a script shows that the packages' constants, routines and
// variables really were usable.
TEST_F(DevicePackages, EveryRegistrationComesWithThePackagesAndGoesWithThem)
{
    // A constant another unit holds already stays that unit's, load and unload alike.
    TRegisteredConstInfo *own = RegisterConst(QStringLiteral("velNone"), Variant(QStringLiteral("mine")));
    ASSERT_NE(own, nullptr);
    // Taken after the test's own constant is registered, so the figure includes it. The unload
    // must therefore leave that constant in place, and it can be removed only after the comparison
    // further down.
    const TRegistryCensus before = CountRegistry();
    const QStringList classesBefore = GetRegisteredClassesList();

    LoadPackages();
    const QStringList classes = GetRegisteredClassesList();
    for (const char *name : {"TTurnStylerDeviceD24", "TDeviceConnector", "TTurnStyler", "TTurnStylerItem",
                             "TTurnStylerList", "TTurnStylerDevice", "TSwitchDevice", "TScalesDevice", "TBankPos",
                             "TzDatecsFP3530", "TzLogFile"})
        EXPECT_TRUE(classes.contains(QString::fromLatin1(name), Qt::CaseInsensitive)) << name;
    for (const char *name : {"TRFidInfo", "InitFPport", "CloseFPport", "Register"})
        EXPECT_TRUE(IsMethodRegistered(QString::fromLatin1(name))) << name;

    // The loader ran the packages' registration entries: their palette pages are there.
    EXPECT_TRUE(PalettePages().contains(QStringLiteral("Devices")));
    EXPECT_EQ(ClassNames(PaletteComponents(QStringLiteral("Devices"))),
              (QStringList{"TSwitchDevice", "TTurnStyler", "TTurnStylerDevice", "TDeviceConnector",
                           "TTurnStylerDeviceD24", "TScalesDevice", "TBankPos"}));
    EXPECT_EQ(ClassNames(PaletteComponents(QStringLiteral("Fiscal"))), (QStringList{"TzDatecsFP3530", "TzLogFile"}));

    // Constants first-wins, the record routine, the connector's types, the log levels,
    // read-only properties and the printer variable before any printer exists.
    TDCScripter *s = Run(nullptr, QStringLiteral(
        "var None, Client, Net, Trace, Alert, Empty, Finished, Other, Printer;\n"
        "var R, Q;\n"
        "begin\n"
        "  None := velNone; Client := VelClient; Net := velNet; Trace := llTRACE;\n"
        "  Alert := cAlertEnabledModeON; Printer := zDatecsFP3530;\n"
        "  R := TRFidInfo; Q := TRFidInfo;\n"
        "  Empty := R.Status; Finished := R.Finish;\n"
        "  R.Status := 'OPEN'; Other := Q.Status;\n"
        "end."));
    // An ASSERT, because the values read below mean nothing if the script stopped halfway.
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    // The packages were loaded after the test had registered velNone, and the script still sees
    // the test's value and not one of theirs.
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("None")).AsString(), QStringLiteral("mine"));
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("Client")).AsInteger(), 2);
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("Net")).AsInteger(), 2);
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("Trace")).AsInteger(), 2);
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("Alert")).AsString(),
              QStringLiteral("Включен режим без фискального регистртора. "));
    // No printer has been created in this test yet, so the variable can be read without an error
    // and gives null.
    EXPECT_TRUE(s->GetScriptVar(QStringLiteral("Printer")).IsNull());
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("Empty")).AsString(), QString());
    EXPECT_FALSE(s->GetScriptVar(QStringLiteral("Finished")).AsBoolean());
    // R and Q come from two calls of TRFidInfo. R.Status was set to 'OPEN' before Q.Status was
    // read, so an empty Other proves that the two share no storage.
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("Other")).AsString(), QString()) << "each record is its own";
    // The scripter, with the records still in its variables, goes before the packages that
    // supplied them are unregistered.
    s->Free();

    PackageLoader->UnRegisterPackages();
    EXPECT_FALSE(PalettePages().contains(QStringLiteral("Devices")));
    EXPECT_FALSE(PalettePages().contains(QStringLiteral("Fiscal")));
    EXPECT_EQ(CountRegistry(), before);
    EXPECT_EQ(GetRegisteredClassesList(), classesBefore);
    EXPECT_FALSE(IsMethodRegistered(QStringLiteral("TRFidInfo")));
    EXPECT_FALSE(PalettePages().contains(QStringLiteral("Devices")));
    // Removed through the pointer that RegisterConst returned, which names this registration and
    // not merely the constant.
    UnregisterConst(QStringLiteral("velNone"), own);
}

// Two devices on two pseudo-terminals: the door is driven from the controller's side and reaches
// the script as an event, while the scale is asked by a procedure the test calls.
TEST_F(DevicePackages, TheFormsScriptLetsACardThroughTheDoorAndReadsTheScale)
{
    LoadPackages();
    sim::TPtyPeer doorLine;
    DoorControllerSim controller(doorLine);
    sim::TPtyPeer scaleLine;
    // The 2 has to agree with ScalesType = 2 in the form below, so that simulator and driver speak
    // the same protocol.
    ScaleSim scale(scaleLine, 2);
    scale.Field = "002480";

    TForm *form = ReadForm(QStringLiteral(
        "object Form1: TForm\n"
        "  object DoorPort: TComPort\n"
        "    Port = '%1'\n"
        "  end\n"
        "  object Door1: TTurnStylerDevice\n"
        "    ComPort = DoorPort\n"
        "    OnCheckSQL = Door1CheckSQL\n"
        "  end\n"
        "  object ScalePort: TComPort\n"
        "    Port = '%2'\n"
        "  end\n"
        "  object Scales1: TScalesDevice\n"
        "    ScalesType = 2\n"
        "    ComPort = ScalePort\n"
        "  end\n"
        "end\n").arg(doorLine.SlavePath(), scaleLine.SlavePath()));
    // Scripts have no port class here: the form's door line is opened by its host.
    static_cast<TComPort *>(form->FindComponent(QStringLiteral("DoorPort")))->Open();

    // Every procedure is only declared by this run; the body merely sets Asked to an empty string,
    // which the handler needs because it appends to it. Weigh waits for the call further down.
    TDCScripter *s = Run(form, QStringLiteral(
        "var Asked, Weight, Connected;\n"
        "procedure Door1CheckSQL(Sender, Device, Cardnumber, Status, Img, AIndex; var AResult);\n"
        "begin\n"
        "  Asked := Asked + Device + '/' + Cardnumber + '/' + Status + ';';\n"
        "  if Cardnumber = '00123456' then AResult := 1 else AResult := 0;\n"
        "end;\n"
        "procedure Weigh;\n"
        "begin\n"
        "  Connected := Scales1.SetConnection(True);\n"
        "  Weight := Scales1.GetWeight(False);\n"
        "end;\n"
        "begin\n"
        "  Asked := '';\n"
        "end."));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();

    // This message must cause neither a question to the script nor an answer on the line: the
    // checks below allow exactly one frame and one entry in Asked, both belonging to the card.
    controller.Send(QStringLiteral("#01DHardReset"));
    controller.Send(QStringLiteral("$01DR00123456"));
    // Bad frames count too, so a damaged answer ends the wait at once and the comparison that
    // follows shows what did arrive, instead of a bare timeout.
    ASSERT_TRUE(sim::WaitUntil([&] { return controller.Frames.size() + controller.BadFrames >= 1; }));
    EXPECT_EQ(controller.Frames, QStringList{QStringLiteral("$01D32363")}) << "the door opens";
    // "$01DR00123456" arrives in the handler as Device 01D and Cardnumber 00123456, with Status
    // NEW. That is the one number to which the script answers 1, hence the opening frame.
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("Asked")).AsString(), QStringLiteral("01D/00123456/NEW;"));

    // Nothing in the test opens ScalePort. SetConnection(True) inside Weigh has to do that before
    // GetWeight asks the scale.
    s->CallNoParamsMethod(QStringLiteral("Weigh"));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    EXPECT_TRUE(s->GetScriptVar(QStringLiteral("Connected")).AsBoolean());
    // The simulator's field "002480" comes back as a number, without its leading zeros.
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("Weight")).AsInteger(), 2480);
    // The scripter goes before the form, as it has the form for its module and its procedures are
    // hooked to the form's events.
    s->Free();
    form->Free();
}

TEST_F(DevicePackages, AFormsTurnstileDriverAsksItsScriptThroughTheConnector)
{
    LoadPackages();
    sim::TControllerSimulator controller;
    controller.OpenPty();
    // The driver has no port of its own here: Gate1 names Conn1, and Conn1 names Line1. Unlike the
    // door's form, nobody on the C++ side opens the port.
    TForm *form = ReadForm(QStringLiteral(
        "object Form1: TForm\n"
        "  object Line1: TComPort\n"
        "    Port = '%1'\n"
        "  end\n"
        "  object Conn1: TDeviceConnector\n"
        "    ComPort = Line1\n"
        "    ConnectorType = velComPort\n"
        "  end\n"
        "  object Gate1: TTurnStylerDeviceD24\n"
        "    Connector = Conn1\n"
        "    OnCheckSQL = Gate1CheckSQL\n"
        "  end\n"
        "end\n").arg(controller.SlavePath()));
    // The order in the body matters. Gate1.Connected is read first, and Conn1.IsConnected must
    // then be true already, before the last statement sets it; that assignment meets a line which
    // is up.
    TDCScripter *s = Run(form, QStringLiteral(
        "var Asked, Linked, Open;\n"
        "procedure Gate1CheckSQL(Sender, IP, Device, DeviceType, Cardnumber, Status, Img, AIndex; var Mess; var AResult);\n"
        "begin\n"
        "  Asked := Asked + Device + '/' + DeviceType + '/' + Cardnumber + '/' + Status + ';';\n"
        "  AResult := 1;\n"
        "end;\n"
        "begin\n"
        "  Asked := '';\n"
        "  Linked := Gate1.Connected;\n"
        "  Open := Conn1.IsConnected;\n"
        "  Conn1.IsConnected := True;\n"
        "end."));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    EXPECT_TRUE(s->GetScriptVar(QStringLiteral("Linked")).AsBoolean()) << "reading the link opens the line";
    EXPECT_TRUE(s->GetScriptVar(QStringLiteral("Open")).AsBoolean());

    controller.Card(QStringLiteral("001A"), QStringLiteral("0012345678"));
    // Waits for one GO to device 001A, which the controller gets only after the handler has run
    // and set AResult to 1. Asked can therefore be read right after it.
    ASSERT_TRUE(sim::WaitUntil([&] { return controller.Count(QStringLiteral("001A"), QStringLiteral("GO")) == 1; }));
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("Asked")).AsString(), QStringLiteral("001A/T/0012345678/NEW;"));
    s->Free();
    form->Free();
}

TEST_F(DevicePackages, AScriptSellsAReceiptAndReadsTheResultBlockInItsHandlers)
{
    sim::TFiscalPrinterSimulator printer;
    // Ties port number 5, used by the form and by InitFPport in the script, to the simulator's
    // pseudo-terminal. It is set before the form is read, as the form already has the printer
    // enabled on that port.
    qputenv("CASHREG_COM5", QByteArray::fromStdString(printer.SlavePath()));
    LoadPackages();
    // Queues one answer. By default it carries no data and six status bytes of 0x80, that is, with
    // nothing flagged.
    const auto reply = [&](const char *data = "", std::array<uint8_t, 6> status = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80}) {
        printer.Queue(sim::TFiscalAnswer::WithData(data, status));
    };
    // Answers are consumed in order and the sale runs from start to end inside one call, so all
    // ten are queued in advance. Every command is preceded by a status request: five commands make
    // five pairs. A driver that asks once more or once less shifts all the answers after it.
    reply(); reply();                // status, open
    reply(); reply();                // status, first item
    reply(); reply();                // status, second item
    reply(); reply("P0");            // status, total
    reply("", {0x80, 0x80, 0x88, 0x80, 0x80, 0x80}); reply();  // status with the receipt open, close

    TForm *form = ReadForm(QStringLiteral(
        "object Form1: TForm\n"
        "  object FP: TzDatecsFP3530\n"
        "    Enabled = True\n"
        "    SerialPortNumber = 5\n"
        "    BaudRate = 9600\n"
        "    OnAfterFiscalReceiptTotal = FPAfterTotal\n"
        "    OnAfterFiscalReceiptClose = FPAfterClose\n"
        "  end\n"
        "end\n"));
    // Results grows by a letter only when a call returns true, so the finished string shows both
    // which steps succeeded and in what order. InitFPport comes after DisConnect, when the
    // component no longer needs port 5.
    TDCScripter *s = Run(form, QStringLiteral(
        "var TotalCode, TotalReply, TotalItem, ClosedCode, Results, Same, Handle;\n"
        "procedure FPAfterTotal(ASender, AFatalError, ARetData);\n"
        "begin\n"
        "  TotalCode := ARetData.CmdCode; TotalReply := ARetData.Whole; TotalItem := ARetData.RetItem[0];\n"
        "end;\n"
        "procedure FPAfterClose(ASender, AFatalError, ARetData);\n"
        "begin\n"
        "  ClosedCode := ARetData.CmdCode;\n"
        "end;\n"
        "procedure Sell;\n"
        "begin\n"
        "  FP.KeepOpened := True;\n"
        "  Results := '';\n"
        "  if FP.Connect then Results := Results + 'C';\n"
        "  if FP.FiscalReceiptOpen(True) then Results := Results + 'O';\n"
        "  if FP.SaleItemMoldova('Хлеб', 'Б', 12.6, 2, 0) then Results := Results + 'S';\n"
        "  if FP.SaleItemMoldova('Молоко', 'Б', 20, 1, 0) then Results := Results + 'S';\n"
        "  if FP.FiscalReceiptTotal then Results := Results + 'T';\n"
        "  if FP.FiscalReceiptClose(True) then Results := Results + 'X';\n"
        "  FP.DisConnect;\n"
        "  Same := zDatecsFP3530.SerialPortNumber;\n"
        "  Handle := InitFPport(5, 9600);\n"
        "  CloseFPport;\n"
        "end;\n"
        "begin\n"
        "end."));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    s->CallNoParamsMethod(QStringLiteral("Sell"));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("Results")).AsString(), QStringLiteral("COSSTX"));
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("TotalCode")).AsInteger(), 53);
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("TotalReply")).AsString(), QStringLiteral("P0"));
    // The simulator answered the total with "P0": Whole holds the entire reply, and RetItem[0]
    // just the P.
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("TotalItem")).AsString(), QStringLiteral("P")) << "the paid mark";
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("ClosedCode")).AsInteger(), 56);
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("Same")).AsInteger(), 5) << "the variable is the printer made last";
    EXPECT_GE(s->GetScriptVar(QStringLiteral("Handle")).AsInteger(), 0) << "the library's own port function";
    QList<int> codes;
    // Command 74 is the status request sent ahead of the others. Without it the list is the sale
    // itself: open, two items, total, close.
    for (const sim::TFiscalRequest &r : printer.Requests())
        if (r.Cmd != 74)
            codes << r.Cmd;
    EXPECT_EQ(codes, (QList<int>{48, 49, 49, 53, 56}));
    s->Free();
    form->Free();
    // The path belongs to this test's simulator, so it must not be left for later users of port 5.
    qunsetenv("CASHREG_COM5");
}

TEST_F(DevicePackages, RecordsListsAndReadOnlyMembersBehaveAsBound)
{
    LoadPackages();
    TRequestHolder request;
    TDCScripter *s = Run(nullptr, QStringLiteral(
        "var R, Made, Before, Panel, List, Switch, Got, Kept, Log, Item, First;\n"
        "procedure Change;\n"
        "begin\n"
        "  Before := R.Status; R.Status := 'OPEN'; R.sys := 7; R.Finish := True;\n"
        "  Made := TRFidInfo; Made.Device := '02A';\n"
        "end;\n"
        "procedure Lists;\n"
        "begin\n"
        "  Panel := TTurnStyler.Create(nil);\n"
        "  List := TTurnStylerList.Create(Panel);\n"
        "  Item := List.Add(); Item.Caption := 'North'; First := List.Items[0].Caption;\n"
        "  Switch := TSwitchDevice.Create(nil);\n"
        "  Got := Switch.StackItemGetValue(0, 'Status');\n"
        "  Kept := Switch.StackItemSetValue(0, 'Status', 'ON');\n"
        "end;\n"
        "procedure WriteItem; begin List.Items[0] := List.Items[0]; end;\n"
        "procedure ReadEmpty; begin Got := Panel.TurnStylerList.Items[0]; end;\n"
        "procedure Logs(Dir);\n"
        "begin\n"
        "  Log := TzLogFile.Create(nil);\n"
        "  Log.FileDir := Dir; Log.FileName := 'app'; Log.FileExt := '.log';\n"
        "  Log.FormatDateStr := '_yyyy'; Log.Active := True; Log.LogLevel := llERROR;\n"
        "  Log.Prepare;\n"
        "  Log.Add(llTRACE, 'hidden'); Log.Add(llERROR, 'shown');\n"
        "end;\n"
        "procedure WriteErrorMessage; begin TzDatecsFP3530.Create(Panel).ErrorMessage := 'x'; end;\n"
        "begin\n"
        "end."));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    // Set after Run, when the script's variables exist, and before Change, which reads and writes
    // the request through R.
    s->SetScriptVar(QStringLiteral("R"), request.Wrapped());
    s->CallNoParamsMethod(QStringLiteral("Change"));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    // The wrapper is the request itself; a made record is a copy of its own.
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("Before")).AsString(), QStringLiteral("NEW"));
    EXPECT_EQ(request.Status(), QStringLiteral("OPEN"));
    EXPECT_EQ(request.Sys(), 7);
    EXPECT_TRUE(request.Finish());
    // CopyFrom reports a value that is not such a record with false, and the Status written by the
    // script must survive the attempt.
    EXPECT_FALSE(request.CopyFrom(Variant(5)));
    EXPECT_EQ(request.Status(), QStringLiteral("OPEN")) << "a number leaves the record alone";
    ASSERT_TRUE(request.CopyFrom(s->GetScriptVar(QStringLiteral("Made"))));
    EXPECT_EQ(request.Device(), QStringLiteral("02A"));
    // Copying replaces the whole record. Made had only its Device filled in, so the request's
    // 'OPEN' gives way to an empty Status.
    EXPECT_EQ(request.Status(), QString());

    s->CallNoParamsMethod(QStringLiteral("Lists"));
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    EXPECT_EQ(s->GetScriptVar(QStringLiteral("First")).AsString(), QStringLiteral("North"));
    // The switch was asked for item 0 directly after its creation. Reading gives null and writing
    // gives False, and neither raises a script error, as the check above shows.
    EXPECT_TRUE(s->GetScriptVar(QStringLiteral("Got")).IsNull());
    EXPECT_FALSE(s->GetScriptVar(QStringLiteral("Kept")).AsBoolean());

    // Writing an item fails with the assignment error, reading past the end with the index error.
    const struct {
        const char *Procedure;
        const char *Error;
    } failing[] = {{"WriteItem", "Cannot assign"}, {"ReadEmpty", "List index out of bounds (0)"},
                   {"WriteErrorMessage", "ErrorMessage"}};
    // These procedures use List and Panel, so Lists has to have run before. Errors is cleared on
    // every round because FirstError would otherwise go on showing the first failure. The printer
    // made by WriteErrorMessage has Panel as its owner and is freed with it.
    for (const auto &f : failing) {
        Errors.clear();
        s->CallNoParamsMethod(QString::fromLatin1(f.Procedure));
        EXPECT_TRUE(FirstError().contains(QString::fromLatin1(f.Error))) << f.Procedure << ": " << FirstError().toStdString();
    }

    Errors.clear();
    s->DispatchMethod(QStringLiteral("Logs"), {Variant(Dir.filePath("log"))});
    ASSERT_TRUE(FirstError().isEmpty()) << FirstError().toStdString();
    // The expected name is FileName, the date in the '_yyyy' format, then FileExt: in 2024 it
    // would be app_2024.log. The test does not create the log folder, so opening the file also
    // shows that the logger did.
    QFile log(Dir.filePath(QStringLiteral("log/app_%1.log").arg(QDate::currentDate().year())));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly)) << log.fileName().toStdString();
    const QString text = QString::fromUtf8(log.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("shown")));
    EXPECT_FALSE(text.contains(QStringLiteral("hidden")));
    // What the script made without an owner is freed by its host.
    for (const char *name : {"List", "Panel", "Switch", "Log"}) {
        // List goes before Panel, with which it was created. NotifyObjectFreed is called while the
        // object is still whole, because the script's variables refer to it until the scripter is
        // freed below.
        TObject *object = VarToObject(s->GetScriptVar(QString::fromLatin1(name)));
        NotifyObjectFreed(object);
        delete object;
    }
    s->Free();
}

} // namespace
} // namespace vel::test
