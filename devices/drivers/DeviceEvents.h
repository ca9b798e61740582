#pragma once
// What the device components share in talking to their application: the text event,
// raised so that a failing handler cannot stop the device, and the texts by language.
#include <QObject>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>

namespace vel::devices {

using TLogEvent = std::function<void(QObject *Sender, const QString &Str)>;

// Raises a text event when assigned; returns false when its handler raised.
bool RaiseText(const TLogEvent &event, QObject *sender, const QString &text);

// Texts in Russian, Ukrainian and English; an unknown language or code gives "".
using TLanguageTexts = std::array<QStringList, 3>;
QString TextOf(const TLanguageTexts &texts, int lang, int code);

} // namespace vel::devices
