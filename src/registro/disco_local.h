#pragma once

#include <QString>
#include <QtGlobal>

// Makes the folder's own entries (files created, renamed or removed in it)
// reach the disk, so a power cut after this call finds them as they are.
// False when the folder could not be synced.
bool sincronizarPasta(const QString &pasta);

// Makes an open file's contents reach the disk (fsync; FlushFileBuffers on
// Windows). False when they could not be.
class QFileDevice;
bool sincronizarArquivo(QFileDevice &arquivo);

// Gives the file de the name para only if no file has that name, in one
// step (two processes racing for one name: one of them gets it). False
// with ocupado set when the name was taken, else with erro.
bool renomearSemSubstituir(const QString &de, const QString &para, bool &ocupado, QString &erro);

// A lock on a file that the system lets go of when its holder dies, a power
// cut included (the lock lives in the running system, never on the disk),
// so a lock found held belongs to a process running now. The file itself
// stays; only the lock says whether its owner lives.
class TravaArquivo
{
public:
    explicit TravaArquivo(QString caminho) : m_caminho(std::move(caminho)) {}
    ~TravaArquivo() { soltar(); }
    TravaArquivo(const TravaArquivo &) = delete;
    TravaArquivo &operator=(const TravaArquivo &) = delete;

    // Without waiting; true when held (now or already). criar: make the file
    // when it is missing (a missing file is never locked otherwise).
    bool tentar(bool criar = true);
    // Tries again for up to ms milliseconds.
    bool tentarPor(int ms);
    bool travada() const { return m_descritor != kNenhum; }
    // Removes the file while the lock is held (nobody else can be using it).
    void removerArquivo();
    void soltar();
    const QString &caminho() const { return m_caminho; }

private:
    static constexpr qintptr kNenhum = -1;
    QString m_caminho;
    qintptr m_descritor = kNenhum;
};
