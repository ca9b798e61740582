// Reading and writing a 500-component stream, the size of a large designed form.
#include "platform/vcl/ClassRegistry.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <benchmark/benchmark.h>

namespace {

using namespace vel;

VEL_ENUM(TBenchAlign, baNone, baTop, baBottom, baClient)

class TBenchFont : public TPersistent {
    VEL_CLASS(TBenchFont, TPersistent)
public:
    QString Name = QStringLiteral("Tahoma");
    qint32 Size = 8;
};

class TBenchControl : public TComponent {
    VEL_CLASS(TBenchControl, TComponent)
public:
    explicit TBenchControl(TComponent *owner) : TComponent(owner) {}
    // The control owns its font and frees it here; nothing else may delete it.
    ~TBenchControl() override { delete FFont; }
    // Passes on every component in the list and ignores the second argument. MakeStream gives all
    // controls the same owner, so the tree is one level deep.
    void GetChildren(const TGetChildProc &proc, TComponent *) override
    {
        for (TComponent *c : ComponentList())
            proc(c);
    }
    qint32 Left = 0, Top = 0, Width = 75, Height = 25;
    QString Caption;
    TBenchAlign Align = baNone;
    bool Visible = true;
    TComponent *Link = nullptr;
    TMethod OnClick;
    TBenchFont *Font() const { return FFont; }
    // Copies the values and does not keep f, so the caller still owns it and pointers obtained
    // from Font() stay valid.
    void SetFont(TBenchFont *f) { FFont->Name = f->Name; FFont->Size = f->Size; }

private:
    // Created with the control, so Font() can be used without a null check, as MakeStream does.
    TBenchFont *FFont = new TBenchFont;
};

VEL_PUBLISHED(TBenchFont)
{
    p.Property("Name", &TBenchFont::Name);
    // The declared defaults here and in TBenchControl equal the member initializers. Keep them
    // equal: a value left out of the stream as default must be what a new object already holds.
    p.Property("Size", &TBenchFont::Size).Default(8);
}

VEL_PUBLISHED(TBenchControl)
{
    p.Property("Left", &TBenchControl::Left);
    p.Property("Top", &TBenchControl::Top);
    p.Property("Width", &TBenchControl::Width);
    p.Property("Height", &TBenchControl::Height);
    p.Property("Caption", &TBenchControl::Caption);
    p.Property("Align", &TBenchControl::Align).Default(baNone);
    p.Property("Visible", &TBenchControl::Visible).Default(true);
    p.Property("Font", &TBenchControl::Font, &TBenchControl::SetFont);
    p.Property("Link", &TBenchControl::Link);
    p.Event<TNotifyEvent>("OnClick", &TBenchControl::OnClick);
}

// Builds a root with count children, so 500 gives 501 components. The values vary with the index
// to make the properties differ between controls.
QByteArray MakeStream(int count)
{
    RegisterClass(TBenchControl::StaticClass());
    auto *root = new TBenchControl(nullptr);
    root->SetName(QStringLiteral("Form1"));
    TComponent *previous = nullptr;
    for (int i = 0; i < count; ++i) {
        auto *c = new TBenchControl(root);
        c->SetName(QStringLiteral("Control%1").arg(i));
        // A grid of 40 columns: control 499 lands at Left 19 * 20 = 380 and Top 12 * 30 = 360.
        c->Left = i % 40 * 20;
        c->Top = i / 40 * 30;
        c->Caption = QStringLiteral("Кнопка %1").arg(i);
        // Cycles through the four values, so every fourth control has the default baNone.
        c->Align = TBenchAlign(i % 4);
        c->Font()->Size = 8 + i % 3;
        // Links to the control made just before; Control0 has none.
        c->Link = previous;
        c->OnClick = NamedMethod(QStringLiteral("Control%1Click").arg(i), root);
        previous = c;
    }
    const QByteArray bytes = ComponentToBytes(root);
    // The children go with their owner, so only the root is freed, after the bytes have been
    // taken.
    root->Free();
    return bytes;
}

void BM_ReadStream500(benchmark::State &state)
{
    const QByteArray bytes = MakeStream(500);
    for (auto _ : state) {
        TComponent *c = BytesToComponent(bytes, nullptr);
        benchmark::DoNotOptimize(c);
        // Freeing is inside the loop, so the time covers creating and destroying the whole tree as
        // well as parsing.
        c->Free();
    }
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_ReadStream500)->Unit(benchmark::kMillisecond);

void BM_WriteStream500(benchmark::State &state)
{
    const QByteArray bytes = MakeStream(500);
    // The tree is built once, before the loop, so only writing is timed.
    TComponent *c = BytesToComponent(bytes, nullptr);
    for (auto _ : state)
        benchmark::DoNotOptimize(ComponentToBytes(c));
    c->Free();
}
BENCHMARK(BM_WriteStream500)->Unit(benchmark::kMillisecond);

void BM_BinaryToText500(benchmark::State &state)
{
    const QByteArray bytes = MakeStream(500);
    for (auto _ : state)
        benchmark::DoNotOptimize(ObjectBinaryToText(bytes));
}
BENCHMARK(BM_BinaryToText500)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
