// A small window for the screen reader's own test: a label, a line edit with the focus, a
// disabled button, a table of rows, and a hidden label that must not count as shown.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("Склад — остатки"));
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("Остатки на складе")));
    auto *hidden = new QLabel(QStringLiteral("Скрытая подпись"));
    layout->addWidget(hidden);
    hidden->hide();
    auto *edit = new QLineEdit(QStringLiteral("молоко"));
    edit->setAccessibleName(QStringLiteral("Поиск"));
    layout->addWidget(edit);
    auto *button = new QPushButton(QStringLiteral("Списать"));
    button->setEnabled(false);
    layout->addWidget(button);
    QStandardItemModel model(0, 2);
    model.setHorizontalHeaderLabels({QStringLiteral("Товар"), QStringLiteral("Кол-во")});
    for (const auto &[name, count] : {std::pair{"Хлеб", "12"}, std::pair{"Молоко", "7"}, std::pair{"Чай", "0"}})
        model.appendRow({new QStandardItem(QString::fromUtf8(name)), new QStandardItem(QString::fromUtf8(count))});
    auto *table = new QTableView;
    table->setModel(&model);
    layout->addWidget(table);
    window.resize(400, 300);
    window.show();
    window.activateWindow();
    edit->setFocus();
    // Never outlives a test that lost track of it.
    QTimer::singleShot(120000, &app, &QApplication::quit);
    return app.exec();
}
