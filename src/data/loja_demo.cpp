/*
 * Builds the two demo SQLite databases, the point-of-sale one and the store one, from one fixed
 * menu, and only when a file is not there yet. Each product gets its code from its place in
 * kCardapio, counting from 1. Both seeding functions walk the menu in the same order, so code N in
 * the point-of-sale stock and code N in the store's catalogue name the same dish. criarBase fills
 * a temporary file inside one transaction and renames it only after the commit. garantirLojaDemo
 * creates the folders first, then the point-of-sale base, then the store base.
 */
#include "loja_demo.h"

#include "conexao.h"
#include "consulta.h"
#include "conversoes.h"
#include "erros.h"
#include "esquema.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QTime>

namespace {

// One menu entry. The same entry feeds the store's catalogue row, the point-of-sale stock row and
// the prices of the open tables' items.
struct ProdutoDemo
{
    const char *nome;
    // Unit as written into c000025.unidade ("UN", "LT", "KG" or "DZ"). It is read with fromLatin1,
    // so it must stay plain ASCII.
    const char *unidade;
    double preco;
    // True makes seedPdv write IMP_ALVO "1" for this product, which is the kitchen's printer
    // target; false writes "0".
    bool cozinha;
};

// A bar and restaurant menu; products sold by weight use "KG".
const ProdutoDemo kCardapio[] = {
    {"CERVEJA BRAHMA 600ML", "UN", 12.90, false}, {"CERVEJA SKOL 600ML", "UN", 11.90, false},
    {"CERVEJA ANTARCTICA ORIGINAL 600ML", "UN", 14.90, false}, {"CERVEJA HEINEKEN LONG NECK", "UN", 11.50, false},
    {"CERVEJA STELLA ARTOIS LONG NECK", "UN", 10.90, false}, {"CERVEJA BOHEMIA 600ML", "UN", 13.50, false},
    {"CERVEJA SKOL LATA 350ML", "UN", 6.50, false}, {"CERVEJA BRAHMA LATA 350ML", "UN", 6.50, false},
    {"CERVEJA CORONA LONG NECK", "UN", 12.00, false}, {"CERVEJA EISENBAHN PILSEN", "UN", 11.00, false},
    {"CERVEJA BADEN BADEN IPA", "UN", 19.90, false}, {"CERVEJA SEM ALCOOL BRAHMA 0,0", "UN", 8.90, false},
    {"CHOPP BRAHMA 300ML", "UN", 9.90, false}, {"CHOPP BRAHMA 500ML", "UN", 14.90, false},
    {"CHOPP DE VINHO 300ML", "UN", 11.90, false}, {"CHOPP TORRE 3 LITROS", "LT", 89.90, false},
    {"CHOPP POR LITRO", "LT", 32.00, false}, {"CAIPIRINHA DE LIMÃO", "UN", 18.00, false},
    {"CAIPIRINHA DE MARACUJÁ", "UN", 19.00, false}, {"CAIPIRINHA DE MORANGO", "UN", 20.00, false},
    {"CAIPIROSKA DE LIMÃO", "UN", 22.00, false}, {"CAIPIROSKA DE KIWI", "UN", 24.00, false},
    {"CAIPISSAQUÊ DE LICHIA", "UN", 26.00, false}, {"BATIDA DE COCO", "UN", 18.00, false},
    {"BATIDA DE AMENDOIM", "UN", 18.00, false}, {"DOSE CACHAÇA YPIÓCA", "UN", 7.00, false},
    {"DOSE CACHAÇA SALINAS", "UN", 12.00, false}, {"DOSE CACHAÇA SELETA", "UN", 11.00, false},
    {"DOSE WHISKY RED LABEL", "UN", 22.00, false}, {"DOSE WHISKY BLACK LABEL", "UN", 35.00, false},
    {"DOSE VODKA SMIRNOFF", "UN", 15.00, false}, {"DOSE GIN TANQUERAY", "UN", 24.00, false},
    {"GIN TÔNICA", "UN", 32.00, false}, {"APEROL SPRITZ", "UN", 34.00, false},
    {"MOJITO", "UN", 28.00, false}, {"PIÑA COLADA", "UN", 29.00, false},
    {"CUBA LIBRE", "UN", 24.00, false}, {"SEX ON THE BEACH", "UN", 30.00, false},
    {"VINHO TINTO TAÇA", "UN", 22.00, false}, {"VINHO BRANCO TAÇA", "UN", 22.00, false},
    {"VINHO TINTO CASILLERO DEL DIABLO", "UN", 119.00, false}, {"ESPUMANTE SALTON BRUT", "UN", 79.00, false},
    {"SANGRIA JARRA 1 LITRO", "LT", 59.00, false}, {"REFRIGERANTE COCA-COLA LATA", "UN", 6.00, false},
    {"REFRIGERANTE COCA-COLA ZERO LATA", "UN", 6.00, false}, {"REFRIGERANTE GUARANÁ ANTARCTICA LATA", "UN", 6.00, false},
    {"REFRIGERANTE FANTA LARANJA LATA", "UN", 6.00, false}, {"REFRIGERANTE SPRITE LATA", "UN", 6.00, false},
    {"REFRIGERANTE COCA-COLA 600ML", "UN", 8.50, false}, {"REFRIGERANTE COCA-COLA 2 LITROS", "UN", 14.00, false},
    {"GUARANÁ JESUS LATA", "UN", 6.50, false}, {"ÁGUA MINERAL SEM GÁS 500ML", "UN", 4.00, false},
    {"ÁGUA MINERAL COM GÁS 500ML", "UN", 4.50, false}, {"ÁGUA TÔNICA SCHWEPPES", "UN", 6.50, false},
    {"ÁGUA DE COCO COPO", "UN", 8.00, false}, {"H2OH LIMÃO", "UN", 7.00, false},
    {"SUCO DE LARANJA 500ML", "UN", 11.00, false}, {"SUCO DE ABACAXI COM HORTELÃ", "UN", 12.00, false},
    {"SUCO DE MARACUJÁ", "UN", 11.00, false}, {"SUCO DE ACEROLA", "UN", 10.00, false},
    {"SUCO DE CAJU", "UN", 10.00, false}, {"SUCO DE GOIABA", "UN", 10.00, false},
    {"SUCO DE MANGA", "UN", 11.00, false}, {"SUCO DE UVA INTEGRAL", "UN", 12.00, false},
    {"LIMONADA SUÍÇA", "UN", 12.00, false}, {"VITAMINA DE BANANA", "UN", 12.00, false},
    {"CAFÉ EXPRESSO", "UN", 6.00, false}, {"CAFÉ EXPRESSO DUPLO", "UN", 9.00, false},
    {"CAFÉ COM LEITE", "UN", 7.50, false}, {"CAPUCCINO", "UN", 11.00, false},
    {"CHÁ GELADO DE PÊSSEGO", "UN", 8.00, false}, {"CHOCOLATE QUENTE", "UN", 12.00, false},
    {"PÃO D'ÁGUA", "UN", 1.20, true}, {"PÃO DE QUEIJO PORÇÃO", "UN", 16.00, true},
    {"PÃO FRANCÊS", "KG", 16.90, true}, {"PASTEL DE CARNE", "UN", 9.00, true},
    {"PASTEL DE QUEIJO", "UN", 9.00, true}, {"PASTEL DE PALMITO", "UN", 10.00, true},
    {"PASTEL DE CAMARÃO", "UN", 13.00, true}, {"PASTELZINHO SORTIDO", "DZ", 36.00, true},
    {"COXINHA DE FRANGO", "UN", 8.00, true}, {"MINI COXINHA", "DZ", 30.00, true},
    {"KIBE FRITO", "UN", 8.00, true}, {"BOLINHO DE BACALHAU", "DZ", 62.00, true},
    {"BOLINHO DE MANDIOCA COM CARNE SECA", "DZ", 48.00, true}, {"BOLINHO DE FEIJOADA", "DZ", 46.00, true},
    {"CROQUETE DE CARNE", "DZ", 40.00, true}, {"EMPADA DE PALMITO", "UN", 9.50, true},
    {"ESFIHA DE CARNE", "UN", 7.00, true}, {"ESFIHA DE QUEIJO", "UN", 7.00, true},
    {"PORÇÃO DE BATATA FRITA", "UN", 32.00, true}, {"PORÇÃO DE BATATA COM CHEDDAR E BACON", "UN", 42.00, true},
    {"PORÇÃO DE MANDIOCA FRITA", "UN", 30.00, true}, {"PORÇÃO DE POLENTA FRITA", "UN", 28.00, true},
    {"PORÇÃO DE CALABRESA ACEBOLADA", "UN", 39.00, true}, {"PORÇÃO DE FRANGO A PASSARINHO", "UN", 45.00, true},
    {"PORÇÃO DE ISCA DE PEIXE", "UN", 58.00, true}, {"PORÇÃO DE CAMARÃO ALHO E ÓLEO", "UN", 79.00, true},
    {"PORÇÃO DE LULA À DORÉ", "UN", 69.00, true}, {"PORÇÃO DE TORRESMO", "UN", 36.00, true},
    {"PORÇÃO DE QUEIJO COALHO", "UN", 38.00, true}, {"PORÇÃO DE ANÉIS DE CEBOLA", "UN", 29.00, true},
    {"PORÇÃO DE AZEITONAS", "UN", 18.00, true}, {"PORÇÃO DE AMENDOIM", "UN", 12.00, true},
    {"TÁBUA DE FRIOS", "UN", 74.00, true}, {"CARNE DE SOL COM MANDIOCA", "UN", 89.00, true},
    {"PICANHA NA CHAPA", "KG", 149.90, true}, {"FRALDINHA NA BRASA", "KG", 119.90, true},
    {"LINGUIÇA TOSCANA", "KG", 59.90, true}, {"COSTELA NO BAFO", "KG", 99.90, true},
    {"CAMARÃO CINZA", "KG", 129.90, true}, {"BUFFET POR QUILO", "KG", 79.90, true},
    {"QUEIJO COALHO PEÇA", "KG", 64.90, true}, {"FEIJOADA COMPLETA", "UN", 69.00, true},
    {"FEIJOADA INDIVIDUAL", "UN", 42.00, true}, {"MOQUECA DE PEIXE", "UN", 119.00, true},
    {"MOQUECA DE CAMARÃO", "UN", 139.00, true}, {"BOBÓ DE CAMARÃO", "UN", 129.00, true},
    {"BAIÃO DE DOIS", "UN", 49.00, true}, {"ESCONDIDINHO DE CARNE SECA", "UN", 52.00, true},
    {"PARMEGIANA DE FILÉ", "UN", 79.00, true}, {"PARMEGIANA DE FRANGO", "UN", 62.00, true},
    {"FILÉ À OSWALDO ARANHA", "UN", 86.00, true}, {"PICADINHO CARIOCA", "UN", 58.00, true},
    {"STROGONOFF DE CARNE", "UN", 56.00, true}, {"STROGONOFF DE FRANGO", "UN", 48.00, true},
    {"GALINHADA", "UN", 46.00, true}, {"FRANGO GRELHADO COM LEGUMES", "UN", 44.00, true},
    {"TILÁPIA GRELHADA", "UN", 54.00, true}, {"SALMÃO GRELHADO", "UN", 89.00, true},
    {"RISOTO DE CAMARÃO", "UN", 84.00, true}, {"RISOTO DE COGUMELOS", "UN", 62.00, true},
    {"ESPAGUETE À BOLONHESA", "UN", 46.00, true}, {"LASANHA À BOLONHESA", "UN", 52.00, true},
    {"PRATO FEITO DO DIA", "UN", 29.90, true}, {"ARROZ BRANCO PORÇÃO", "UN", 14.00, true},
    {"FEIJÃO TROPEIRO", "UN", 22.00, true}, {"FAROFA DE BACON", "UN", 16.00, true},
    {"VINAGRETE", "UN", 10.00, true}, {"SALADA VERDE", "UN", 24.00, true},
    {"SALADA CAESAR", "UN", 36.00, true}, {"SALADA DE PALMITO", "UN", 34.00, true},
    {"X-BURGUER", "UN", 28.00, true}, {"X-SALADA", "UN", 30.00, true},
    {"X-BACON", "UN", 34.00, true}, {"X-TUDO", "UN", 42.00, true},
    {"MISTO QUENTE", "UN", 16.00, true}, {"BAURU", "UN", 24.00, true},
    {"SANDUÍCHE DE PERNIL", "UN", 32.00, true}, {"BEIRUTE DE FILÉ", "UN", 48.00, true},
    {"CACHORRO-QUENTE", "UN", 18.00, true}, {"PIZZA BROTO MUSSARELA", "UN", 34.00, true},
    {"PIZZA CALABRESA GRANDE", "UN", 62.00, true}, {"PIZZA PORTUGUESA GRANDE", "UN", 68.00, true},
    {"PIZZA MARGUERITA GRANDE", "UN", 64.00, true}, {"PIZZA FRANGO COM CATUPIRY", "UN", 69.00, true},
    {"PUDIM DE LEITE", "UN", 16.00, true}, {"MOUSSE DE MARACUJÁ", "UN", 15.00, true},
    {"PETIT GÂTEAU", "UN", 29.00, true}, {"BRIGADEIRO", "UN", 5.00, false},
    {"BRIGADEIRO GOURMET", "DZ", 48.00, false}, {"QUINDIM", "UN", 9.00, false},
    {"PAVÊ DE CHOCOLATE", "UN", 17.00, true}, {"AÇAÍ NA TIGELA 500ML", "UN", 26.00, true},
    {"SORVETE 2 BOLAS", "UN", 14.00, false}, {"BANANA SPLIT", "UN", 28.00, true},
    {"ROMEU E JULIETA", "UN", 14.00, false}, {"CARTOLA", "UN", 22.00, true},
    {"OVOS DE CODORNA", "DZ", 12.00, false}, {"COUVERT ARTÍSTICO", "UN", 15.00, false},
};

// Product and staff codes: six characters with leading zeros.
QString codigo6(int numero)
{
    return zerarcodigo(QString::number(numero), 6);
}

QString ean13(int sequencia)
{
    // 789 (Brazil), a company prefix and the item, then the check digit.
    QString digitos = QStringLiteral("7891234%1").arg(sequencia, 5, 10, QLatin1Char('0'));
    // Standard EAN-13 check digit over the 12 digits, weighted 1,3,1,3… from the left. For
    // sequencia 1 the digits are 789123400001, the weighted sum is 61, and the check digit is
    // (10-1)%10 = 9.
    int soma = 0;
    for (int i = 0; i < 12; ++i)
        soma += digitos.at(i).digitValue() * (i % 2 == 0 ? 1 : 3);
    // The outer % 10 turns a sum ending in 0 into a check digit of 0 rather than 10. This keeps
    // the code at 13 characters.
    return digitos + QString::number((10 - soma % 10) % 10);
}

// Fills the point-of-sale base with one parametros row, one estoque row per menu entry and two adm
// rows.
void seedPdv(ConexaoBanco &c, const LojaDemo &demo)
{
    (Consulta(c, QStringLiteral("insert into parametros (BANCO_HOST, BANCO_CAMINHO_BASE, QT_MESA, HABILITA_IMP_COZ, "
                                "IMPRESSORA_COZINHA_PORTA) values (?, ?, ?, ?, ?)"))
     << QStringLiteral("localhost") << demo.arquivoLoja() << 40 << 0 << demo.impressoraCozinha())
        .executar();
    // Starts at 1 and advances in menu order, exactly as seedLoja does. Because of that, the stock
    // row "000005" carries the printer target of the store's product "000005".
    int codigo = 1;
    for (const ProdutoDemo &p : kCardapio) {
        (Consulta(c, QStringLiteral("insert into estoque (codigo, IMP_ALVO) values (?, ?)"))
         << codigo6(codigo++) << (p.cozinha ? QStringLiteral("1") : QStringLiteral("0")))
            .executar();
    }
    // Two separate statements each insert one adm row with the values exactly as given.
    Consulta adm(c, QStringLiteral("insert into adm (codigo, nome, info2, info3) values (?, ?, ?, ?)"));
    (adm << 1 << QStringLiteral("SUPERVISOR") << 1234 << 4).executar();
    Consulta caixa(c, QStringLiteral("insert into adm (codigo, nome, info2, info3) values (?, ?, ?, ?)"));
    (caixa << 2 << QStringLiteral("CAIXA") << 1111 << 1).executar();
}

// Fills the store base with the catalogue, six attendants plus one non-seller, and a set of open
// numbers with their items.
void seedLoja(ConexaoBanco &c)
{
    // Menu position N becomes product code codigo6(N) and barcode ean13(N). This is the numbering
    // that the items below rely on.
    int codigo = 1;
    for (const ProdutoDemo &p : kCardapio) {
        (Consulta(c, QStringLiteral("insert into c000025 (codigo, codbarra, produto, unidade, precovenda) values (?, ?, ?, ?, ?)"))
         << codigo6(codigo) << ean13(codigo) << QString::fromUtf8(p.nome)
         << QString::fromLatin1(p.unidade) << p.preco)
            .executar();
        ++codigo;
    }
    // These names get staff codes 000001 to 000006 in this order, all with f_vendedor 1. The pair
    // values in abertas point into this numbering.
    const char *garcons[] = {"ANA PAULA", "CARLOS EDUARDO", "JOÃO PEDRO", "MARIA CLARA", "RAFAEL SOUZA", "FERNANDA LIMA"};
    int n = 1;
    for (const char *nome : garcons) {
        (Consulta(c, QStringLiteral("insert into c000008 (codigo, nome, f_vendedor) values (?, ?, 1)"))
         << codigo6(n++) << QString::fromUtf8(nome))
            .executar();
    }
    (Consulta(c, QStringLiteral("insert into c000008 (codigo, nome, f_vendedor) values (?, ?, 0)"))
     << QStringLiteral("000010") << QStringLiteral("BEATRIZ (CAIXA)"))
        .executar();

    // mesa is the number, produto is the 1-based menu position, and cancelado 1 stores the row as
    // already cancelled (for example {7, 66, 1, 1}).
    struct Item { int mesa; int produto; double qtde; int cancelado; };
    // Each pair is {number, attendant code}, e.g. {12, 3} opens number 12 for staff code 000003.
    const int abertas[][2] = {{3, 1}, {7, 2}, {12, 3}, {18, 4}, {25, 5}, {33, 6}, {118, 2}, {121, 5}};
    const Item itens[] = {
        {3, 1, 2, 0},   {3, 95, 1, 0},  {7, 13, 4, 0},  {7, 101, 1, 0}, {7, 18, 2, 0}, {7, 66, 1, 1},
        {12, 121, 2, 0}, {12, 56, 2, 0}, {18, 109, 0.85, 0}, {18, 44, 3, 0}, {25, 147, 1, 0},
        {118, 7, 6, 0}, {118, 91, 1, 0}, {121, 14, 2, 0},
    };
    // Every number is opened today. Reseeding only happens when the file is missing, so an
    // existing demo keeps the date of the day it was built.
    const QDate hoje = QDate::currentDate();
    // Opening times step 6 minutes apart: 19:05:09, 19:11:09 and so on, up to 19:47:09 for the
    // eighth number. This keeps the minute below 60.
    int minuto = 0;
    for (const auto &[mesa, garcom] : abertas) {
        (Consulta(c, QStringLiteral("insert into r000001 (codigo, data, hora, cod_funcionario) values (?, ?, ?, ?)"))
         << mesa << hoje << QTime(19, 5 + minuto, 9).toString(QStringLiteral("HH:mm:ss"))
         << codigo6(garcom))
            .executar();
        minuto += 6;
    }
    for (const Item &i : itens) {
        // produto is 1-based, so it is shifted to index the menu array. Unit price and name come
        // from the menu, and total is qtde × price, e.g. {3, 1, 2, 0} gives 2 × 12.90 = 25.80.
        const ProdutoDemo &p = kCardapio[i.produto - 1];
        (Consulta(c, QStringLiteral("insert into r000002 (cod_mesa, cod_produto, qtde, unitario, total, produto, cancelado) "
                                    "values (?, ?, ?, ?, ?, ?, ?)"))
         << i.mesa << codigo6(i.produto) << i.qtde << p.preco
         << i.qtde * p.preco << QString::fromUtf8(p.nome) << i.cancelado)
            .executar();
    }
}

// Creates a base only if arquivo is absent, so an existing demo is never overwritten or reseeded.
void criarBase(const QString &arquivo, BaseEsquema base, const std::function<void(ConexaoBanco &)> &semear)
{
    if (QFile::exists(arquivo))
        return;
    const QString temporario = arquivo + QStringLiteral(".novo");
    // Clears a ".novo" file left by an earlier run that failed before the rename.
    QFile::remove(temporario);
    {
        // The connection name is derived from the file path, so the two bases get distinct
        // connections.
        ConexaoBanco c(QStringLiteral("demo_") + arquivo);
        c.definirConfig(ConfigConexao().com(QStringLiteral("DriverID"), QStringLiteral("SQLITE")).com(QStringLiteral("Database"), temporario));
        QSqlDatabase db = c.banco();
        // Tables and seed rows go in one transaction. Any exception thrown by criarTabelas or
        // semear leaves the temporary file behind, never the final name.
        db.transaction();
        criarTabelas(c, base);
        semear(c);
        // If the commit fails, ErroBanco is thrown and the ".novo" file stays on disk until the
        // next run removes it.
        if (!db.commit())
            throw ErroBanco(QStringLiteral("Não foi possível gravar %1").arg(temporario));
    }
    // Only a complete database takes the final name.
    if (!QFile::rename(temporario, arquivo))
        throw ErroVuvavir(QStringLiteral("Não foi possível criar %1").arg(arquivo));
}

} // namespace

// mkpath also succeeds when a folder already exists. Each base is checked on its own, so a missing
// store file is rebuilt even when the point-of-sale file is present.
void garantirLojaDemo(const LojaDemo &demo)
{
    // Both the demo folder and its print folder must exist before any base is created. The error
    // message names only the demo folder.
    if (!QDir().mkpath(demo.pasta) || !QDir().mkpath(demo.pastaImpressoes()))
        throw ErroVuvavir(QStringLiteral("Não foi possível criar a pasta %1").arg(demo.pasta));
    // The point-of-sale seed needs demo itself, for the store file's path and the kitchen printer
    // that go into parametros, so it is wrapped in a lambda.
    criarBase(demo.arquivoPdv(), BaseEsquema::Pdv, [&](ConexaoBanco &c) { seedPdv(c, demo); });
    criarBase(demo.arquivoLoja(), BaseEsquema::Loja, seedLoja);
}
