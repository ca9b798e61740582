// The runner's payload in a compiled-script stream: the compiler state, the
// image length and the image; a loaded module runs without its source.
#include "PascalFixture.h"
#include <QBuffer>
#include <QtEndian>

namespace vel::test {

namespace {

// Saves a compiled script through one runner and checks what a second runner, or the scripter,
// makes of the bytes. The tests share this text, whose main block sets n to Twice(21), so a run
// shows up as n = 42. They rest on one layout: the image comes last and its length fills the four
// bytes before it. A fresh compilation of the same text therefore gives both the expected image
// and the offsets at which payloads are damaged.
const QString Text = QStringLiteral("var n;\nfunction Twice(x); begin result := x * 2; end;\nbegin n := Twice(21); end.");

QByteArray Payload(TDelphiRunner &R)
{
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    R.SaveToStream(out);
    return bytes;
}

void Load(TDelphiRunner &R, const QByteArray &bytes)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    R.LoadFromStream(in);
}

// Compiles with no runner involved, which gives a reference independent of SaveToStream. Comparing
// against it works only while equal text compiles to equal bytes.
QByteArray FreshImage(const QString &source)
{
    QByteArray image;
    QBuffer out(&image);
    out.open(QIODevice::WriteOnly);
    THalCompiler(source, nullptr, &out).Compile();
    return image;
}

// The destructor also runs when an ASSERT leaves the test early or an exception passes through.
struct TRunnerHolder {
    TDelphiRunner *R = new TDelphiRunner(nullptr, QString());
    ~TRunnerHolder() { R->FreeRunner(); }
};

} // namespace

TEST(PascalStream, APayloadLoadsIntoARunnerThatRunsWithoutTheSource)
{
    TRunnerHolder a, b;
    a.R->ParseScript(Text);
    const QByteArray payload = Payload(*a.R);
    Load(*b.R, payload);
    EXPECT_TRUE(b.R->Source().isEmpty());
    // The image written is that of a fresh compilation of the text.
    EXPECT_EQ(b.R->Prog()->Prog().Image(), FreshImage(Text));
    EXPECT_EQ(b.R->Run(), Variant());
    EXPECT_EQ(b.R->GetVarValue(QStringLiteral("n")), Variant(42));
    // A loaded module writes back what it read.
    EXPECT_EQ(Payload(*b.R), payload);
}

TEST(PascalStream, AnImageLengthBeforeTheImage)
{
    TRunnerHolder a;
    a.R->ParseScript(Text);
    const QByteArray payload = Payload(*a.R);
    const QByteArray image = FreshImage(Text);
    ASSERT_GT(payload.size(), image.size() + 4);
    // Counted from the end, because the size of the compiler state in front is not known here.
    const qsizetype at = payload.size() - image.size() - 4;
    EXPECT_EQ(qFromLittleEndian<qint32>(payload.constData() + at), image.size());
    EXPECT_EQ(payload.mid(at + 4), image);
}

TEST(PascalStream, DamagedPayloadsRaiseAReadError)
{
    TRunnerHolder a;
    a.R->ParseScript(Text);
    const QByteArray payload = Payload(*a.R);
    const qsizetype imageAt = payload.size() - FreshImage(Text).size();
    QByteArray negative = payload;
    qToLittleEndian<qint32>(-5, negative.data() + imageAt - 4);
    // In turn: the image lacks its last byte, the four-byte length is cut in half, and the length
    // reads -5.
    const QByteArray cases[] = {payload.left(payload.size() - 1), payload.left(imageAt - 2), negative};
    for (const QByteArray &bytes : cases) {
        TRunnerHolder b;
        EXPECT_THROW(Load(*b.R, bytes), EReadError);
        // A failed load must not leave a half-read program behind.
        EXPECT_EQ(b.R->Prog(), nullptr);
    }
}

TEST(PascalStream, NothingToSaveBeforeParsing)
{
    TRunnerHolder a;
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    try {
        a.R->SaveToStream(out);
        // Reached only when no exception came; without it a successful save would pass the test.
        ADD_FAILURE() << "saved";
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Script is not parsed"));
    }
}

TEST_F(PascalTest, AScripterRunsACompiledStream)
{
    TRunnerHolder a;
    a.R->ParseScript(Text);
    const QByteArray payload = Payload(*a.R);
    QBuffer in;
    in.setData(payload);
    in.open(QIODevice::ReadOnly);
    S->SetCompiledStream(&in);
    S->Run();
    EXPECT_EQ(Var(QStringLiteral("n")), Variant(42));
    EXPECT_EQ(Call(QStringLiteral("Twice"), {Variant(4)}), Variant(8));
    EXPECT_TRUE(Errors.isEmpty()) << FirstError().toStdString();
}

} // namespace vel::test
