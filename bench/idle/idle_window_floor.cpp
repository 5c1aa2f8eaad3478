// The floor of the program at rest: a bare Qt window with a line edit holding the focus (the
// program's first focus is its search box), left alone. It shows, and runs until it is ended.
#include <QApplication>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    edit->setPlaceholderText(QStringLiteral("Search"));
    layout->addWidget(edit);
    layout->addStretch();
    window.resize(900, 640);
    window.show();
    edit->setFocus();
    return app.exec();
}
