#pragma once

#include "documento_impresso.h"
#include "layout.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

// The partial bill printed from the consumption review: 72 mm roll paper,
// "IMPRESSÃO PARCIAL" / "SEM VALOR FISCAL", the table's items grouped by
// order pad with a total per pad, and the table's current value at the foot.

struct ItemConta
{
    QString produto;
    double qtde = 0;
    double total = 0;
    std::optional<int> codVuvavir; // the item's order pad; none when the column is null
};

struct ContaParcial
{
    QString mesa;            // the table's label as shown, e.g. "007"
    QString valorTotalTexto; // the table's current value as the review shows it, e.g. "1.234,50"
    // In the order to print: a new pad group starts whenever the pad differs
    // from the previous item's.
    QList<ItemConta> itens;
};

Layout layoutContaParcial();
// Fields PRODUTO, QTDE (as textoDaQuantidade prints it), TOTAL (a number,
// printed without a format) and COD_VUVAVIR; variables NVuvavir (the table
// without leading zeros) and ValorTotal ("R$ " and the text given).
DadosRelatorio dadosContaParcial(const ContaParcial &conta, const QLocale &locale = QLocale());
// Laid out and ready for ServicoImpressao::imprimir; fast enough for the UI thread.
DocumentoImpresso contaParcial(const ContaParcial &conta, const QLocale &locale = QLocale());
