#pragma once

#include <QTemporaryDir>
#include <QtGlobal>

/// Points TIVRA_NOTE_HOME at a fresh temporary directory for the life of the fixture. Shared
/// managers read it on first use, so make the fixture before touching any of them.
class ProfileFixture {
public:
    ProfileFixture() { qputenv("TIVRA_NOTE_HOME", m_dir.path().toLocal8Bit()); }
    QString path() const { return m_dir.path(); }
    QString file(const QString& name) const { return m_dir.filePath(name); }

private:
    QTemporaryDir m_dir;
};
