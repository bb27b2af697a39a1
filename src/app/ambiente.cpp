#include "ambiente.h"

#include "endereco_banco.h"
#include "erros.h"
#include "loja_demo.h"
#include "arquivo_registro.h"

#include <QDir>

QString caminhoRegistro()
{
    const QString outro = qEnvironmentVariable("VUVAVIR_REGISTRO");
    return outro.isEmpty() ? ArquivoRegistro::caminhoPadrao() : outro;
}

QString textoAjuda()
{
    return QStringLiteral(
        "Uso: vuvavir [opções]\n"
        "\n"
        "Sem opções, o sistema conecta o banco do PDV e o banco da loja pelas\n"
        "cadeias de conexão da estação e lê CFG/cfg.ini ao lado do executável.\n"
        "\n"
        "  --demo [PASTA]             bancos SQLite de demonstração em PASTA (criados\n"
        "                             se ausentes; padrão: pasta de dados do usuário);\n"
        "                             impressões vão para PASTA/impressoes em PDF\n"
        "  --pdv ENDEREÇO             banco do PDV neste endereço, em vez da cadeia\n"
        "  --loja ENDEREÇO            banco da loja neste endereço, em vez da cadeia\n"
        "  --cfg ARQUIVO              arquivo de configuração em vez de CFG/cfg.ini\n"
        "  --impressora-padrao NOME   impressora que faz as vezes de \"Default\";\n"
        "                             pdf:PASTA grava cada impressão como um PDF novo\n"
        "  --medir-inicio             mostra o tempo até a primeira pintura da janela\n"
        "                             principal e encerra (para medições)\n"
        "  --version                  a versão do programa\n"
        "  --help                     esta ajuda\n"
        "\n"
        "Endereços:\n"
        "  sqlite:CAMINHO\n"
        "  mysql://USUARIO:SENHA@HOST[:PORTA]/BANCO\n"
        "  firebird://USUARIO:SENHA@HOST[:PORTA]/CAMINHO   (//CAMINHO se absoluto)\n"
        "\n"
        "A janela precisa de uma tela (X11 ou Wayland: DISPLAY ou WAYLAND_DISPLAY);\n"
        "sem tela, QT_QPA_PLATFORM=offscreen roda sem mostrar nada.\n"
        "Registro para o suporte: %1\n").arg(caminhoRegistro());
}

OpcoesLinhaComando lerLinhaComando(const QStringList &argumentos, const QString &pastaExecutavel, const QString &pastaDadosUsuario)
{
    OpcoesLinhaComando r;
    r.ambiente.arquivoCfg = pastaExecutavel + QStringLiteral("/CFG/cfg.ini");
    bool demo = false;
    try {
        for (qsizetype i = 1; i < argumentos.size(); ++i) {
            const QString &a = argumentos.at(i);
            auto valor = [&]() -> QString {
                if (i + 1 >= argumentos.size() || argumentos.at(i + 1).startsWith(QLatin1String("--")))
                    throw ErroVuvavir(QStringLiteral("A opção %1 precisa de um valor").arg(a));
                return argumentos.at(++i);
            };
            if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
                r.mostrarAjuda = true;
            } else if (a == QLatin1String("--version")) {
                r.mostrarVersao = true;
            } else if (a == QLatin1String("--medir-inicio")) {
                r.medirInicio = true;
            } else if (a == QLatin1String("--demo")) {
                demo = true;
                if (i + 1 < argumentos.size() && !argumentos.at(i + 1).startsWith(QLatin1String("--")))
                    r.pastaDemo = argumentos.at(++i);
            } else if (a == QLatin1String("--pdv")) {
                r.ambiente.banco.pdv = configDeEndereco(valor());
            } else if (a == QLatin1String("--loja")) {
                r.ambiente.banco.loja = configDeEndereco(valor());
            } else if (a == QLatin1String("--cfg")) {
                r.ambiente.arquivoCfg = valor();
            } else if (a == QLatin1String("--impressora-padrao")) {
                r.ambiente.impressoraPadrao = valor();
            } else {
                throw ErroVuvavir(QStringLiteral("Opção desconhecida: %1").arg(a));
            }
        }
    } catch (const ErroVuvavir &e) {
        r.erro = e.texto();
        return r;
    }
    if (demo) {
        if (r.pastaDemo.isEmpty())
            r.pastaDemo = pastaDadosUsuario + QStringLiteral("/demo");
        r.pastaDemo = QDir(r.pastaDemo).absolutePath();
        const LojaDemo loja{r.pastaDemo};
        if (!r.ambiente.banco.pdv)
            r.ambiente.banco.pdv = configDeEndereco(QStringLiteral("sqlite:") + loja.arquivoPdv());
        if (!r.ambiente.banco.loja)
            r.ambiente.banco.loja = configDeEndereco(QStringLiteral("sqlite:") + loja.arquivoLoja());
        if (r.ambiente.impressoraPadrao.isEmpty())
            r.ambiente.impressoraPadrao = loja.impressoraPadrao();
    }
    return r;
}
