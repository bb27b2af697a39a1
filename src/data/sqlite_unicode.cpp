/*
 * Replaces SQLite's upper() on one connection with a one-argument version. NULL stays NULL, pure
 * ASCII text is upper-cased into a buffer handed over to SQLite, and any other text goes through
 * QString::toUpper.
 */
#include "sqlite_unicode.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QString>
#include <QVariant>
#include <sqlite3.h>

#include <algorithm>

namespace {

void upperUnicode(sqlite3_context *ctx, int, sqlite3_value **argv)
{
    // NULL in gives NULL out, as the built-in upper() does.
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    // The text is fetched before the byte count, so the count refers to the UTF-8 form just
    // produced.
    const auto *texto = sqlite3_value_text(argv[0]);
    const int tamanho = sqlite3_value_bytes(argv[0]);
    // Most names are plain ASCII: upper-cased byte by byte, without the
    // round trip through QString that a name search pays on every row.
    if (std::all_of(texto, texto + tamanho, [](unsigned char c) { return c < 0x80; })) {
        // One extra byte for the terminator; with sqlite3_free as destructor, SQLite owns the
        // buffer once it is passed to sqlite3_result_text.
        auto *maiusculo = static_cast<char *>(sqlite3_malloc(tamanho + 1));
        if (!maiusculo) {
            sqlite3_result_error_nomem(ctx);
            return;
        }
        for (int i = 0; i < tamanho; ++i)
            maiusculo[i] = (texto[i] >= 'a' && texto[i] <= 'z') ? char(texto[i] - ('a' - 'A')) : char(texto[i]);
        maiusculo[tamanho] = '\0';
        sqlite3_result_text(ctx, maiusculo, tamanho, sqlite3_free);
        return;
    }
    const QByteArray maiusculo =
        QString::fromUtf8(reinterpret_cast<const char *>(texto), tamanho).toUpper().toUtf8();
    // SQLITE_TRANSIENT makes SQLite copy the bytes, since maiusculo is freed on return; the length
    // can differ from the input's, e.g. "ß" becomes "SS".
    sqlite3_result_text(ctx, maiusculo.constData(), int(maiusculo.size()), SQLITE_TRANSIENT);
}

} // namespace

void instalarUpperUnicode(QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // Any driver whose handle is not a "sqlite3*" is left unchanged.
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return;
    auto *banco = *static_cast<sqlite3 *const *>(handle.constData());
    // The result of the registration is not checked: if it fails, the built-in upper() stays in
    // place.
    if (banco)
        sqlite3_create_function_v2(banco, "upper", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                   upperUnicode, nullptr, nullptr, nullptr);
}
