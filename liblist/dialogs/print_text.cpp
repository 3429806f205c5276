/*
 * Reads a text file whole, cuts it into lines and paints them down the pages of the print dialog
 * control. The file is read before the document is started, so an unreadable file starts no print
 * job. The painter is taken from the control only after StartDoc has succeeded.
 */
#include "liblist/dialogs/print_text.h"

#include <QFile>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>

#include "platform/compat/safefile.h"
#include "platform/compat/text_encoding.h"
#include "platform/forms/controls/print_dialog.h"

namespace oxl::liblist {

namespace {

// Tabs to the next multiple of eight columns, as a text viewer shows them.
QString expandTabs(const QString& line) {
    QString out;
    for (QChar c : line) {
        if (c == u'\t') {
            // At column 2 six blanks follow, at column 8 a full eight.
            out += QString(8 - out.size() % 8, u' ');
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

int PrintTextFile(forms::PrintDialogControl& printer, const QString& path, const QString& docName,
                  QString* why) {
    QByteArray bytes;
    int longLine = 0;
    QString error;
    if (!compat::ReadTextFileBounded(path, qint64(256) << 20, bytes, longLine, &error)) {
        if (why) *why = compat::TextReadError(error, longLine);
        return 1;
    }
    QString text = compat::decodeText(bytes);
    // CR LF goes first, or each pair would become two line ends.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(u'\r', u'\n');
    QStringList lines = text.split(u'\n');
    // A line end at the end of the file leaves an empty last piece, which is no line to print.
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();

    if (!printer.StartDoc(docName)) return 1;
    QPainter& p = printer.hDC()->basePainter();
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(8);
    p.setFont(font);
    p.setPen(Qt::black);
    const QFontMetricsF fm(font, p.device());
    const double indent = fm.horizontalAdvance(QStringLiteral("EEEEEE"));
    const double lineHeight = fm.lineSpacing();
    const double top = p.device()->height() * 0.05, bottom = p.device()->height() * 0.95;
    double y = top;
    for (const QString& line : lines) {
        if (y + lineHeight > bottom) {
            printer.NewPage();
            y = top;
        }
        // The point given is the baseline, so the ascent is added to the line's top.
        p.drawText(QPointF(indent, y + fm.ascent()), expandTabs(line));
        y += lineHeight;
    }
    printer.EndDoc();
    return 0;
}

}  // namespace oxl::liblist
