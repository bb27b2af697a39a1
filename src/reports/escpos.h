#pragma once

#include "documento_impresso.h"

#include <QByteArray>
#include <QString>

// ESC/POS for 80 mm thermal printers spoken to without a driver.
namespace EscPos {

// Code page CP860 (Portuguese), selected with ESC t 3: it holds every
// letter of Portuguese (á à â ã é ê í ó ô õ ú ü ç and capitals). Text is
// converted character by character through its table; a character the page
// lacks prints as its letter without the accent (NFD), else as "?".
QByteArray paraCp860(const QString &texto);

// Font A on 80 mm paper: 48 columns of 1.5 mm (576 dots).
inline constexpr int kColunas = 48;

// The pages as ESC/POS: ESC @, ESC t 3, then one printer line per line of
// the page (texts on the same baseline share it, placed at their columns;
// a text of 14 pt or more in double width and height, bold fonts
// emphasised; a filled rule as a row of "-"), then a feed and a partial cut
// (GS V 66). A text wider than its column continues below it.
QByteArray documento(const DocumentoImpresso &documento);

// Real-time status requests (DLE EOT n) and what their answers mean.
inline constexpr char kPedirOffline[] = {0x10, 0x04, 0x02};
inline constexpr char kPedirPapel[] = {0x10, 0x04, 0x04};
// An answer byte has bits 1 and 4 set and bits 0 and 7 clear.
bool respostaValida(char byte);
// The reason for refusing to print, in Portuguese; empty when fine.
QString problemaOffline(char resposta); // DLE EOT 2: cover open, paper end
QString problemaPapel(char resposta);   // DLE EOT 4: paper roll end

} // namespace EscPos
