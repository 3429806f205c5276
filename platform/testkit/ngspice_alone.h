#pragma once
// ngspice on its own, as a user runs it: a deck and command lines in batch mode, in a folder of its own. The
// console's answers are compared with its answers, never with the suite's own earlier output. Header only,
// so that the tests of the lowest layers can use it without the rest of the test kit.
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace oxl::testkit {

// The standard output of `ngspice -b` on the deck (its lines up to ".end") with the lines as its control
// block, run in `folder` (where relative names of the lines lie) with that folder as home, so that no
// ".spiceinit" of the person running the tests takes part. Empty when ngspice did not end within 30 s.
inline QString NgspiceAlone(const QString& deck, const QStringList& lines, const QString& folder) {
    QString text;
    for (const QString& line : deck.split(u'\n')) {
        if (line.trimmed().compare(QStringLiteral(".end"), Qt::CaseInsensitive) == 0) break;
        text += line + u'\n';
    }
    text += QStringLiteral(".control\n") + lines.join(u'\n') + QStringLiteral("\n.endc\n.end\n");
    QFile file(folder + QStringLiteral("/alone.cir"));
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(text.toUtf8());
    file.close();
    QProcess ngspice;
    ngspice.setWorkingDirectory(folder);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), folder);
    ngspice.setProcessEnvironment(env);
    ngspice.start(QStringLiteral("ngspice"), {QStringLiteral("-b"), QStringLiteral("alone.cir")});
    if (!ngspice.waitForFinished(30000)) {
        ngspice.kill();
        ngspice.waitForFinished();
        return {};
    }
    return QString::fromLocal8Bit(ngspice.readAllStandardOutput());
}

// The values an output names, in order: "v(2) = 7.500000e+00" from print, "tm = 7.5e+00 at= 8e-08" from
// meas, each as "name=value[@at]".
inline QStringList NamedValues(const QString& output) {
    static const QRegularExpression named(QStringLiteral(
        R"(^\s*([A-Za-z_][\w()\[\].]*)\s*=\s*([-+]?[0-9][0-9.eE+-]*)(?:\s+at=\s*([-+]?[0-9][0-9.eE+-]*))?\s*$)"));
    QStringList out;
    for (const QString& line : output.split(u'\n')) {
        const auto m = named.match(line.trimmed());
        if (!m.hasMatch()) continue;
        out << m.captured(1) + u'=' + m.captured(2) +
                   (m.captured(3).isEmpty() ? QString() : QStringLiteral("@") + m.captured(3));
    }
    return out;
}

}  // namespace oxl::testkit
