#pragma once
// A driver request record held by the test, seen through the package's conversions. Kept
// apart from the form headers: the controller headers name a plain image TPicture.
#include "platform/variant/Variant.h"
#include <memory>

namespace vel {
struct TRFidInfo;
}

namespace vel::test {

class TRequestHolder {
public:
    TRequestHolder();
    ~TRequestHolder();
    // A wrapper over the held record itself.
    Variant Wrapped();
    // ConvertVariantToTRFidInfo into the held record.
    bool CopyFrom(const Variant &V);
    QString Status() const;
    QString Device() const;
    int Sys() const;
    bool Finish() const;

private:
    std::unique_ptr<TRFidInfo> FRecord;
};

} // namespace vel::test
