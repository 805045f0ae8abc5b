#pragma once

#include <QFile>
#include <QString>

#include <sys/mount.h>
#include <unistd.h>

namespace mx::test {

// While it lives, `folder` cannot be written, as on a write-protected medium: a read-only
// bind mount over it when the test runs as root (root ignores permissions), its write
// permissions taken away otherwise. ok() is false when neither works here.
class ReadOnlyFolder {
public:
    explicit ReadOnlyFolder(const QString &folder) : m_path(QFile::encodeName(folder))
    {
        if (::geteuid() == 0) {
            m_mounted = ::mount(m_path.constData(), m_path.constData(), nullptr, MS_BIND, nullptr) == 0;
            if (m_mounted)
                m_ok = ::mount(nullptr, m_path.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
        } else {
            m_permissions = QFile::permissions(folder);
            m_ok = QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        }
    }
    ~ReadOnlyFolder()
    {
        if (m_mounted)
            ::umount2(m_path.constData(), MNT_DETACH);
        else if (m_ok)
            QFile::setPermissions(QFile::decodeName(m_path), m_permissions);
    }
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;
    bool ok() const { return m_ok; }

private:
    QByteArray m_path;
    bool m_mounted = false;
    bool m_ok = false;
    QFileDevice::Permissions m_permissions;
};

} // namespace mx::test
