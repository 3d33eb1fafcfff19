#pragma once

#include <QUrl>

namespace tivra::ui::editor {

/// Opens links from notes in the default browser or mail program.
class LinkOpener final {
public:
    /// True for the schemes a note's link may open: http, https and mailto.
    static bool isOpenable(const QUrl& url);
    /// Opens `url` when it is openable; returns whether it was handed on.
    static bool open(const QUrl& url);
};

} // namespace tivra::ui::editor
