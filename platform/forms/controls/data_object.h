#pragma once
// Drag data as the windows' drag events see it: formats by number, a file list as format 15.
#include <QByteArray>
#include <QMimeData>
#include <QStringList>
#include <functional>

#include "oxl_forms_export.h"

namespace oxl::forms {

constexpr int FormatFiles = 15;  // a list of files (a file drop)

// The MIME type of a drag format number: 1 text, 15 a file list, a registered number its registered name.
OXL_FORMS_EXPORT QString mimeTypeOfDragFormat(int format);

class OXL_FORMS_EXPORT DataObject {
public:
    explicit DataObject(QMimeData& data) : data_(data) {}
    bool GetFormat(int format) const;  // 15: a list of files
    QStringList Files() const;         // local paths of a file drop
    QByteArray GetData(int format) const;
    void SetData(const QByteArray& bytes, int format);
    // Announces a format without data; the data are asked for when a target wants them.
    void SetFormat(int format) { SetData({}, format); }
    QMimeData& mimeData() { return data_; }

private:
    QMimeData& data_;
};

// Drag data whose contents are produced when a target asks for them (the list view's OLESetData).
class OXL_FORMS_EXPORT LazyMimeData : public QMimeData {
    Q_OBJECT
public:
    // Called with the asked format number the first time a target asks for data of that format.
    std::function<void(int format)> onRequest;

protected:
    QVariant retrieveData(const QString& mimeType, QMetaType type) const override;

private:
    mutable QStringList asked_;
};

}  // namespace oxl::forms
