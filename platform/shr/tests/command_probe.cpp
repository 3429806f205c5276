// A second process on the command channel.
//   oxl_command_probe link <topic> <item> <last value>: links to the item, prints "LINKED" (or "NOLINK" and
//     ends with 1), then "VALUE <text>" for each value; ends after the last value given, when the link
//     drops, or after a minute.
//   oxl_command_probe offer <program> <item> <value>...: offers the item with the first value, prints
//     "OFFERED" (or "NOOFFER" and ends with 1), moves to the next value on each line read from standard
//     input and ends when that closes.
#include <unistd.h>
#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTextStream>
#include <QTimer>
#include <cstdio>

#include "platform/shr/command_channel.h"

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream out(stdout);
    QTimer::singleShot(60000, &app, [] { QCoreApplication::exit(2); });
    if (args.size() >= 5 && args[1] == u"link") {
        oxl::shr::CommandItemLink link;
        if (!link.link(args[2], args[3], 5000)) {
            out << "NOLINK\n" << Qt::flush;
            return 1;
        }
        out << "LINKED\n" << Qt::flush;
        const QString last = args[4];
        QObject::connect(&link, &oxl::shr::CommandItemLink::changed, &app, [&](const QString& v) {
            out << "VALUE " << v << '\n' << Qt::flush;
            if (v == last) QCoreApplication::exit(0);
        });
        QObject::connect(&link, &oxl::shr::CommandItemLink::unlinked, &app,
                         [] { QCoreApplication::exit(3); });
        return app.exec();
    }
    if (args.size() >= 5 && args[1] == u"offer") {
        oxl::shr::CommandItemServer server(args[2], args[3]);
        QStringList values = args.mid(4);
        server.setValue(values.takeFirst());
        if (!server.listen()) {
            out << "NOOFFER\n" << Qt::flush;
            return 1;
        }
        out << "OFFERED\n" << Qt::flush;
        QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
        QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
            char buffer[256];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n <= 0) {
                QCoreApplication::exit(0);
                return;
            }
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[i] == '\n' && !values.isEmpty()) server.setValue(values.takeFirst());
        });
        return app.exec();
    }
    out << "usage: oxl_command_probe link <topic> <item> <last value> | offer <program> <item> <value>...\n";
    return 4;
}
