#pragma once

#include <QMetaType>

// One answer of the scale. Only a stable reading carries a weight to sell;
// every other answer holds 0, or the weight below zero when the scale says
// how far below it is, so that no caller can mistake it for goods.
struct LeituraPeso
{
    enum class Situacao {
        Estavel,     // kg is the weight on the plate
        Instavel,    // the weight is still moving
        Negativo,    // below zero (plate relieved, tare too large)
        Sobrecarga,  // above the scale's capacity
        SemResposta, // nothing came within the time-out
        Invalida,    // an answer came but could not be read
    };

    Situacao situacao = Situacao::SemResposta;
    double kg = 0.0;

    bool valida() const { return situacao == Situacao::Estavel; }

    static LeituraPeso estavel(double kg) { return {Situacao::Estavel, kg}; }
    static LeituraPeso negativo(double kg = 0.0) { return {Situacao::Negativo, kg > 0 ? -kg : kg}; }
    static LeituraPeso so(Situacao situacao) { return {situacao, 0.0}; }

    friend bool operator==(const LeituraPeso &, const LeituraPeso &) = default;
};

Q_DECLARE_METATYPE(LeituraPeso)
