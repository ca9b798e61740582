// The text event of the device components (a failing handler cannot stop the device), numbers read
// from handler results, texts by language.
#include "devices/drivers/DeviceEvents.h"
#include "platform/rtl/DroppedError.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Boundary.h"
#include <exception>

namespace vel::devices {

bool RaiseText(const TMethod &event, TObject *sender, const QString &text)
{
    if (!event)
        return true;
    // No error event to report to: this is how the error event itself is raised, and a log
    // handler that fails must not stop the device; the caller learns it from the result.
    return CallGuarded([&] { TLogEvent::Call(event, sender, text); }, nullptr);
}

int IntegerOr(const Variant &value, int fallback)
{
    if (value.IsEmpty() || value.IsNull())
        return fallback;
    try {
        return value.AsInteger();
    } catch (const Exception &) {
        DropError("the handler left something that is no number: as if it left nothing");
        return fallback;
    }
}

QString TextOf(const TLanguageTexts &texts, int lang, int code)
{
    if (lang < 0 || lang > 2 || code < 0 || code >= texts[size_t(lang)].size())
        return {};
    return texts[size_t(lang)][code];
}

} // namespace vel::devices
