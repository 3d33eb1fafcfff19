#pragma once

#include "ui/editor/toolbarmessage.h"

#include <QFileDialog>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <optional>

class QImage;

namespace tivra::ui::editor {

/// Lets the user pick a picture from disk and sends it to the editor as an embedded PNG: the
/// picture is redrawn at its size in points, encoded as PNG and then as Base64, and sent as
/// "insertImage" (`toolbarTapped`). Nothing is sent when the panel is cancelled or the picture cannot be
/// converted.
class PictureChooser final : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~PictureChooser() override;

    /// Opens the file panel on its own (not attached to a window); returns at once.
    void choose();
    /// The open panel, while one is shown.
    QFileDialog* dialog() const { return m_dialog; }

    /// Handles the panel's result: an empty path means no picture. Sends "insertImage" on success.
    void pictureChosen(const QString& path);
    /// The picture at `path` redrawn at its size in points, as Base64 PNG; no value on failure.
    static std::optional<QString> pngBase64FromFile(const QString& path);
    /// A picture's size in points, each side cut to a whole number: pixels at the picture's own
    /// resolution, 72 pixels per inch when the file names none.
    static QSize sizeInPoints(const QImage& image, bool hasResolution);
    /// The size the picture is redrawn at: its size in points, made smaller (keeping its shape)
    /// where a tiny resolution would blow a small picture up beyond `maxEnlargedSide` pixels and
    /// beyond its own pixels.
    static QSize bitmapSize(const QImage& image, bool hasResolution);
    /// The longest side a picture is enlarged to.
    static constexpr int maxEnlargedSide = 4096;

signals:
    /// "insertImage" with the picture.
    void toolbarTapped(const tivra::ui::editor::ToolbarMessage& message);

private:
    QPointer<QFileDialog> m_dialog;
};

} // namespace tivra::ui::editor
