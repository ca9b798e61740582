#pragma once
// A script compiled to an image and loaded into an interpreter with the stand-in runner,
// as the benchmarks of the interpreter run it.
#include "engine/interp/Interpreter.h"
#include "engine/interp/PlainInterpreterHost.h"
#include "engine/pcode/HalCompiler.h"
#include <QBuffer>
#include <memory>

namespace vel::bench {

struct TScriptModule {
    std::unique_ptr<THalCompiler> Compiler;
    std::unique_ptr<TPlainInterpreterHost> Host;
    std::unique_ptr<TInterpreter> Interp;

    explicit TScriptModule(const QString &source)
    {
        QByteArray image;
        QBuffer out(&image);
        out.open(QIODevice::WriteOnly);
        Compiler = std::make_unique<THalCompiler>(source, nullptr, &out);
        Compiler->Compile();
        out.close();
        QBuffer in(&image);
        in.open(QIODevice::ReadOnly);
        Host = std::make_unique<TPlainInterpreterHost>(Compiler.get());
        Interp = std::make_unique<TInterpreter>(in, Host.get());
    }
    Variant Call(const char *name)
    {
        TIdentListItem *d = nullptr;
        Compiler->FindIdent(QString::fromLatin1(name), d);
        Variant result;
        Interp->RunRoutine(d->Address, nullptr, d, &result);
        return result;
    }
};

} // namespace vel::bench
