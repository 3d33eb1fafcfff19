#pragma once

#include <QWidget>

class QLabel;

namespace tivra::ui::home {

/// What the editor area shows while no note is selected: a picture and two texts in a centred
/// column, no larger than the main screen's visible frame.
class EmptyNoteView final : public QWidget {
    Q_OBJECT
public:
    /// The heading's two lines.
    static const QString headline;
    /// The smaller text under the heading.
    static const QString detail;

    explicit EmptyNoteView(QWidget* parent = nullptr);

private:
    void applyTheme();

    QLabel* m_picture;
    QLabel* m_headline;
    QLabel* m_detail;
};

} // namespace tivra::ui::home
