/*
 * Turns an image file picked by the user into a Base64 PNG and passes it on as a toolbar command.
 * The dialog's result goes to `pictureChosen`, which has static helpers decode, size and redraw
 * the file, and signals only when they give back a string. The guarded dialog pointer is the one
 * piece of state; each failure ends in a log line.
 */
#include "ui/editor/picturechooser.h"

#include "core/log.h"
#include "ui/editor/logcategories.h"
#include "ui/editor/toolbarmessage.h"

#include <QBuffer>
#include <QFileDialog>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <cmath>

namespace tivra::ui::editor {

namespace {

// The resolution Qt gives a picture whose file does not name one.
bool hasOwnResolution(const QImage& image) {
    // A fresh image carries Qt's default resolution. A file naming that same value on both axes
    // cannot be told from one naming none, so its pixels count as points.
    const QImage plain(1, 1, QImage::Format_ARGB32);
    return image.dotsPerMeterX() != plain.dotsPerMeterX() || image.dotsPerMeterY() != plain.dotsPerMeterY();
}

} // namespace

PictureChooser::~PictureChooser() {
    // The dialog has no parent to delete it; the guarded pointer is null once it has closed and
    // deleted itself.
    if (m_dialog)
        m_dialog->deleteLater();
}

void PictureChooser::choose() {
    if (m_dialog)
        m_dialog->deleteLater();
    auto* dialog = new QFileDialog(nullptr, QStringLiteral("Select an image"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setFileMode(QFileDialog::ExistingFile);
    dialog->setOption(QFileDialog::ReadOnly); // no folder creation
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setNameFilter(
        QStringLiteral("Images (*.png *.jpg *.jpeg *.tif *.tiff *.gif *.bmp *.webp *.svg)"));
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    connect(dialog, &QFileDialog::finished, this, [this, dialog](int result) {
        const QStringList files = dialog->selectedFiles();
        // On cancel Qt may still list a path, such as the current folder, so the result code is
        // checked as well as the list.
        pictureChosen(result == QDialog::Accepted && !files.isEmpty() ? files.first() : QString());
    });
    m_dialog = dialog;
    dialog->open();
}

void PictureChooser::pictureChosen(const QString& path) {
    std::optional<QString> base64;
    if (!path.isEmpty()) {
        core::Log::line(lcEditor(), QStringLiteral("PictureChooser"), QStringLiteral("chosen file ") + path);
        base64 = pngBase64FromFile(path);
    }
    if (!base64) {
        core::Log::line(lcEditor(), QStringLiteral("There is not filepath"));
        return;
    }
    // The picture itself is note content: the log gets its size, not its data.
    core::Log::line(lcEditor(), QStringLiteral("Filepath: ====>>> %1 Base64 characters").arg(base64->size()));
    emit toolbarTapped({QStringLiteral("insertImage"), {{QStringLiteral("path"), *base64}}});
}

QSize PictureChooser::sizeInPoints(const QImage& image, bool hasResolution) {
    if (!hasResolution || image.dotsPerMeterX() <= 0 || image.dotsPerMeterY() <= 0)
        return image.size();
    const double inchesPerMeter = 39.37007874015748;
    // 600 pixels at 11811 dots per metre are 299.9994 dpi, so 600 * 72 / 299.9994 gives 144
    // points.
    const double width = image.width() * 72.0 / (image.dotsPerMeterX() / inchesPerMeter);
    const double height = image.height() * 72.0 / (image.dotsPerMeterY() / inchesPerMeter);
    // Files keep their resolution in whole pixels per metre, so 72 dpi reads as 72.009: a
    // hundredth of a point of tolerance keeps 33 points at 33 rather than 32.996.
    return QSize(int(std::floor(width + 0.01)), int(std::floor(height + 0.01)));
}

QSize PictureChooser::bitmapSize(const QImage& image, bool hasResolution) {
    const QSize points = sizeInPoints(image, hasResolution);
    // Each side may reach 4096 or the picture's own pixels, whichever is more. 100 x 50 pixels at
    // 1 dot per metre come to 283464 x 141732 points and are cut to 4096 x 2048.
    const QSize limit(qMax(maxEnlargedSide, image.width()), qMax(maxEnlargedSide, image.height()));
    if (points.width() <= limit.width() && points.height() <= limit.height())
        return points;
    // Keeping the shape can round the short side of a very thin picture to 0, so both sides are
    // held at 1 or more.
    return points.scaled(limit, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
}

std::optional<QString> PictureChooser::pngBase64FromFile(const QString& path) {
    QImageReader reader(path);
    // Must be set before the read: the orientation stored in the file is then applied, and the
    // sizes below are those of the upright picture.
    reader.setAutoTransform(true);
    const QImage picture = reader.read();
    if (picture.isNull()) {
        core::Log::line(lcEditor(), QStringLiteral("PictureChooser"),
                        QStringLiteral("unreadable picture: ") + reader.errorString());
        return std::nullopt;
    }
    const QSize size = bitmapSize(picture, hasOwnResolution(picture));
    QImage bitmap;
    // A side outside 1 to 32768 leaves the bitmap null, which ends in the same branch as a failed
    // allocation.
    if (size.width() > 0 && size.height() > 0 && size.width() <= 32768 && size.height() <= 32768)
        bitmap = QImage(size, QImage::Format_ARGB32);
    if (bitmap.isNull()) {
        core::Log::line(lcEditor(), QStringLiteral("Couldn't create bitmap representation"));
        return std::nullopt;
    }
    // A new QImage holds uninitialised memory, which would show through the picture's transparent
    // parts.
    bitmap.fill(Qt::transparent);
    {
        // The scope ends the painter before the bitmap is encoded.
        QPainter painter(&bitmap);
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        painter.setOpacity(1.0);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(QPoint(0, 0), size), picture);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    if (!writer.write(bitmap)) {
        core::Log::line(lcEditor(), QStringLiteral("Couldn't create PNG"));
        return std::nullopt;
    }
    return QString::fromLatin1(png.toBase64());
}

} // namespace tivra::ui::editor
