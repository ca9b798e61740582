#include "devices/drivers/DeviceEvents.h"
#include "platform/rtl/SysUtils.h"
#include <exception>

namespace vel::devices {

bool RaiseText(const TMethod &event, TObject *sender, const QString &text)
{
    if (!event)
        return true;
    try {
        TLogEvent::Call(event, sender, text);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

int IntegerOr(const Variant &value, int fallback)
{
    if (value.IsEmpty() || value.IsNull())
        return fallback;
    try {
        return value.AsInteger();
    } catch (const Exception &) {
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
