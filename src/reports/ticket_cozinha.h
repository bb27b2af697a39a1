#pragma once

#include "documento_impresso.h"
#include "layout.h"

#include <QLocale>
#include <QString>

// The kitchen ticket printed when an item is recorded: 72 mm roll paper,
// the table in large type, then the product and its quantity.
struct PedidoCozinha
{
    QString mesa; // the table's label as shown, e.g. "007"
    QString produto;
    double qtde = 0;
};

// The table label went through the report engine's expression evaluator,
// which reads "007" as the number 7: a text made only of digits prints as
// its integer value, anything else as it stands.
QString valorDeExpressao(const QString &texto);

// Up to three decimals, trailing zeros dropped, the locale's decimal
// separator and no group separator: 2.5 -> "2,5", 1.0 -> "1", 1000 -> "1000".
QString textoDaQuantidade(double qtde, const QLocale &locale = QLocale());

Layout layoutTicketCozinha();
DadosRelatorio dadosTicketCozinha(const PedidoCozinha &pedido, const QLocale &locale = QLocale());
DocumentoImpresso ticketCozinha(const PedidoCozinha &pedido, const QLocale &locale = QLocale());

// The ticket as a copy sent again after an attempt that may have printed:
// "REIMPRESSÃO" on a line of its own under the title, what was below moved
// down; anything else unchanged.
DocumentoImpresso comReimpressao(DocumentoImpresso documento);
