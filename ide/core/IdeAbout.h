#pragma once
// The environment's splash window (shown while it starts) and its about box, both with the
// product picture and the edition text (SEdition).
#include <QDialog>
#include <QPixmap>
#include <QUrl>
#include <functional>

class QLabel;

namespace vel {

// The product picture: drawn, so the program needs no picture file.
QPixmap ProductPicture();

// The borderless splash window centred on the screen; the label "Edition" shows SEdition.
class TSplashForm : public QWidget {
    Q_OBJECT
public:
    TSplashForm();
    QLabel *Edition() const { return FEdition; }
    // Shown and painted at once (the start-up blocks the event loop meanwhile).
    void ShowNow();
    // The edition text again (it is read while the environment starts).
    void RefreshEdition();

private:
    QLabel *FEdition;
};

// "О программе": the picture, EditionLabel, the link to the product's web page and OK.
class TMyAboutBox : public QDialog {
    Q_OBJECT
public:
    explicit TMyAboutBox(QWidget *Parent = nullptr);
    QLabel *EditionLabel() const { return FEditionLabel; }
    QLabel *Link() const { return FLink; }
    QUrl HomePage() const { return FHomePage; }
    // The link's click: the page through the desktop (http and https only); false when
    // not opened.
    bool OpenHomePage();
    // Shows it modally through the dialog service and frees nothing: the caller owns it.
    int Ask();

    // The desktop's opener (tests put a recorder in): the desktop's own opener of web pages
    // (xdg-open), a message naming the page when it finds no browser or the browser fails.
    static std::function<bool(const QUrl &)> &UrlOpener();

private:
    QLabel *FEditionLabel;
    QLabel *FLink;
    QUrl FHomePage;
};

// A web page (http and https only: the address is a setting) through UrlOpener; false when
// it is not one.
bool OpenWebPage(const QUrl &Page);

// The product's web page: the setting "IDE\HomePage", else the default address.
QUrl IdeHomePage();
inline const QString SDefaultHomePage = QStringLiteral("https://velmora.example/");

} // namespace vel
