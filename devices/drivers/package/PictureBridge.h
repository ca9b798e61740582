#pragma once
// Pictures of the forms library for the request record's Img, kept apart from the
// controller headers (whose TPicture is a plain image).
#include <QImage>
#include <memory>

namespace vel {
class TPersistent;
}

namespace vel::devices {

// A new picture holding Image (none for a null image).
std::unique_ptr<TPersistent> NewPictureOf(const QImage &Image);
// The image a picture holds; a null image for none or for an object that is no picture.
QImage ImageOfPicture(const TPersistent *Picture);

} // namespace vel::devices
