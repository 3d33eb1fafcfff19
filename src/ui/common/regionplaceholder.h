#pragma once

#include <QWidget>

class QLabel;

namespace tivra::ui::home {

/// Stands in for a region of the window that is not built yet: the region's background with
/// its name in muted text.
class RegionPlaceholder final : public QWidget {
    Q_OBJECT
public:
    /// A placeholder labelled `name`, filled with the colour called `background`.
    RegionPlaceholder(const QString& name, const QString& background, QWidget* parent = nullptr);

private:
    void applyTheme();

    QString m_background;
    QLabel* m_label;
};

} // namespace tivra::ui::home
