#pragma once
// What the device components share in talking to their application: the text event,
// raised so that a failing handler cannot stop the device, and the texts by language.
#include "platform/variant/Variant.h"
#include "platform/vcl/Events.h"
#include <QString>
#include <QStringList>
#include <array>

namespace vel::devices {

VEL_EVENT(TLogEvent, void(TObject *Sender, const QString &Str))

// Raises a text event when assigned; returns false when its handler raised.
bool RaiseText(const TMethod &event, TObject *sender, const QString &text);

// What a handler left in a result parameter, as an integer; fallback when it holds none.
int IntegerOr(const Variant &value, int fallback);

// Texts in Russian, Ukrainian and English; an unknown language or code gives "".
using TLanguageTexts = std::array<QStringList, 3>;
QString TextOf(const TLanguageTexts &texts, int lang, int code);

} // namespace vel::devices
