#pragma once

#include "dialogo_toque.h"
#include "funcionarios_store.h"

class BotaoGlow;
class Loja;
class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class TecladoToque;
struct ValoresCompartilhados;

// Table opening: asks for the attendant of a number about to be opened.
// Enter in the code field pads it to six digits and looks it up (the name
// shows, nothing is confirmed yet); "Confirmar" looks the field up as typed
// and, when found, sets valores.confirmado, cod_funci (the code as stored)
// and nome_funci and closes. The back button, Esc and "Cancelar" close and
// leave the values as they were. Writes nothing to the database.
class Tfrmmesa_abertura : public DialogoToque
{
    Q_OBJECT

public:
    static inline const QString kTitulo = QStringLiteral("Abertura de Mesa/Vuvavir");

    Tfrmmesa_abertura(Loja &loja, ValoresCompartilhados &valores, const QString &numero, QWidget *parent = nullptr);

    void Edit1KeyPress();       // Enter in the code field
    void bt_confirmarClick();

    QLabel *lb_mesa = nullptr;
    QLineEdit *Edit1 = nullptr;
    QLineEdit *Edit2 = nullptr;
    BotaoGlow *bt_confirmar = nullptr;
    TecladoToque *teclado = nullptr;
    QListWidget *lista_atendentes = nullptr; // hidden
    QMenu *PopupMenu1 = nullptr;
    QAction *Cancelar1 = nullptr;

protected:
    bool eventFilter(QObject *alvo, QEvent *evento) override;
    void showEvent(QShowEvent *evento) override;
    void contextMenuEvent(QContextMenuEvent *evento) override;

private:
    // The staff member of the code typed, into the shared values; false
    // (said, the fields cleared) when there is none.
    bool tomarAtendente();
    Loja &m_loja;
    ValoresCompartilhados &m_valores;
    bool m_listaCarregada = false;
};
