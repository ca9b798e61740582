/*
 * Checks how persistent objects copy and name themselves. TPoint copies from its own class and
 * hands other sources to the base Assign, which raises the error with both class names. TOther
 * serves as the foreign source and, through its settable Owner, as a link in a name path.
 */
#include "platform/rtl/Classes.h"
#include "QtPrint.h"
#include <gtest/gtest.h>

using namespace vel;

namespace {

class TPoint : public TPersistent {
public:
    int X = 0;
    QString ClassName() const override { return QStringLiteral("TPoint"); }
    void Assign(TPersistent *Source) override
    {
        // The cast gives null for a nil source as well as for a foreign class, so both reach the
        // base and its error.
        if (auto *p = dynamic_cast<TPoint *>(Source)) {
            X = p->X;
            return;
        }
        TPersistent::Assign(Source);
    }
};

class TOther : public TPersistent {
public:
    TPersistent *Owner = nullptr;
    QString ClassName() const override { return QStringLiteral("TOther"); }

protected:
    TPersistent *GetOwner() const override { return Owner; }
};

} // namespace

TEST(Persistent, AssignKnownClassCopies)
{
    TPoint a, b;
    a.X = 7;
    b.Assign(&a);
    EXPECT_EQ(b.X, 7);
}

TEST(Persistent, AssignUnknownClassRaisesWithBothNames)
{
    struct Case {
        bool nilSource;
        const char *message;
    };
    for (const Case &c : {Case{false, "Cannot assign a TOther to a TPoint"}, Case{true, "Cannot assign a nil to a TPoint"}}) {
        TPoint p;
        TOther o;
        try {
            p.Assign(c.nilSource ? nullptr : &o);
            ADD_FAILURE() << "no error";
        } catch (const EConvertError &e) {
            EXPECT_EQ(e.Message(), QString::fromLatin1(c.message));
        }
    }
}

TEST(Persistent, NamePathFollowsOwner)
{
    TOther child, parent;
    EXPECT_EQ(child.GetNamePath(), QStringLiteral("TOther"));
    // The path puts the owner's name first; both objects are TOther, hence the doubled name.
    child.Owner = &parent;
    EXPECT_EQ(child.GetNamePath(), QStringLiteral("TOther.TOther"));
}
