// The JPEG controls as a DelphiScript form script sees them: the file methods, the
// constants and the output format variable; the unit leaves the registry as it found it.
#include "JpegTestUtil.h"
#include "engine/pascal/DelphiRunner.h"
#include "engine/scripter/DCScripter.h"
#include "platform/forms/Forms.h"
#include "project/jpeg/JpgImg.h"
#include "project/jpeg/Jpgimg_d5.h"
#include "project/bindings/ClassLibraryImp.h"
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace vel;
using namespace vel::jpegtest;

namespace {

// S runs Text as a DelphiScript form script of Form's, its errors raised as exceptions.
void FormScript(TDCScripter &S, TForm *Form, const QString &Text)
{
    S.SetLanguage("DelphiScript");
    S.SetUseExceptions(true);
    // The form is the script's module, which lets the text name its components, such as Photo,
    // directly.
    S.SetModule(Form);
    S.Script()->SetText(Text);
}

// Runs a file through load and save from a script, checks the constants' numbers, and compares the
// registry before and after.
TEST(JpegBindings, AScriptLoadsSavesAndReadsTheConstants)
{
    RegisterDelphiRunner();
    // Counted after the runner is registered, so that what the runner adds does not show up as a
    // difference at the end.
    const TRegistryCensus before = CountRegistry();
    RegisterJpgimgD5();
    {
        // The inner block destroys the scripter, the form and its controls before the unit is
        // unregistered.
        QTemporaryDir dir;
        const QString in = dir.filePath("in.jpg"), out = dir.filePath("out.jpg");
        QFile file(in);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Encode(Gradient(21, 13)));
        // Closed so that the bytes are on disk before the script opens the file by name.
        file.close();

        TForm form(nullptr);
        form.SetName("PhotoForm");
        auto *image = new TJPEGImage(&form);
        image->SetName("Photo");
        image->SetParent(&form);
        TDCScripter s(nullptr);
        // The result packs eight constants into decimal digits: 0, 1 and 2 for the colours, 2 for
        // FloatingPoint, 2 for Ordered, 6 for FMT_TIFF, 3 for DEFAULT_FMT and 0 for requested_fmt.
        // The leading 0 vanishes, which gives 1222630.
        FormScript(
            s, &form,
            QStringLiteral(
                "function F(AIn, AOut);\r\n"
                "begin\r\n"
                "  Photo.NumOfColors := TrueColor;\r\n"
                "  Photo.Quality := 90;\r\n"
                "  Photo.LoadFromFile(AIn);\r\n"
                "  Photo.SaveToFile(AOut);\r\n"
                "  Result := ((((((_16 * 10 + _256) * 10 + TrueColor) * 10 + FloatingPoint) * 10 + Ordered) * 10 +\r\n"
                "    FMT_TIFF) * 10 + DEFAULT_FMT) * 10 + requested_fmt;\r\n"
                "end;\r\nbegin\r\nend."));
        // Arguments go last first, as IDispatch passes them.
        EXPECT_EQ(VarToStr(s.DispatchMethod("F", {Variant(out), Variant(in)})), "1222630");
        EXPECT_EQ(image->Picture()->Width(), 21);
        // Reads the saved file back with a fresh control, so the height shows that a decodable
        // JPEG was written, not merely that a file exists.
        TJPEGImage saved(nullptr);
        saved.LoadFromFile(out);
        EXPECT_EQ(saved.Picture()->Height(), 13);

        // 99 lies past FMT_TIFF, so the assignment must raise and leave the variable at FMT_BMP.
        s.Script()->SetText(QStringLiteral("function F;\r\nbegin\r\n  requested_fmt := 99;\r\nend;\r\nbegin\r\nend."));
        EXPECT_ANY_THROW(s.DispatchMethod("F", {}));
        EXPECT_EQ(requested_fmt, FMT_BMP);
    }
    UnregisterJpgimgD5();
    EXPECT_EQ(CountRegistry(), before);
}

// Copies a picture between two controls through a script-made stream, then tries nil, a wrong
// object and the exception class.
TEST(JpegBindings, AScriptMovesAPictureThroughAMemoryStream)
{
    RegisterDelphiRunner();
    // This script creates a TMemoryStream and a TStringList itself, so the class library is set up
    // as well as the JPEG unit.
    Classes_imp().Initialize();
    RegisterJpgimgD5();
    {
        TForm form(nullptr);
        form.SetName("PhotoForm");
        auto *from = new TJPEGImage(&form);
        from->SetName("Photo");
        auto *to = new TJPEGImage(&form);
        to->SetName("Copy");
        QBuffer source;
        source.setData(Encode(Gradient(17, 9)));
        source.open(QIODevice::ReadOnly);
        from->LoadFromStream(&source);
        TDCScripter s(nullptr);
        // In F the position must go back to 0, because saving leaves it at the end and loading
        // reads from where the stream stands. The save to nil comes before the size is read and
        // must do nothing.
        FormScript(s, &form,
                   QStringLiteral("function F;\r\n"
                                  "var M, N;\r\n"
                                  "begin\r\n"
                                  "  M := TMemoryStream.Create;\r\n"
                                  "  Photo.SaveToStream(M);\r\n"
                                  "  Photo.SaveToStream(nil);\r\n"
                                  "  N := M.Size;\r\n"
                                  "  M.Position := 0;\r\n"
                                  "  Copy.LoadFromStream(M);\r\n"
                                  "  M.Free;\r\n"
                                  "  Result := N;\r\n"
                                  "end;\r\n"
                                  "procedure Clear; begin Copy.LoadFromStream(nil) end;\r\n"
                                  "procedure Wrong; begin Copy.LoadFromStream(TStringList.Create) end;\r\n"
                                  "function Err; var E; begin E := EJPEGException.Create('Плохой снимок');\r\n"
                                  "  Result := E.ClassName + ': ' + E.Message; E.Free; end;\r\n"
                                  "begin\r\nend."));
        // The exact size depends on the encoder, so the test asks only for more than a trivial
        // number of bytes.
        EXPECT_GT(s.DispatchMethod("F", {}).AsInteger(), 100);
        EXPECT_EQ(to->Picture()->Width(), 17);
        EXPECT_EQ(to->Picture()->Height(), 9);
        // The Cyrillic text checks that a message outside ASCII comes through the script
        // unchanged.
        EXPECT_EQ(VarToStr(s.DispatchMethod("Err", {})), "EJPEGException: Плохой снимок");
        s.DispatchMethod("Clear", {});
        // Loading from nil empties the JPEG bytes, which clears the picture, hence width 0 where
        // it was 17.
        EXPECT_EQ(to->Picture()->Width(), 0);
        try {
            s.DispatchMethod("Wrong", {});
            // Reached only if the call does not raise; the catch then checks that the message
            // names both the method and the wrong class.
            ADD_FAILURE() << "a string list taken for a stream";
        } catch (const Exception &e) {
            EXPECT_TRUE(e.Message().contains("LoadFromStream: TStringList is no stream")) << e.Message().toStdString();
        }
    }
    // Taken down in the reverse of the order in which they were set up.
    UnregisterJpgimgD5();
    Classes_imp().Finalize();
}

} // namespace
