#include "devices/drivers/DeviceEvents.h"
#include <exception>

namespace vel::devices {

bool RaiseText(const TLogEvent &event, QObject *sender, const QString &text)
{
    if (!event)
        return true;
    try {
        event(sender, text);
    } catch (const std::exception &) {
        return false;
    }
    return true;
}

QString TextOf(const TLanguageTexts &texts, int lang, int code)
{
    if (lang < 0 || lang > 2 || code < 0 || code >= texts[size_t(lang)].size())
        return {};
    return texts[size_t(lang)][code];
}

} // namespace vel::devices
