#pragma once
// What the list generator's tests share: library files written through the kernel into a temporary
// folder, a settings file that names it, a window-less host for the generation, and golden files.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include "liblist/engine/list_generator.h"

namespace oxl::liblist::test {

// One library object; a part's text is its third text (package, blank, fields separated by 0x80).
struct PartDef {
    QByteArray name;
    QByteArray thirdText;
    QList<QByteArray> symbols;  // one group per symbol
};
struct SymbolDef {
    QByteArray name;
    QByteArray properties;  // fields separated by 0x80
};

// Needs an open database (the objects pass through it and are removed again).
bool WritePartLibrary(const QString& path, const std::vector<PartDef>& parts);
bool WriteSymbolLibrary(const QString& path, const std::vector<SymbolDef>& symbols);

// Fields joined by the byte 0x80.
QByteArray Fields(std::initializer_list<const char*> values);

QByteArray ReadBytes(const QString& path);
void WriteBytes(const QString& path, const QByteArray& bytes);

// The list file with the folder replaced by "<LIB>", compared with tests/data/<name>; with
// OXL_UPDATE_GOLDEN=1 in the environment the golden file is written instead.
void ExpectGolden(const QByteArray& actual, const QString& folder, const char* name);

// The English texts, the captions and progress values remembered.
class EnglishHost : public ListHost {
public:
    QString message(const QString& english, const QString&) override { return english; }
    void yieldRun() override {
        ++yields;
        if (onYield) onYield();
    }
    void setRunCaption(const QString& t) override { captions << t; }
    void showProgress(int v) override { value = v; }
    void setProgress(int v) override { value = v; }
    int progress() const override { return value; }
    QStringList captions;
    int yields = 0;
    int value = 0;
    std::function<void()> onYield;
};

// A run of the generation into a list file: title, body, closing rule; the status of the first step that
// failed.
int RunList(ListHost& host, const ListRequest& request, const QString& listPath, bool& cancel);
// A request over every file of the kind's folder (all selected when selected is empty).
ListRequest RequestFor(int kind, const QString& folder, const QStringList& selected = {});

}  // namespace oxl::liblist::test
