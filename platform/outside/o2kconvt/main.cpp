// "O2KCONVT": the stand-in of the conversion manager, a program of its own. The main program starts it
// with the settings path and a flag; it shows what it was given and nothing more. With "--print" it
// writes its arguments to standard output instead of opening a window (used by the tests).
#include <QApplication>
#include <QLabel>
#include <QStringList>
#include <QTextStream>
#include <QVBoxLayout>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    const bool print = args.removeAll(QStringLiteral("--print")) > 0;
    QStringList lines;
    lines << QStringLiteral("Conversion manager - O2KCONVT (stand-in)");
    // The user learns what this window is and what the suite asked of it.
    lines << QStringLiteral(
        "The conversion manager (O2KCONVT) is an outside program that is not installed "
        "here; this stand-in shows what the suite started it with and converts nothing.");
    if (!args.isEmpty())
        lines << (args.size() >= 2 ? QStringLiteral("Started with the settings file %1 and the flag %2.")
                                         .arg(args[0], args[1])
                                   : QStringLiteral("Started with the settings file %1.").arg(args[0]));
    lines << QStringLiteral("Arguments: %1").arg(args.size());
    for (int i = 0; i < args.size(); ++i) lines << QStringLiteral("%1: %2").arg(i + 1).arg(args[i]);
    if (print) {
        QTextStream(stdout) << lines.join(u'\n') << '\n';
        return 0;
    }
    QWidget window;
    window.setWindowTitle(lines.first());
    auto* layout = new QVBoxLayout(&window);
    auto* label = new QLabel(lines.mid(1).join(u'\n'), &window);
    label->setObjectName(QStringLiteral("arguments"));
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    layout->addWidget(label);
    window.resize(520, 200);
    window.show();
    return app.exec();
}
