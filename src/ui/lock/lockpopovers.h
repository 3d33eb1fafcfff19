#pragma once

#include "ui/common/popover.h"

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

namespace tivra::ui::lock {

/// Keeps the three lock set-up popovers bound to their flags in both directions: the chooser
/// (`lockTypePopover`), the PIN set-up (`setPinScreenPopover`) and the pattern set-up
/// (`setPatternScreenPopover`), wherever the flag is raised from. Each opens centred on the window,
/// 0.9 of the screen's visible width by 0.8 of its height but never larger than the window (less a
/// margin), with a fresh screen inside; a click
/// outside or Escape closes it and lowers its flag; lowering the flag closes it.
class LockPopovers final : public QObject {
    Q_OBJECT
public:
    explicit LockPopovers(QWidget* owner);
    ~LockPopovers() override;

    /// The open popovers (null while closed).
    home::Popover* chooser() const { return m_chooser.popover; }
    home::Popover* pinSetup() const { return m_pinSetup.popover; }
    home::Popover* patternSetup() const { return m_patternSetup.popover; }

private:
    struct Binding {
        bool (*flag)();
        void (*setFlag)(bool);
        std::function<QWidget*()> makeScreen;
        QPointer<home::Popover> popover;
    };

    void update(Binding& binding);

    QWidget* m_owner;
    Binding m_chooser;
    Binding m_pinSetup;
    Binding m_patternSetup;
};

} // namespace tivra::ui::lock
