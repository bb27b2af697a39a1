/*
 * Platform wrappers for durability and exclusive naming. They sync a folder's entries or a file's
 * contents, give a file a name only if that name is free, and take a non-blocking lock held
 * through an open handle stored in TravaArquivo. Each has a Windows branch and a Unix branch. The
 * sync functions also have a fallback that reports success. In TravaArquivo, tentar opens and
 * locks, soltar closes, and the lock ends with the close.
 */
#include "disco_local.h"

#include <QDir>
#include <QFile>
#include <QFileDevice>
#include <QThread>

#include <chrono>

#if defined(Q_OS_WIN)
#include <qt_windows.h>
#include <io.h>
#elif defined(Q_OS_UNIX)
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#endif

bool sincronizarPasta(const QString &pasta)
{
#if defined(Q_OS_WIN)
    // NTFS writes a folder's entries through its journal; flushing the
    // folder's handle asks for them now.
    const HANDLE h = ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(pasta).utf16()),
                                   GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                   OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    const bool ok = ::FlushFileBuffers(h) != 0;
    ::CloseHandle(h);
    return ok;
#elif defined(Q_OS_UNIX)
    // O_DIRECTORY makes the open fail when the path is not a folder.
    const int fd = ::open(QFile::encodeName(pasta).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int r;
    // The call is retried only when a signal interrupts it (EINTR); any other error gives false.
    do {
        r = ::fsync(fd);
    } while (r != 0 && errno == EINTR);
    ::close(fd);
    return r == 0;
#else
    Q_UNUSED(pasta);
    return true; // no way to ask on this system: the file system's own order
#endif
}

bool sincronizarArquivo(QFileDevice &arquivo)
{
    // The flush moves QFile's own buffer to the system first; without it those bytes would miss
    // the sync.
    if (!arquivo.flush())
        return false;
#if defined(Q_OS_WIN)
    // handle() is a C runtime descriptor, so it is converted to the system handle that
    // FlushFileBuffers needs.
    const HANDLE h = reinterpret_cast<HANDLE>(::_get_osfhandle(arquivo.handle()));
    return h != INVALID_HANDLE_VALUE && ::FlushFileBuffers(h) != 0;
#elif defined(Q_OS_UNIX)
    int r;
    do {
        r = ::fsync(arquivo.handle());
    } while (r != 0 && errno == EINTR);
    return r == 0;
#else
    return true;
#endif
}

bool renomearSemSubstituir(const QString &de, const QString &para, bool &ocupado, QString &erro)
{
    ocupado = false;
#if defined(Q_OS_WIN)
    // Without MOVEFILE_REPLACE_EXISTING the move fails on a name in use.
    if (::MoveFileExW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(de).utf16()),
                      reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(para).utf16()), MOVEFILE_WRITE_THROUGH))
        return true;
    // ocupado separates "name taken" from every other failure, which erro describes.
    const DWORD codigo = ::GetLastError();
    ocupado = codigo == ERROR_ALREADY_EXISTS || codigo == ERROR_FILE_EXISTS;
    erro = qt_error_string(static_cast<int>(codigo));
    return false;
#else
    // A hard link takes the name atomically and fails when it is taken
    // (rename would replace the file there).
    if (::link(QFile::encodeName(de).constData(), QFile::encodeName(para).constData()) == 0) {
        ::unlink(QFile::encodeName(de).constData());
        return true;
    }
    // errno is read right after the failed link, before another call can change it.
    ocupado = errno == EEXIST;
    erro = QString::fromLocal8Bit(std::strerror(errno));
    return false;
#endif
}

bool TravaArquivo::tentar(bool criar)
{
    if (travada())
        return true;
#if defined(Q_OS_WIN)
    const HANDLE h = ::CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(m_caminho).utf16()),
                                   GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                   nullptr, criar ? OPEN_ALWAYS : OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    // A zeroed OVERLAPPED means the lock covers one byte at offset 0.
    OVERLAPPED inicio{};
    // With LOCKFILE_FAIL_IMMEDIATELY, a lock held elsewhere returns false at once and the handle
    // is closed.
    if (!::LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &inicio)) {
        ::CloseHandle(h);
        return false;
    }
    m_descritor = reinterpret_cast<qintptr>(h);
    return true;
#else
    // With criar false, a missing file makes open fail, so tentar returns false.
    const int fd = ::open(QFile::encodeName(m_caminho).constData(), O_RDWR | O_CLOEXEC | (criar ? O_CREAT : 0), 0666);
    if (fd < 0)
        return false;
    int r;
    do {
        // LOCK_NB makes a lock held elsewhere fail at once; only EINTR is retried.
        r = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (r != 0 && errno == EINTR);
    if (r != 0) {
        ::close(fd);
        return false;
    }
    m_descritor = fd;
    return true;
#endif
}

bool TravaArquivo::tentarPor(int ms)
{
    const auto limite = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    // The loop retries every 2 ms. A limit of 0 ms or less still makes exactly one try.
    while (!tentar()) {
        if (std::chrono::steady_clock::now() >= limite)
            return false;
        QThread::msleep(2);
    }
    return true;
}

void TravaArquivo::removerArquivo()
{
    // Acts only while the lock is held; otherwise it does nothing.
    if (travada())
        QFile::remove(m_caminho);
}

void TravaArquivo::soltar()
{
    if (!travada())
        return;
#if defined(Q_OS_WIN)
    ::CloseHandle(reinterpret_cast<HANDLE>(m_descritor)); // the lock goes with the handle
#else
    ::close(static_cast<int>(m_descritor)); // the lock goes with the descriptor
#endif
    // Resetting the handle makes travada false, so a second soltar or the destructor does nothing.
    m_descritor = kNenhum;
}
