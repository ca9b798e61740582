/*
 * Checks what the component publishes for form streaming and needs no printer. The first test sets
 * properties on one component, writes it to bytes and reads them into a second one, which must end
 * up with the same values. The second test walks the class's property list, counting the events
 * and checking the parameters of one of them.
 */
#include "devices/fiscal/uDatecsFP3530.h"
#include "platform/vcl/Filer.h"
#include "platform/vcl/ObjectText.h"
#include <QBuffer>
#include <gtest/gtest.h>

namespace vel::test {

TEST(DatecsFP3530Published, PropertiesAndTheLogFileTravelWithTheForm)
{
    TzDatecsFP3530 source(nullptr);
    source.SetName(QStringLiteral("FP"));
    source.SetSerialPortNumber(3);
    source.SetBaudRate(19200);
    source.SetEnabled(true);
    source.SetLogOptions({loAddToLogConnectParams});
    // Set to empty on purpose, since a new component starts with one member in this set. The empty
    // set must be streamed and must replace that default, or the copy would keep it.
    source.SetReturnOption({});
    source.SetExceptionGenerateOptions({egoGetRegistratorStatus, egoPrintReceipt});
    source.SetCurrentOperatorNumber(4);
    source.HeaderLines()->AddStrings(QStringList{"Магазин", "Касса 2"});
    source.LogFile()->SetFileName(QStringLiteral("kassa"));
    const QByteArray bytes = ComponentToBytes(&source);

    TzDatecsFP3530 copy(nullptr);
    // Confirms the default before loading; without it the later check for an empty set would prove
    // nothing.
    EXPECT_EQ(copy.ReturnOption(), TDatecsFP3530ReturnOptions{roIsReturnInfoSAboutPayLastReceipt});
    BytesToComponent(bytes, &copy);
    EXPECT_EQ(copy.SerialPortNumber(), 3);
    EXPECT_EQ(copy.BaudRate(), 19200);
    EXPECT_TRUE(copy.Enabled());
    EXPECT_EQ(copy.LogOptions(), TDatecsFP3530LogOptions{loAddToLogConnectParams});
    EXPECT_EQ(copy.ReturnOption(), TDatecsFP3530ReturnOptions{});
    EXPECT_EQ(copy.ExceptionGenerateOptions(), (TExceptionGenerateOptions{egoGetRegistratorStatus, egoPrintReceipt}));
    EXPECT_EQ(copy.CurrentOperatorNumber(), 4u);
    // The nested objects, the header lines and the log file, must be filled in the copy as well as
    // its simple properties.
    EXPECT_EQ(copy.HeaderLines()->ToStringList(), (QStringList{"Магазин", "Касса 2"}));
    EXPECT_EQ(copy.LogFile()->FileName(), QStringLiteral("kassa"));
    // The last member of the 32 sits at bit 31.
    EXPECT_EQ(TExceptionGenerateOptions{egoGetRegistratorStatus}.Bits(), 1ull << 31);
}

TEST(DatecsFP3530Published, EveryEventIsPublished)
{
    const TClass cls = TzDatecsFP3530::StaticClass();
    int events = 0;
    for (const TPropInfo *p : GetPropList(cls))
        events += p->Kind() == tkMethod ? 1 : 0;
    // Events are the published properties of kind tkMethod. Publishing another event or removing
    // one changes this number, so update it together with the class.
    EXPECT_EQ(events, 52);
    const TPropInfo *item = GetPropInfo(cls, QStringLiteral("OnBeforeSaleItem"));
    // ASSERT stops the test here, because the next line dereferences the pointer.
    ASSERT_NE(item, nullptr);
    const TEventTypeInfo *type = item->PropType->EventType;
    ASSERT_NE(type, nullptr);
    QStringList names;
    for (const TEventParamInfo &param : type->Params)
        names << param.Name;
    // Names are compared in order and letter by letter, so the spelling Resalt is part of what is
    // checked.
    EXPECT_EQ(names, (QStringList{"ASender", "AFatalError", "ARetData", "Resalt", "AItemIndex", "AItem"}));
}

} // namespace vel::test
