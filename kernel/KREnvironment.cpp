// Environment routines shared by the IDE and the runtime: which program runs, the user's language,
// the kernel's texts by language and the kernel's settings.
#include "kernel/KREnvironment.h"
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

namespace vel {
namespace {

// The running executable even before (or without) a Qt application object.
QString RunningExecutable()
{
    // QCoreApplication::applicationFilePath needs an application object; without one, the Linux
    // link /proc/self/exe still leads to the running binary, so IsIDERunning can be asked at any
    // point of the start.
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

} // namespace

// A constant answer, so IsIDERunning rests wholly on the name of the executable.
bool IsUnderDesignTool()
{
    return false;
}

bool IsIDEExecutable(const QString &ExecutablePath)
{
    // The directory is dropped and the case evened out before the comparison:
    // "/opt/x/QuentaIde.exe" becomes "QUENTAIDE.EXE", loses its last four characters and matches.
    QString name = QFileInfo(ExecutablePath).fileName().toUpper();
    if (name.endsWith(QLatin1String(".EXE")))
        name.chop(4);
    return name == QLatin1String("VELMORAIDE") || name == QLatin1String("QUENTAIDE");
}

bool IsIDERunning()
{
    return IsUnderDesignTool() || IsIDEExecutable(RunningExecutable());
}

TKernelLanguage KernelLanguage()
{
    // The low ten bits of a language identifier hold the primary language and the bits above them
    // the regional variant, so the mask treats variants alike: 0x0419 & 0x3FF is 0x19, Russian.
    switch (UserDefaultLangID() & 0x3FF) {
    case 0x19: return klRussian;
    case 0x22: return klUkrainian;
    default: return klEnglish;
    }
}

// Uses the same mask as KernelLanguage but knows one language more: 0x040E gives 0x0E and so
// flHungarian, while KernelLanguage answers klEnglish for the same user. The two results are
// numbers of different enums and must not be mixed.
int UserFormLanguage()
{
    switch (UserDefaultLangID() & 0x3FF) {
    case 0x19: return flRussian;
    case 0x22: return flUkrainian;
    case 0x0E: return flHungarian;
    default: return flEnglish;
    }
}

QString UserQtLocale()
{
    switch (UserFormLanguage()) {
    case flRussian: return QStringLiteral("ru");
    case flUkrainian: return QStringLiteral("uk");
    case flHungarian: return QStringLiteral("hu");
    default: return {};
    }
}

QString FormLanguageText(int Lang, const char *Russian, const char *Ukrainian, const char *English)
{
    // The bytes are decoded as UTF-8, so the literals passed in must be stored that way. There is
    // no Hungarian parameter: flHungarian (3) matches neither test and gets the English text.
    return QString::fromUtf8(Lang == flRussian ? Russian : Lang == flUkrainian ? Ukrainian : English);
}

QString KernelText(const char *Russian, const char *Ukrainian, const char *English)
{
    return UserLanguageText(Russian, Ukrainian, English);
}

} // namespace vel

// ------------------------------------------------------------------ settings values

#include "platform/forms/Application.h"
#include "platform/forms/Forms.h"
#include "platform/rtl/DroppedError.h"
#include "platform/settings/SettingsRegistry.h"
#include <QGuiApplication>
#include <QScreen>

namespace vel {
namespace {

// The kinds of value the settings can hold. Other marks a Variant type that ReadAs answers with
// the default and WriteRegValue skips.
enum class TRegKind { Integer, Float, Currency, Date, String, Boolean, Other };

// Both directions choose the registry call through this one mapping, so a value written from a
// Variant is read back the same way when the default has the same type. A new type needs a case
// here and one in each of the two switches.
TRegKind KindOf(const Variant &V)
{
    switch (V.BaseType()) {
    case varSmallint:
    case varInteger: return TRegKind::Integer;
    case varSingle:
    case varDouble: return TRegKind::Float;
    case varCurrency: return TRegKind::Currency;
    case varDate: return TRegKind::Date;
    case varOleStr:
    case varString: return TRegKind::String;
    case varBoolean: return TRegKind::Boolean;
    default: return TRegKind::Other;
    }
}

Variant ReadAs(TRegistry &Reg, const QString &Name, const Variant &Default)
{
    const TRegKind kind = KindOf(Default);
    // An unsupported default is returned before the registry is asked, since no read call belongs
    // to it.
    if (kind == TRegKind::Other)
        return Default;
    const TRegDataType stored = Reg.GetDataType(Name);
    // The stored type is looked at first because text under a numeric name needs converting, not a
    // typed read: "42" with an integer default gives 42, while "abc" makes VarAsType raise and the
    // default comes back.
    if (kind != TRegKind::String && (stored == rdString || stored == rdExpandString)) {
        // Text where a number was expected: its reading as the default's type, if it has one.
        try {
            return VarAsType(Variant(Reg.ReadString(Name)), Default.BaseType());
        } catch (const Exception &) {
            DropError("text that is no value of that type reads as the default");
            return Default;
        }
    }
    // Just registry errors turn into the default here; an exception of another class passes on to
    // the caller.
    try {
        switch (kind) {
        case TRegKind::Integer: return Variant(Reg.ReadInteger(Name));
        case TRegKind::Float: return Variant(Reg.ReadFloat(Name));
        // WriteRegValue stores the Currency's raw Value and FromScaled takes it back, so the two
        // must change together.
        case TRegKind::Currency: return Variant(Currency::FromScaled(Reg.ReadCurrency(Name)));
        case TRegKind::Date: return Variant::FromDate(Reg.ReadDate(Name));
        case TRegKind::String: return Variant(Reg.ReadString(Name));
        case TRegKind::Boolean: return Variant(Reg.ReadBool(Name));
        case TRegKind::Other: break;
        }
    } catch (const ERegistryException &) {
        DropError("a value that cannot be read as its kind reads as the default");
    }
    return Default;
}

// The title and the form's name are part of the key, so changing either makes a position saved
// earlier unreachable and the form opens with its current bounds.
QString FormSection(TCustomForm *Form)
{
    return Application->Title() + QStringLiteral("\\Forms\\") + Form->Name();
}

// The form's rectangle moved onto the primary screen when no screen shows any of it.
QRect OnSomeScreen(QRect r)
{
    // The cast fails both without an application object and with a console one; neither can list
    // screens.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return r;  // no screens to ask
    const QList<QScreen *> screens = QGuiApplication::screens();
    // Any overlap with a screen's available area is enough to leave the rectangle where the user
    // put it.
    for (QScreen *s : screens)
        if (s->availableGeometry().intersects(r))
            return r;
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary)
        return r;
    const QRect a = primary->availableGeometry();
    // The size is cut first, so that the limits below cannot cross. On an area of 1920 x 1040 at
    // 0,0 a form of 800 x 600 at 2500,300 moves to left 1120 (1919 + 1 - 800) and keeps top 300.
    // The + 1 is there because QRect::right() and bottom() name the last pixel inside.
    r.setSize(r.size().boundedTo(a.size()));
    r.moveTo(qMax(a.left(), qMin(r.left(), a.right() + 1 - r.width())),
             qMax(a.top(), qMin(r.top(), a.bottom() + 1 - r.height())));
    return r;
}

} // namespace

QString RegValueKey(const QString &Section)
{
    return QStringLiteral("\\Software\\Velmora Software Settings\\") + Section;
}

Variant ReadRegValue(const QString &Section, const QString &Name, const Variant &Default)
{
    if (Name.isEmpty())
        return Default;
    TRegistry reg;
    // ValueExists is asked only once the key is open.
    if (!reg.OpenKeyReadOnly(RegValueKey(Section)) || !reg.ValueExists(Name))
        return Default;
    return ReadAs(reg, Name, Default);
}

void WriteRegValue(const QString &Section, const QString &Name, const Variant &Value)
{
    const TRegKind kind = KindOf(Value);
    // Returns before OpenKey, so an unsupported value does not leave an empty key behind.
    if (kind == TRegKind::Other)
        return;
    TRegistry reg;
    // Unlike reading, which falls back to the default, a key that cannot be opened for writing is
    // reported to the caller.
    if (!reg.OpenKey(RegValueKey(Section), true))
        throw ERegistryException(QStringLiteral("Failed to create key %1").arg(RegValueKey(Section)));
    switch (kind) {
    case TRegKind::Integer: reg.WriteInteger(Name, Value.AsInteger()); break;
    case TRegKind::Float: reg.WriteFloat(Name, Value.AsDouble()); break;
    case TRegKind::Currency: reg.WriteCurrency(Name, Value.AsCurrency().Value); break;
    case TRegKind::Date: reg.WriteDate(Name, Value.AsDouble()); break;
    case TRegKind::String: reg.WriteString(Name, Value.AsString()); break;
    case TRegKind::Boolean: reg.WriteBool(Name, Value.AsBoolean()); break;
    case TRegKind::Other: break;
    }
}

void SaveWinPos(TCustomForm *Form)
{
    const QString section = FormSection(Form);
    // The bounds are written just for a normal window, so those of a maximized or minimized one do
    // not replace the last normal bounds saved.
    if (Form->WindowState() == wsNormal) {
        WriteRegValue(section, QStringLiteral("Top"), Variant(Form->Top()));
        WriteRegValue(section, QStringLiteral("Left"), Variant(Form->Left()));
        WriteRegValue(section, QStringLiteral("Height"), Variant(Form->Height()));
        WriteRegValue(section, QStringLiteral("Width"), Variant(Form->Width()));
    }
    WriteRegValue(section, QStringLiteral("WindowState"), Variant(int(Form->WindowState())));
}

void RestoreWinPos(TCustomForm *Form)
{
    const QString section = FormSection(Form);
    // The form's current value serves as the default, so a missing or unreadable entry leaves that
    // side as it is. Being an int, it also makes ReadRegValue read an integer.
    auto read = [&](const char *name, int current) {
        return ReadRegValue(section, QString::fromLatin1(name), Variant(current)).AsInteger();
    };
    const int top = read("Top", Form->Top());
    const int left = read("Left", Form->Left());
    const int height = read("Height", Form->Height());
    const int width = read("Width", Form->Width());
    const int state = read("WindowState", int(Form->WindowState()));
    // The four numbers are checked together before any setter runs, as moving the form onto a
    // screen can change the size as well as the position.
    const QRect r = OnSomeScreen(QRect(left, top, width, height));
    Form->SetTop(r.top());
    Form->SetLeft(r.left());
    Form->SetHeight(r.height());
    Form->SetWidth(r.width());
    // The stored number may be anything, so it is cast only inside the range of TWindowState. The
    // state is set after the bounds, which thus describe the normal window.
    if (state >= int(wsNormal) && state <= int(wsMaximized))
        Form->SetWindowState(TWindowState(state));
}

} // namespace vel
