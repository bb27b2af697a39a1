/*
 * Keeps a connection's socket descriptor and inode under a mutex, and on Linux shuts that socket
 * down from another thread only after checking that it is still the same socket. It also lists
 * this process's sockets whose peer is on a given port, by scanning /proc/self/fd. On other
 * platforms both report nothing, so callers fall back to their own way out.
 */
#include "socket_firebird.h"

#ifdef Q_OS_LINUX
#include <QDir>
#include <QStringList>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#endif

void SocketDaConexao::definir(int novoFd, quint64 novoInode)
{
    // definir and desligar take the same mutex, so a shutdown never sees a half-written descriptor
    // and inode pair.
    const std::lock_guard trava(mutex);
    fd = novoFd;
    inode = novoInode;
}

#ifdef Q_OS_LINUX

bool SocketDaConexao::desligar()
{
    const std::lock_guard trava(mutex);
    struct stat st {};
    // The same socket still: the descriptor may have been closed and reused.
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode) || quint64(st.st_ino) != inode)
        return false;
    ::shutdown(fd, SHUT_RDWR);
    return true;
}

QList<std::pair<int, quint64>> socketsParaPorta(int porta)
{
    QList<std::pair<int, quint64>> achados;
    // Each entry's name is an open descriptor number; names that do not parse, non-sockets and
    // sockets with no peer (listening or unconnected) are skipped.
    const QStringList fds = QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &nome : fds) {
        bool ok = false;
        const int fd = nome.toInt(&ok);
        struct stat st {};
        if (!ok || ::fstat(fd, &st) != 0 || !S_ISSOCK(st.st_mode))
            continue;
        sockaddr_storage par{};
        socklen_t tamanho = sizeof par;
        if (::getpeername(fd, reinterpret_cast<sockaddr *>(&par), &tamanho) != 0)
            continue;
        // IPv4 and IPv6 keep the port in different structures; any other family keeps -1 and never
        // matches.
        int portaPar = -1;
        if (par.ss_family == AF_INET)
            portaPar = ntohs(reinterpret_cast<const sockaddr_in *>(&par)->sin_port);
        else if (par.ss_family == AF_INET6)
            portaPar = ntohs(reinterpret_cast<const sockaddr_in6 *>(&par)->sin6_port);
        if (portaPar == porta)
            achados.append({fd, quint64(st.st_ino)});
    }
    return achados;
}

#else

bool SocketDaConexao::desligar() { return false; }

QList<std::pair<int, quint64>> socketsParaPorta(int) { return {}; }

#endif
