#pragma once
// One path layer: stored paths may carry backslashes, drive letters and any letter case.
#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include "oxl_compat_export.h"

namespace oxl::compat::paths {

// "\" -> "/", a leading drive "X:" -> the drive's root, a leading "\" without a drive -> drive C:'s root;
// case kept.
OXL_COMPAT_EXPORT QString fromStored(const QString& text);
// $OXLEN_DRIVE_<letter>, else the user's home folder.
OXL_COMPAT_EXPORT QString driveRoot(QChar letter);
// Exactly one "/" between.
OXL_COMPAT_EXPORT QString join(const QString& folder, const QString& name);
OXL_COMPAT_EXPORT QString withoutTrailingSeparator(const QString& path);
// The one spelling of a path however it was typed: "." and ".." components and doubled or trailing "/"
// taken out lexically (links are not followed); "" stays "".
OXL_COMPAT_EXPORT QString cleaned(const QString& path);
OXL_COMPAT_EXPORT QString fileName(const QString& path);
OXL_COMPAT_EXPORT QString folderOf(const QString& path);
OXL_COMPAT_EXPORT QString baseName(const QString& path);
OXL_COMPAT_EXPORT QString extension(const QString& path);
// ".OPB" matches ".opb".
OXL_COMPAT_EXPORT bool hasExtension(const QString& path, QStringView ext);
// Case-insensitive comparison of names.
OXL_COMPAT_EXPORT bool sameName(const QString& a, const QString& b);
// The existing entry, exact spelling first; "" if none.
OXL_COMPAT_EXPORT QString findNoCase(const QString& folder, const QString& name);
// `relative` against `base` (an absolute `relative` stands alone); each component that does not exist as
// written is looked up with findNoCase; components that cannot be found keep their spelling.
OXL_COMPAT_EXPORT QString resolveNoCase(const QString& base, const QString& relative);
// fromStored, then, when the result does not exist, resolveNoCase component by component.
OXL_COMPAT_EXPORT QString resolvePathNoCase(const QString& text);
// Exists, is a folder, can be entered; reason: "Path not found", "File name too long" or "Permission denied".
OXL_COMPAT_EXPORT bool isUsableFolder(const QString& path, QString* reason = nullptr);
// The system refuses the path's name or one of its components as too long: it names no file at all.
OXL_COMPAT_EXPORT bool isNameTooLong(const QString& path);
// Not empty, no "/", "\", NUL, not "." or "..".
OXL_COMPAT_EXPORT bool isSafeComponent(const QString& name);
// Why the text is no plain name ("" when it is one): a name taken from a file or typed by the user that is
// to become a file name never holds "/", "\\", "..", a control character (a line break, a tab) or a leading
// drive "X:". The empty text is plain: callers give it their own default.
OXL_COMPAT_EXPORT QString plainNameRefusal(QStringView name);
OXL_COMPAT_EXPORT bool isInside(const QString& folder, const QString& path);
// "*.SBC;*.sbc", case-insensitive, sorted.
OXL_COMPAT_EXPORT QStringList listFiles(const QString& folder, const QString& patterns);
OXL_COMPAT_EXPORT QStringList listFolders(const QString& folder);

}  // namespace oxl::compat::paths
