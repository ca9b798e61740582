#pragma once
// Shared set-up: the test language registered, counters reset, the error log in
// a temporary folder with a fixed clock, notifier broadcasts recorded and the
// dialog service answering from a queue.
#include "FakeRunner.h"
#include "engine/scripter/ErrorLog.h"
#include "engine/scripter/Notifiers.h"
#include "platform/forms/Dialogs.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "engine/scripter/tests/ScriptText.h"

namespace vel::test {

struct TNotice {
    int Code;
    int Flag;
    int LineNo;
    int CharNo;
    QString Description;
};

class ScripterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        RegisterFakeRunner();
        Fake().Reset();
        FakeHooks().clear();
        qputenv("VELMORA_LOG_DIR", LogDir.path().toUtf8());
        SetErrorLogClock([] { return EncodeDate(2026, 12, 18); });
        TDialogService::Instance().ClearAnswers();
        TDialogService::Instance().ClearAsked();
        TDialogService::Instance().SetMode(TDialogService::dmHeadless);
        Cookie = RegisterNotifier([this](TPersistent *, int Code, const void *Value, int Flag) {
            if (Code != ScriptErrorNotifyCode)
                return;
            auto *info = static_cast<const TScriptErrorInfo *>(Value);
            Notices.append({Code, Flag, info->LineNo, info->CharNo, info->ExcepInfo.bstrDescription});
        });
        S = new TDCScripter(nullptr);
        S->SetLanguage(QStringLiteral("TestScript"));
    }
    void TearDown() override
    {
        if (S)
            S->Free();
        UnregisterNotifier(Cookie);
        SetErrorLogClock(nullptr);
        qunsetenv("VELMORA_LOG_DIR");
    }
    void SetText(const QString &Text) { SetScriptText(S, Text); }
    // The script in a file of its own; the scripter reads it at load.
    QString WriteScript(const QString &Name, const QString &Text)
    {
        TStringList lines;
        lines.SetText(Text);
        const QString path = ScriptDir.path() + QLatin1Char('/') + Name;
        lines.SaveToFile(path);
        return path;
    }
    QByteArray LogBytes() const
    {
        QFile f(LogDir.path() + QStringLiteral("/velmora_log.txt"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    QTemporaryDir LogDir;
    QTemporaryDir ScriptDir;
    QList<TNotice> Notices;
    int Cookie = 0;
    TDCScripter *S = nullptr;
};

} // namespace vel::test
