# Thermal printers spoken to in ESC/POS, and the outbox of tickets that did
# not print.
vuvavir_teste(tst_escpos LIBS vuvavir_reports)
vuvavir_teste(tst_pendentes LIBS vuvavir_reports)
# The outbox on the main window (button, list, its two actions).
vuvavir_teste(tst_pendentes_janela LIBS vuvavir_app vuvavir_testes_janelas vuvavir_testes_queda)
# A station killed, a printer resetting, a store dropping and an outbox
# folder away, at random: no ticket lost, every copy marked.
vuvavir_teste(tst_caos LIBS vuvavir_app vuvavir_testes_bancos vuvavir_testes_queda)
set_tests_properties(tst_caos PROPERTIES TIMEOUT 180)
