#pragma once

// A folder's immutable flag, set for a test and cleared when it ends: nothing may be made, renamed or removed in it,
// whatever its mode and the account (root included), and the system answers "Operation not permitted". A file system
// or an account that cannot set it (no CAP_LINUX_IMMUTABLE, tmpfs before Linux 6.0) leaves it unset.

#include <QFile>
#include <QString>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

class CartellaImmutabile {
public:
    explicit CartellaImmutabile(QString cartella) : cartella_(std::move(cartella)) { impostato_ = imposta(true); }
    ~CartellaImmutabile()
    {
        if (impostato_)
            imposta(false);
    }
    CartellaImmutabile(const CartellaImmutabile&) = delete;
    CartellaImmutabile& operator=(const CartellaImmutabile&) = delete;

    explicit operator bool() const { return impostato_; }

private:
    bool imposta(bool si) const
    {
        const int fd = ::open(QFile::encodeName(cartella_).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flag = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flag) == 0;
        if (ok) {
            flag = si ? flag | FS_IMMUTABLE_FL : flag & ~FS_IMMUTABLE_FL;
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flag) == 0;
        }
        ::close(fd);
        return ok;
    }

    QString cartella_;
    bool impostato_ = false;
};
