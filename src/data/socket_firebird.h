#pragma once

#include <QList>
#include <QtGlobal>
#include <mutex>
#include <utility>

// The socket of a Firebird attachment, for the thread that gives up its
// call: shut down, never closed. Closed from that thread, its number could
// be taken by whatever the program opens next while the worker still polls
// it; the client library closes it on the worker's own thread when it
// detaches.
struct SocketDaConexao
{
    std::mutex mutex;
    int fd = -1;
    quint64 inode = 0;

    void definir(int novoFd, quint64 novoInode);
    // False when there is no socket known to shut down (or the platform
    // cannot tell it apart): the caller gives the call up its own way.
    bool desligar();
};

// This process's TCP sockets whose peer is on porta, as descriptor and
// inode. Empty where the platform cannot list them (only Linux can).
QList<std::pair<int, quint64>> socketsParaPorta(int porta);
