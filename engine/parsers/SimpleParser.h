#pragma once
// The component pack's simple parser: the base of the tokenizer. It carries the
// line counter, the change notification and the colouring interface that
// editors call line by line.
#include <QByteArray>
#include <QObject>
#include <QString>

namespace vel {

class TSimpleParser : public QObject {
    Q_OBJECT
public:
    explicit TSimpleParser(QObject *owner = nullptr) : QObject(owner) {}

    // 0-based number of the current line; the tokenizer reads and writes it directly.
    qint32 LinePos = 0;

    // Colours one line: Colours gets one byte (a token kind) per character of
    // Text. Returns the scanner state to pass in with the next line.
    virtual qint32 ColorString(const QString &text, qint32 state, QByteArray &colours)
    {
        colours.fill('\0', text.size());
        return state;
    }

    // Settings are applied when loading from a stream has finished.
    bool IsLoading() const { return FLoading; }
    void BeginLoading() { FLoading = true; }
    virtual void Loaded() { FLoading = false; }

Q_SIGNALS:
    void Changed();

private:
    bool FLoading = false;
};

} // namespace vel
