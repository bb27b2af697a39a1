// Sends _NET_WM_PING to a window every few milliseconds, as a window
// manager does to find a program that hangs, and prints how long the
// answers took:
//   ping_x11 WINDOW_ID SECONDS INTERVAL_MS
//   -> "respondidos=N perdidos=M maior_ms=X"
//   ping_x11 --fechar WINDOW_ID
//   -> asks the window to close (WM_DELETE_WINDOW), as a window manager's
//      close button does.
// The program answers on its interface thread, to the root window: a window
// whose event loop is held answers late or not at all.
#include <xcb/xcb.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

namespace {

using Relogio = std::chrono::steady_clock;

xcb_atom_t atomo(xcb_connection_t *c, const char *nome)
{
    xcb_intern_atom_reply_t *r = xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, std::uint16_t(std::strlen(nome)), nome), nullptr);
    const xcb_atom_t a = r ? r->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(r);
    return a;
}

int fechar(const char *id)
{
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "ping_x11: sem servidor X\n");
        return 2;
    }
    const auto janela = xcb_window_t(std::stoul(id, nullptr, 0));
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = janela;
    ev.type = atomo(c, "WM_PROTOCOLS");
    ev.data.data32[0] = atomo(c, "WM_DELETE_WINDOW");
    ev.data.data32[1] = XCB_CURRENT_TIME;
    xcb_send_event(c, 0, janela, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev));
    // A round trip before leaving: a busy server may not have read the
    // request yet when the connection goes, and it would be dropped with it.
    std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    xcb_disconnect(c);
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--fechar") == 0)
        return fechar(argv[2]);
    if (argc != 4) {
        std::fprintf(stderr, "uso: ping_x11 JANELA SEGUNDOS INTERVALO_MS\n");
        return 2;
    }
    xcb_connection_t *c = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(c)) {
        std::fprintf(stderr, "ping_x11: sem servidor X\n");
        return 2;
    }
    const auto janela = xcb_window_t(std::stoul(argv[1], nullptr, 0));
    const auto duracao = std::chrono::milliseconds(long(std::atof(argv[2]) * 1000));
    const auto intervalo = std::chrono::milliseconds(std::atoi(argv[3]));
    xcb_screen_t *tela = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Qt sends the answer to the root window for StructureNotify listeners.
    const std::uint32_t mascara = XCB_EVENT_MASK_STRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(c, tela->root, XCB_CW_EVENT_MASK, &mascara);
    const xcb_atom_t protocolos = atomo(c, "WM_PROTOCOLS");
    const xcb_atom_t ping = atomo(c, "_NET_WM_PING");

    int respondidos = 0, perdidos = 0;
    long long maiorMs = 0;
    const auto fim = Relogio::now() + duracao;
    for (std::uint32_t marca = 1; Relogio::now() < fim; ++marca) {
        xcb_client_message_event_t ev{};
        ev.response_type = XCB_CLIENT_MESSAGE;
        ev.format = 32;
        ev.window = janela;
        ev.type = protocolos;
        ev.data.data32[0] = ping;
        ev.data.data32[1] = marca;
        ev.data.data32[2] = janela;
        const auto enviado = Relogio::now();
        xcb_send_event(c, 0, janela, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&ev));
        xcb_flush(c);
        bool respondeu = false;
        const auto limite = enviado + std::chrono::seconds(5);
        while (!respondeu && Relogio::now() < limite) {
            pollfd p{xcb_get_file_descriptor(c), POLLIN, 0};
            poll(&p, 1, 10);
            while (xcb_generic_event_t *e = xcb_poll_for_event(c)) {
                if ((e->response_type & 0x7f) == XCB_CLIENT_MESSAGE) {
                    const auto *m = reinterpret_cast<const xcb_client_message_event_t *>(e);
                    if (m->type == protocolos && m->data.data32[0] == ping && m->data.data32[1] == marca)
                        respondeu = true;
                }
                std::free(e);
            }
        }
        if (respondeu) {
            ++respondidos;
            maiorMs = std::max<long long>(
                maiorMs, std::chrono::duration_cast<std::chrono::milliseconds>(Relogio::now() - enviado).count());
        } else {
            ++perdidos;
        }
        std::this_thread::sleep_until(enviado + intervalo);
    }
    std::printf("respondidos=%d perdidos=%d maior_ms=%lld\n", respondidos, perdidos, maiorMs);
    xcb_disconnect(c);
    return 0;
}
