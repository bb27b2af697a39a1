#include "protocolo_balanca.h"

#include <algorithm>

namespace Quadro {

bool so(QByteArrayView campo, char c)
{
    return !campo.isEmpty() && std::all_of(campo.begin(), campo.end(), [c](char x) { return x == c; });
}

bool digitos(QByteArrayView campo)
{
    return !campo.isEmpty() && std::all_of(campo.begin(), campo.end(), [](char x) { return x >= '0' && x <= '9'; });
}

} // namespace Quadro
