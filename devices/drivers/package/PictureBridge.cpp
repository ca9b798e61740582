// Converts between the forms library's pictures and the plain images of the request record.
#include "devices/drivers/package/PictureBridge.h"
#include "platform/forms/Graphics.h"
#include <QBuffer>

namespace vel::devices {

std::unique_ptr<TPersistent> NewPictureOf(const QImage &Image)
{
    auto picture = std::make_unique<TPicture>();
    if (!Image.isNull()) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        Image.save(&buffer, "BMP");
        picture->SetData(QStringLiteral("TBitmap"), bytes);
    }
    return picture;
}

QImage ImageOfPicture(const TPersistent *Picture)
{
    const auto *p = dynamic_cast<const TPicture *>(Picture);
    return p && !p->Empty() ? p->Image() : QImage();
}

} // namespace vel::devices
