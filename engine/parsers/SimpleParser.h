#pragma once
// The component pack's simple parser: the base of the tokenizer. It carries the
// line counter, the change listeners and the colouring interface that editors
// call line by line.
#include "platform/vcl/Component.h"
#include <QByteArray>
#include <QString>
#include <functional>
#include <vector>

namespace vel {

class TSimpleParser : public TComponent {
    VEL_CLASS(TSimpleParser, TComponent)
public:
    explicit TSimpleParser(TComponent *owner = nullptr) : TComponent(owner) {}

    // 0-based number of the current line; the tokenizer reads and writes it directly.
    qint32 LinePos = 0;

    // Colours one line: Colours gets one byte (a token kind) per character of
    // Text. Returns the scanner state to pass in with the next line.
    virtual qint32 ColorString(const QString &text, qint32 state, QByteArray &colours)
    {
        colours.fill('\0', text.size());
        return state;
    }

    // Being loaded or read from a stream: settings wait for Loaded.
    bool IsLoading() const
    {
        return ComponentState().Contains(csLoading) || ComponentState().Contains(csReading);
    }

    void AddChangeListener(std::function<void()> listener) { FListeners.push_back(std::move(listener)); }

protected:
    void NotifyListeners()
    {
        for (const auto &l : FListeners)
            l();
    }

private:
    std::vector<std::function<void()>> FListeners;
};

} // namespace vel
