#pragma once

#include "documento_impresso.h"
#include "layout.h"

#include <QLocale>
#include <QString>

// The kitchen ticket printed when an item is recorded: 72 mm roll paper,
// the table in large type, then the product and its quantity, and the
// waiter's note in bold under the product when there is one.
struct PedidoCozinha
{
    QString mesa; // the table's label as shown, e.g. "007"
    QString produto;
    double qtde = 0;
    QString observacao = {}; // empty: the ticket has no note line at all
};

// The table label went through the report engine's expression evaluator,
// which reads "007" as the number 7: a text made only of digits prints as
// its integer value, anything else as it stands.
QString valorDeExpressao(const QString &texto);

// Up to three decimals, trailing zeros dropped, the locale's decimal
// separator and no group separator: 2.5 -> "2,5", 1.0 -> "1", 1000 -> "1000".
QString textoDaQuantidade(double qtde, const QLocale &locale = QLocale());

// comObservacao: the item band has the note line under the product.
Layout layoutTicketCozinha(bool comObservacao = false);
DadosRelatorio dadosTicketCozinha(const PedidoCozinha &pedido, const QLocale &locale = QLocale());
DocumentoImpresso ticketCozinha(const PedidoCozinha &pedido, const QLocale &locale = QLocale());

// The ticket as a copy sent again after an attempt that may have printed:
// "REIMPRESSÃO" on a line of its own under the title, what was below moved
// down; anything else unchanged.
DocumentoImpresso comReimpressao(DocumentoImpresso documento);
