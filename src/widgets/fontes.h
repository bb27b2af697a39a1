#pragma once

#include <QFont>

// The screens' type: Arial (Liberation Sans where Arial is missing) at a
// pixel size of the design; the proportional scaler scales it.
inline QFont fonteTela(int pixels, bool negrito = false)
{
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(pixels);
    f.setBold(negrito);
    return f;
}
